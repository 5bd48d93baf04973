// The fixed texts of the error codes.
#pragma once

// Text of code c: entry -c of the code table for 0 >= c >= -26, else
// "Unknown Error.".
const char *code_text(int code);
