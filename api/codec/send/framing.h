// Handing a finished message to the transport: every message the codec
// sends goes through put_message; send_cause_message sends a single cause
// element and releases the association.
#pragma once

#include <cstdint>

#include "core/records.h"

// Writes the control part and the data part (len octets, -1 for none) as
// one message on d's connection. Returns the transport's non-negative
// result; a failure stores the mapped code and unwinds with it.
int32_t put_message(ctl_part *ctl, uint8_t *dp, int32_t len, fd_record *d);

// Sends {primitive, aseid, no node id, sao_id} with the data part
// 0x02 0x01 op 0x40 0x04 and the cause element of the library cause code,
// then releases d's association with that aseid when it still exists. A
// code that cannot be sent unwinds C_BADVALUE before anything is written; a
// failed write unwinds before the association is released.
void send_cause_message(int32_t aseid, int32_t sao_id, fd_record *d, int32_t primitive, int32_t op, int32_t cause);
