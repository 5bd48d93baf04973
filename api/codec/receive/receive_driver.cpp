#include "codec/receive/receive_driver.h"

#include "codec/receive/carry_out.h"
#include "codec/receive/cluster_access.h"
#include "codec/wire/record_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "core/call_frame.h"
#include "core/debug_report.h"
#include "core/failure_sites.h"
#include "core/export.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/message_lines.h"

namespace {

constexpr int32_t MIN_CTL_LEN = 4;

// Event reports of this kind are delivered only when the descriptor asked
// for them.
constexpr int32_t KIND_24 = 24;

bool still_open(fd_record *d)
{
    return fd_is_listed(d);
}

// Whether d holds a received message (its flag bufempty clear), as this
// receive leaves it. Only the thread that holds d's read turn changes it,
// so the flag is written back once, as the receive ends, and only when the
// receive changed it: a message read and delivered in the same receive
// leaves the flags, which other threads update too, untouched.
struct held_state {
    fd_record *d;
    bool was_empty;
    bool empty;

    explicit held_state(fd_record *rec) : d(rec), was_empty(rec->has(FD_BUFEMPTY)), empty(was_empty) {}
    ~held_state()
    {
        if (empty == was_empty)
            return;
        if (empty)
            d->set(FD_BUFEMPTY);
        else
            d->clear(FD_BUFEMPTY);
    }
    held_state(const held_state &) = delete;
    held_state &operator=(const held_state &) = delete;
};

int not_open()
{
    set_lib_errno(LIB_EBADF);
    return fail_with_code(C_BADFD);
}

// Reads the next message into d's held buffers. 0 when one is held now, or
// -1 with the code stored.
int read_message(fd_record *d, held_state &held)
{
    std::memset(&d->rbuf, 0, sizeof d->rbuf);  // a short control part leaves zeros
    strbuf ctlprt{sizeof(ctl_part), sizeof(ctl_part), reinterpret_cast<char *>(&d->rbuf)};
    strbuf datprt{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(d->cbuf)};
    int32_t flags = 0;
    const int32_t r = remote_getmsg(&d->conn, &ctlprt, &datprt, flags);
    if (!still_open(d))
        return not_open();
    if (r < 0) {
        const int code = map_errno();
        store_code(code);
        if (code == C_OSER) {
            const int e = lib_errno();
            dead_data_printf("%s:%d remote_getmsg(%p, &ctlprt, &datprt, &flags= %d) failed errno = %d\n",
                             RCV_REMOTE_GETMSG.label, RCV_REMOTE_GETMSG.line, static_cast<void *>(&d->conn), flags, e);
            debug_report(&d->conn, r, e, "ubix_rcv");
            set_lib_errno(e);
        }
        return -1;
    }
    if (r > 0 || ctlprt.len < MIN_CTL_LEN || ctlprt.len > static_cast<int32_t>(sizeof(ctl_part)) ||
        datprt.len < 0 || datprt.len > CBUF_SIZE)
        return fail_with_code(C_BADMSG);
    d->clen = datprt.len;
    held.empty = false;
    return 0;
}

// Library cause code of the lower-layer cause of an abort from below.
int32_t below_abort_cause(int32_t lower)
{
    switch (lower) {
    case 5: return 18;
    case 9: return 2;
    case 14: return 19;
    case 15: return 16;
    default: return 1;
    }
}

// Delivers an abort from below: {C_ABORT, C_REQUEST, sao_id, 164, cause}.
int deliver_below_abort(fd_record *d, held_state &held, void *buf, uint32_t len)
{
    abort_ctl a;
    std::memcpy(&a, &d->rbuf, sizeof a);
    cluster snap;
    cluster *cl = cluster_snapshot(d, a.aseid, &snap);
    if (cl == nullptr) {
        held.empty = true;
        return 0;
    }
    put_i32(buf, offsetof(cap_record, capability), C_ABORT);
    put_i32(buf, offsetof(cap_record, primitive_type), C_REQUEST);
    put_i32(buf, offsetof(cap_record, sao_id), snap.sao_id);
    if (len < sizeof(abort_record))
        return fail_with_code(C_BADLNG);  // held for a larger buffer
    put_i32(buf, offsetof(abort_record, abort_origin), 164);
    put_i32(buf, offsetof(abort_record, cause), below_abort_cause(a.cause));
    cluster_release(d, cl, a.aseid);
    held.empty = true;
    return sizeof(abort_record);
}

// A new association for a request that the switch opens: an odd sao_id and
// the message's aseid, copied into *snap. Null with the code stored when it
// cannot be made.
cluster *open_switch_cluster(fd_record *d, int32_t aseid, cluster *snap)
{
    {
        api_guard lock(api_lock());
        if (!fd_is_linked(d)) {  // closed meanwhile: its tables are gone
            not_open();
            return nullptr;
        }
        if (cluster *c = new_cluster_held()) {
            c->sao_id = static_cast<int32_t>(2u * static_cast<uint32_t>(cluster_counter_take()) + 1u);
            c->aseid = aseid;
            link_cluster_held(d, c);
            *snap = *c;
            return c;
        }
    }
    dead_data_printf("%s:%d malloc(%d) failed", RCV_CLUSTER_ALLOC.label, RCV_CLUSTER_ALLOC.line,
                     static_cast<int>(sizeof(cluster)));
    debug_report(&d->conn, -1, LIB_ENOMEM, "ubix_rcv");
    store_code(C_OSER);
    set_lib_errno(LIB_ENOMEM);
    return nullptr;
}

// Finds or creates the association of the held message (primitive 20 or
// more) and carries out its row.
int rcv_deliver(fd_record *d, held_state &held, const ctl_part &ctl, void *buf, uint32_t len)
{
    rcv_msg m{d, static_cast<uint8_t *>(buf), len, d->cbuf, d->cbuf + d->clen, nullptr, {}, false, false};
    // A reply that ends its association and needs no more of it than a copy
    // (most confirmations) copies and ends it in one hold of api_lock.
    if (rcv_ends_at_once(ctl.primitive, len))
        m.ended = cluster_take(d, ctl.aseid, &m.snap);
    if (!m.ended)
        m.cl = cluster_snapshot(d, ctl.aseid, &m.snap);
    if (m.cl == nullptr && !m.ended) {
        if (ctl.primitive != 55 && ctl.primitive != 61) {
            held.empty = true;  // belongs to no association: dropped
            return 0;
        }
        m.cl = open_switch_cluster(d, ctl.aseid, &m.snap);
        if (m.cl == nullptr)
            return -1;  // held
        m.created = true;
    }
    try {
        put_i32(buf, offsetof(cap_record, sao_id), m.snap.sao_id);
        held.empty = true;  // delivered from here on, unless it does not fit
        return rcv_carry_out(m, ctl.primitive);
    } catch (const unwind_code &u) {
        if (u.code == C_BADLNG)
            held.empty = false;
        if (m.created)
            cluster_release(d, m.cl, m.snap.aseid);
        return fail_with_code(u.code);
    }
}

} // namespace

int rcv_message(fd_record *d, void *buf, uint32_t len)
{
    if (buf != nullptr && len > 0)
        std::memset(buf, 0, len);
    // A record's length is returned as an int, so the decoders see no more
    // of the buffer than INT32_MAX octets.
    len = std::min<uint32_t>(len, INT32_MAX);
    if (!still_open(d))
        return not_open();
    if (buf == nullptr || len < sizeof(cap_record))
        return fail_with_code(C_BADLNG);
    // The held message and the connection's input are one reader's at a
    // time.
    const read_turn turn(&d->conn, !d->conn.o_ndelay);
    if (!turn.held()) {
        set_lib_errno(WSAEWOULDBLOCK);
        return fail_with_code(C_BADFLOW);
    }
    held_state held(d);
    if (held.empty && read_message(d, held) != 0)
        return -1;
    const ctl_part ctl = d->rbuf;
    if (ctl.primitive == 0)
        return deliver_below_abort(d, held, buf, len);
    if (ctl.primitive < 20) {
        held.empty = true;
        return fail_with_code(C_BADMSG);
    }
    return rcv_deliver(d, held, ctl, buf, len);
}

// Hot, as ubix_send and the functions of a round trip (see there).
extern "C" [[gnu::hot]] UBIX_EXPORT int ubix_rcv(int fd, void *buf, unsigned len)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    fd_pin d = find_fd_pinned(fd);
    if (!d) {
        // The buffer is cleared whatever the outcome; rcv_message clears it
        // on every other path.
        if (buf != nullptr && len > 0)
            std::memset(buf, 0, len);
        return -1;
    }
    for (;;) {
        const int n = rcv_message(d.get(), buf, len);
        if (n <= 0 || len < sizeof(event_report))
            return n;
        event_report h;
        std::memcpy(&h, buf, sizeof h);
        if (h.hdr.capability != C_EN_REP || h.event_kind != KIND_24 || d->has(FD_DELIVER_KIND24))
            return n;
        // an event report of kind 24 that the application did not ask for
    }
}
