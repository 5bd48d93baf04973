// The texts of a request record that its body cannot go without.
#pragma once

// text, or unwinds C_BADPMATCH when it is null.
const char *required_text(const char *text);

// text, or unwinds C_BADPMATCH when it is null or empty.
const char *required_filled_text(const char *text);
