// The positive acknowledgements that carry a list of entries, one entry
// for each element of the run of counted elements that begins the element
// area: C_3PTC_CONF, capabilities 58 and 60 (parties and numbers), C_3PM_CONF
// (numbers with their runs, parties and texts) and capabilities 37 and 64
// (call identities, parties and event kinds). The entries are filled from
// the last to the first: the first element of each kind on the wire goes to
// the last entry. Each is given the association, which a message that cannot
// be read aborts toward the switch.
#pragma once

#include <cstdint>

#include "core/records.h"

int rcv_3ptc_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap60_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap58_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_3pm_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
// Capabilities 37 and 64.
int rcv_cap37_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
