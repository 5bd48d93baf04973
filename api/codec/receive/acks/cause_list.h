// The cause list of the positive acknowledgements of capabilities 76 and
// 78 and of the negative acknowledgement of capability 76: one entry for
// each cause element of the run that begins the element area, with the text
// of item 1 from the elements 0x49 that follow, in message order.
#pragma once

#include <cstdint>

#include "core/records.h"

// Capabilities 76 and 78. c is not used: a list that cannot be read becomes
// the abort record and the association is left to the driver.
int rcv_cause_list(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
