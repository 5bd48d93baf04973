// The event report decoder rcv_en_rep of the receive dispatch rows of
// C_EN_REP (primitive 53) and capability 84 (primitive 142).
//
// An event type is decoded into its record in the caller's buffer through
// a decoding frame: the driver has written the record header; the decoder
// writes event_kind at 16, starts the heap behind the type's record and
// reads every field from the elements at the cursor, in order. A missing
// required element, a code that does not match or a malformed element
// unwinds C_BADPMATCH; a fixed part or a copy that does not fit in the
// buffer unwinds C_BADLNG.
#pragma once

#include <cstdint>

#include "core/records.h"

// The decoder of rows 53 and 142 of the receive dispatch table. The
// association is not used. Returns the record length, 0 for a report
// without a decodable event type, or unwinds (C_BADPMATCH, C_BADLNG).
int rcv_en_rep(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
