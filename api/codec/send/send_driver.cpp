// ubix_send: checks a capability record against the capability table,
// finds or opens its association, builds the control part and data part
// and hands them to the transport.
#include <cstring>
#include <new>

#include "codec/send/capability_table.h"
#include "codec/wire/data_part.h"
#include "codec/send/framing.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"
#include "core/debug_report.h"
#include "core/failure_sites.h"
#include "core/export.h"
#include "core/registry.h"
#include "transport/local_device.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"

namespace {

// The association of sao_id on d, or else a new one with the next even
// aseid (*created set); null when no record can be had (call under
// api_lock).
cluster *find_or_open_cluster_held(fd_record *d, int32_t sao_id, bool *created)
{
    if (cluster *found = find_appcl_held(d, sao_id))
        return found;
    cluster *c = new_cluster_held();
    if (c == nullptr)
        return nullptr;
    c->sao_id = sao_id;
    c->aseid = static_cast<int32_t>(2u * static_cast<uint32_t>(cluster_counter_take()));
    c->pending = PENDING_NONE;
    c->item_row = PENDING_NONE;
    link_cluster_held(d, c);
    *created = true;
    return c;
}

void report_no_cluster(fd_record *d)
{
    dead_data_printf("%s:%d malloc(%d) failed", SEND_CLUSTER_ALLOC.label, SEND_CLUSTER_ALLOC.line,
                     static_cast<int>(sizeof(cluster)));
    debug_report(&d->conn, 0, LIB_ENOMEM, "ubix_snd");
    store_code(C_OSER);
    set_lib_errno(LIB_ENOMEM);
}

bool rule_met(cluster_rule rule, bool created, const cluster *cl)
{
    switch (rule) {
    case CL_NEW: return created;
    case CL_OPEN: return !created;
    case CL_OPEN_29: return !created && cl->pending == 29;
    case CL_OPEN_67: return !created && cl->pending == 67;
    }
    return false;
}

// Writes an encoded message. The descriptor flags that the body asked for
// go on first: the switch may answer as soon as the message is out, and a
// thread already waiting in ubix_rcv must see them when the answer comes.
// A failed write takes off again only the flags this call turned on, so a
// descriptor that had them keeps them.
void put_encoded(send_job &job, int32_t sent)
{
    const uint32_t want = job.flags_before_write;
    const uint32_t turned_on = want & ~job.d->hb->fd_flags.fetch_or(want);
    try {
        put_message(job.ctl, job.dp, sent, job.d);
    } catch (const unwind_code &) {
        if (turned_on != 0)
            job.d->clear(turned_on);
        throw;
    }
}

// Everything after the association is settled; failures unwind.
int send_record(send_job &job, bool created)
{
    const cap_record *rec = job.rec;
    ctl_part &ctl = *job.ctl;
    std::memset(&ctl, 0, sizeof ctl);
    ctl.aseid = job.cl->aseid;
    ctl.sao_id = rec->sao_id;
    data_part_start(job.dp, 0);

    const send_row *row = find_send_row(static_cast<uint32_t>(rec->capability));
    if (row == nullptr)
        unwind(C_UNCAP);
    const send_type *t = find_send_type(*row, rec->primitive_type);
    if (!rule_met(row->rule, created, job.cl))
        unwind(C_BADCLUSTID);
    if (t == nullptr)
        unwind(C_BADPMATCH);
    if (t->text_first != 0) {
        // The text is tested only when the buffer holds its pointer.
        if (job.len < t->text_first + sizeof(char *))
            unwind(C_BADLNG);
        if (get_field<const char *>(rec, t->text_first) == nullptr)
            unwind(C_BADPMATCH);
    }
    if (job.len < t->min_len)
        unwind(C_BADLNG);
    if (row->origin_161 && reinterpret_cast<const abort_record *>(rec)->abort_origin != 161)
        unwind(C_BADVALUE);

    if (row->rule == CL_NEW)
        std::memcpy(ctl.node_id, job.d->node_id, NODE_ID_LEN);
    ctl.primitive = t->primitive;
    job.dp[2] = static_cast<uint8_t>(t->op);
    if (row->pending != PENDING_NONE)
        job.cl->pending = row->pending;

    int32_t sent = 0;  // data part octets written
    switch (t->body) {
    case BODY_NONE:
        sent = 3;
        put_message(&ctl, job.dp, sent, job.d);
        break;
    case BODY_NO_DATA:
        put_message(&ctl, job.dp, -1, job.d);
        free_cluster(job.d, job.cl);
        break;
    case BODY_CAUSE:
        send_cause_message(job.cl->aseid, rec->sao_id, job.d, t->primitive, t->op, get_field<int32_t>(rec, t->cause_at));
        sent = 9;
        break;
    case BODY_ENCODED:
        t->encode(job);
        sent = job.bare ? 3 : data_length_total(job.dp) + DATA_HEADER;
        put_encoded(job, sent);
        break;
    }
    return t->fixed_return != 0 ? t->fixed_return : static_cast<int>(sizeof(ctl_part)) + sent;
}

} // namespace

// The functions that every message's send and receive run through are
// marked hot: the compiler puts them side by side, so a round trip runs
// through a few pages of code instead of a dozen spread over the library.
extern "C" [[gnu::hot]] UBIX_EXPORT int ubix_send(int fd, cap_record *rec, unsigned len)
{
    errno_keeper keep;
    if (!call_prologue())
        return -1;
    // The descriptor is pinned and its association found or opened in one
    // hold of api_lock.
    fd_pin pin;
    bool created = false;
    cluster *cl = nullptr;
    {
        api_guard lock(api_lock());
        pin = find_fd_pinned_held(fd);
        if (!pin)
            return -1;
        if (len < sizeof(cap_record)) {
            store_code(C_BADLNG);
            return -1;
        }
        if (rec == nullptr) {
            store_code(C_BADPMATCH);
            return -1;
        }
        cl = find_or_open_cluster_held(pin.get(), rec->sao_id, &created);
    }
    fd_record *d = pin.get();
    if (cl == nullptr) {
        report_no_cluster(d);
        return -1;
    }
    if (d->conn.o_ndelay)
        ndelay_blocked(d);

    ctl_part ctl;
    uint8_t dp[DATA_PART_SIZE];
    send_job job{d, rec, len, cl, &ctl, dp};
    try {
        return send_record(job, created);
    } catch (const unwind_code &u) {
        if (created)
            free_cluster(d, cl);
        store_code(u.code);
        return -1;
    }
}
