// What the receive decoders share: their signature, the start of the
// element area of a received data part, and what becomes of a message they
// cannot read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records.h"

// A decoder of a received message. The driver has cleared buf, written the
// record header and checked the row's minimum length; buf_end is buf + the
// caller's length, [data, data_end) the received data part. c is given to
// the decoders that need the association and is the driver's copy of it,
// taken under api_lock: a decoder reads it and never frees it (the abort
// toward the switch releases the association by its aseid). Returns the
// record length (heap end - buf, never past buf_end) or unwinds with a
// negative code, C_BADLNG when the record does not fit.
using rcv_decoder = int (*)(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);

// Status of a capability-85 acknowledgement read from its data part.
using rcv_status_reader = int32_t (*)(const uint8_t *data, const uint8_t *data_end);

// The first information element of a received data part: past an optional
// 0x30 and its length, the four octets 0x02 0x01 op 0x40, the content
// length field (one octet, or 0x81 / 0x82 and one / two more) and an
// optional locking shift 0x96. Never past data_end: a data part shorter than
// its header gives data_end, where no element is found.
const uint8_t *skip_to_ies(const uint8_t *data, const uint8_t *data_end);

// A malformed message from the switch: the record becomes the abort_record
// {C_ABORT, C_REQUEST, sao_id as written, 164, cause 6}; given the
// association (c), the association is also aborted toward the switch with
// cause 6 and released. Returns the record's length; unwinds C_BADLNG,
// sending nothing, when the buffer cannot hold it, and with the code of a
// failed write.
int rcv_malformed(const cluster *c, void *buf, void *buf_end);

// Writes an int32 at offset `at` of the caller's buffer, aligned or not.
void put_i32(void *buf, std::size_t at, int32_t v);
