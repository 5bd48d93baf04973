// Event types 19 and 21: a record that fills the caller's whole buffer,
// with one number_entry per element 0x0c claimed from the buffer's end
// downward. Each runs inside rcv_en_rep like the structured types
// (structured_events.h).
#pragma once

#include "codec/receive/decoding_frame.h"

int en_type19(decode_frame &f);
int en_type21(decode_frame &f);
