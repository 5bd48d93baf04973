// The decoder of a positive value query confirmation (C_VQ_CONF).
#pragma once

#include <cstdint>

#include "core/records.h"

// Decodes the confirmation in [data, data_end) into buf by the query item
// that the driver wrote at offset 16 (the item of the request, kept in the
// association's `pending`). Returns the record's length, or the 24 octets
// of the malformed record for a message that cannot be read or an item that
// does not exist; unwinds C_BADLNG, the message kept for a larger buffer,
// when the record does not fit. The association is not used (the driver
// frees it).
int rcv_vq_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
