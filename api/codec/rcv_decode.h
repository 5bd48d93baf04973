// What the receive decoders share: their signature, the start of the
// element area of a received data part.
#pragma once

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
