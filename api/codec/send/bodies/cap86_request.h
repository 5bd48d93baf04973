// The body of capability 86: a status that must be 200 and a text.
#pragma once

#include "codec/send/send_job.h"

// Checks the status at 16 (C_BADVALUE unless 200) before the record's
// length (C_BADLNG below the whole record), then appends the locking
// shift, the text under item 0x81 (C_BADPMATCH when null or empty) and
// the flag element 0x4d 0xA5.
void encode_cap86(send_job &job);
