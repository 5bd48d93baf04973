// The requests that the switch sends with contents: the route request
// C_RT_REQ, which opens the association that the application answers with
// C_RT_SEL, and the requests of capabilities 70 and 81, which arrive on an
// association that exists already. The driver has written the header (and
// for C_RT_REQ the association's pending); a request that cannot be read
// becomes the abort record and its association is aborted toward the
// switch. A record that does not fit unwinds C_BADLNG and sends nothing.
#pragma once

#include <cstdint>

#include "core/records.h"

int rcv_rt_req(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap70(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap81(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
