// Decoding a message from the switch whose unreadable contents are answered
// by the malformed-message response (malformed.h) instead of a failure.
#pragma once

#include <cstdint>

#include "codec/receive/decoding_frame.h"
#include "core/records.h"

// What a guarded decoder does with its frame: the record length, or an
// unwind (C_BADPMATCH when the message cannot be read, C_BADLNG when the
// record does not fit).
using frame_decoder = int (*)(decode_frame &f);

// Runs body on the frame of the record in [buf, buf_end) decoded from
// [data, data_end). A C_BADPMATCH from it becomes the abort record, and
// given the association (c) the abort toward the switch: the result is then
// that record's length. Every other code unwinds as it came, so a record
// that does not fit sends nothing.
int guarded_decode(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end,
                   frame_decoder body);
