// The decoder of a value query response (C_VQ_RESP).
#pragma once

#include <cstdint>

#include "core/records.h"

// Decodes the response in [data, data_end) into buf in one of three
// layouts, chosen by its first elements: after the locking shift, a value
// list (an element 0x52 first; its values told apart as numbers and texts
// by c's item_row) or an item list; without the shift, a call identity
// list. Returns the record's length; a message that cannot be read gives
// the 24-octet malformed record and aborts the association toward the
// switch. Unwinds C_BADLNG, sending nothing, when the record does not fit.
int rcv_vq_resp(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
