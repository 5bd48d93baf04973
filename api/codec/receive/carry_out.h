// Carrying out the dispatch row of a received message.
#pragma once

#include <cstdint>

#include "core/records.h"

// The message one receive delivers.
struct rcv_msg {
    fd_record *d;              // pinned by the caller
    uint8_t *buf;              // the caller's buffer, cleared
    uint32_t len;
    const uint8_t *data;       // the held data part
    const uint8_t *data_end;
    cluster *cl;               // the association; compared, never read outside api_lock
    cluster snap;              // a copy of it taken under api_lock
    bool created;              // created by this receive
    bool ended;                // ended already, by cluster_take
};

// True when the row of primitive p ends its association and writes a record
// of len octets from the row, the data part and the association's copy
// alone: nothing can fail once the association is found, so it may be
// copied and ended at once (cluster_take).
bool rcv_ends_at_once(int p, uint32_t len);

// Carries out the dispatch row of primitive p for m (the header's sao_id is
// written): the record length, or an unwind with a negative code.
int rcv_carry_out(rcv_msg &m, int p);
