// The shape of a receive decoder, as the dispatch table names it.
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
