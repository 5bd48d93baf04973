// The receive driver behind ubix_rcv: one message from the server (or the
// message a descriptor holds) into a record in the caller's buffer.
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
};

// Receives and delivers one message on the pinned descriptor d (inside the
// running call's frame): the record's length, 0 for a message dropped, or
// -1 with the code stored.
int rcv_message(fd_record *d, void *buf, uint32_t len);

// Carries out the dispatch row of primitive p for m (the header's sao_id is
// written): the record length, or an unwind with a negative code.
int rcv_carry_out(rcv_msg &m, int p);

// ---- the association, under api_lock -------------------------------------
// Copies d's association with this aseid into *snap; null when there is none.
cluster *cluster_snapshot(fd_record *d, int32_t aseid, cluster *snap);
// Frees cl when it is still d's association with this aseid.
void cluster_release(fd_record *d, cluster *cl, int32_t aseid);
// Sets pending of cl when it is still d's association with this aseid.
void cluster_set_pending(fd_record *d, cluster *cl, int32_t aseid, int32_t pending);
