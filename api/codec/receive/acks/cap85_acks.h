// The positive acknowledgement of capability 85 and the status that both
// of its acknowledgements carry.
#pragma once

#include <cstdint>

#include "core/records.h"

// The status of a capability-85 acknowledgement: 200 when its element 0x4d
// holds 37 (the value the request carries for status 200), else UBIX_ABSENT
// (no element, another value, an element the reader refuses).
int32_t rcv_status_ie(const uint8_t *data, const uint8_t *data_end);

// The positive acknowledgement (the driver has written the status): the
// integer of item 48 from the first element 0x49. A status other than 200
// or another item makes the abort record; c is not used.
int rcv_cap85_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
