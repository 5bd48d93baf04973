// The acknowledgements and requests whose records are a fixed set of
// fields: C_3PMC_CONF and capability 40 (a call identity and a party),
// C_3PCE and capabilities 72 and 83 (a cause and a call identity),
// capability 73 (the text of item 19) and C_RF_CONF (one integer). Only
// rcv_3pmc_conf is given the association, which a message that cannot be
// read aborts toward the switch; the others leave it to the driver.
#pragma once

#include <cstdint>

#include "core/records.h"

int rcv_3pmc_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap40_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_3pce(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
// Capabilities 72 and 83.
int rcv_cap72(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_cap73(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
int rcv_rf_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end);
