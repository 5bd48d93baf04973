/*
 * Carries out a received message's dispatch row. rcv_carry_out writes the capability and primitive
 * type, checks the row's minimum length, and has write_body fill the rest by the row's body kind:
 * fixed values, causes taken from the data part, or a decoder. It then sets the association's
 * pending value or frees it, as the row says. rcv_ends_at_once accepts only rows whose body needs
 * nothing beyond the header, data part and copy, so the association can be taken up front.
 */
#include "codec/receive/carry_out.h"

#include <cstddef>

#include "codec/receive/cluster_access.h"
#include "codec/receive/dispatch_table.h"
#include "codec/wire/cause_codes.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

constexpr int32_t ORIGIN_SWITCH = 161;
constexpr int32_t CAUSE_NO_CONTENT = 25;  // an end without a cause element
constexpr std::size_t CONTENT_LENGTH_AT = 4;

int32_t data_cause(const rcv_msg &m, long less = 0)
{
    // less drops octets from the end of the data part before nak_cause reads it; the capability-85
    // negative acknowledgement drops 4.
    return nak_cause(m.data, static_cast<int>(m.data_end - m.data - less));
}

void need(const rcv_msg &m, uint32_t n)
{
    if (m.len < n)
        unwind(C_BADLNG);
}

int decode(const rcv_row &r, rcv_msg &m)
{
    const int n = r.decoder(r.with_association ? &m.snap : nullptr, m.buf, m.buf + m.len, m.data, m.data_end);
    // A negative length or one past the caller's buffer breaks the decoder contract, so it unwinds
    // C_SYSER rather than a length code.
    if (n < 0 || static_cast<uint32_t>(n) > m.len)
        unwind(C_SYSER);
    return n;
}

// The record behind the header; its length.
int write_body(const rcv_row &r, rcv_msg &m)
{
    switch (r.body) {
    case RB_HEADER:
        return r.result;
    case RB_CAUSE:
        put_i32(m.buf, offsetof(nak_record, cause), data_cause(m));
        return r.result;
    case RB_RT_END: {
        // A data part of at most 4 octets, or a content length octet of 0, gives CAUSE_NO_CONTENT
        // without nak_cause, so nothing is read past the data part.
        const bool no_content = m.data_end - m.data <= static_cast<long>(CONTENT_LENGTH_AT) ||
                                m.data[CONTENT_LENGTH_AT] == 0;
        put_i32(m.buf, offsetof(nak_record, cause), no_content ? CAUSE_NO_CONTENT : data_cause(m));
        return r.result;
    }
    case RB_ABORT:
        put_i32(m.buf, offsetof(abort_record, abort_origin), ORIGIN_SWITCH);
        put_i32(m.buf, offsetof(abort_record, cause), data_cause(m));
        return r.result;
    case RB_NO_VALUE:
        put_i32(m.buf, offsetof(no_value_record, value), UBIX_ABSENT);
        return r.result;
    case RB_VQ_NAK:
        put_i32(m.buf, offsetof(vq_nak_record, item), m.snap.pending);
        put_i32(m.buf, offsetof(vq_nak_record, cause), data_cause(m));
        return r.result;
    case RB_VQ_CONF:
        put_i32(m.buf, offsetof(vq_nak_record, item), m.snap.pending);
        return decode(r, m);
    case RB_LIST_CONF:
        // With pending 1 no decoder runs: the buffer must still hold the full list record, whose
        // count and pointer the clearing left zero, and the result is the header alone.
        if (m.snap.pending != 1)
            return decode(r, m);
        need(m, sizeof(cap37_conf_record));  // count 0 and a null list, cleared already
        return sizeof(cap_record);
    case RB_STATUS_CONF:
        put_i32(m.buf, offsetof(cap85_nak_record, status), r.status(m.data, m.data_end));
        return decode(r, m);
    case RB_STATUS_NAK:
        put_i32(m.buf, offsetof(cap85_nak_record, status), r.status(m.data, m.data_end));
        put_i32(m.buf, offsetof(cap85_nak_record, cause), data_cause(m, 4));
        return r.result;
    case RB_DECODER:
        // The row's pending value is set on the association and in the copy before decoding, so a
        // decoder given the copy sees it.
        if (r.pending_before != 0) {
            cluster_set_pending(m.d, m.cl, m.snap.aseid, r.pending_before);
            m.snap.pending = r.pending_before;
        }
        return decode(r, m);
    case RB_NONE:
        break;
    }
    unwind(C_SYSER);
}

} // namespace

bool rcv_ends_at_once(int p, uint32_t len)
{
    if (p < RCV_FIRST_PRIMITIVE || p > RCV_LAST_PRIMITIVE)
        return false;
    const rcv_row &r = rcv_row_of(p);
    // Rows that keep the association, set pending afterwards, or need more than len octets are
    // carried out the slow way.
    if (r.assoc != RA_FREED || r.pending_after != 0 || len < static_cast<uint32_t>(r.min_len))
        return false;
    switch (r.body) {
    case RB_HEADER:
    case RB_CAUSE:
    case RB_RT_END:
    case RB_ABORT:
    case RB_NO_VALUE:
    case RB_VQ_NAK:
        return true;
    default:
        return false;
    }
}

int rcv_carry_out(rcv_msg &m, int p)
{
    if (p > RCV_LAST_PRIMITIVE)
        unwind(C_SYSER);
    const rcv_row &r = rcv_row_of(p);
    if (r.body == RB_NONE)
        unwind(C_SYSER);
    if (r.assoc == RA_CREATED && !m.created)
        unwind(C_SYSER);
    put_i32(m.buf, offsetof(cap_record, capability), r.capability);
    put_i32(m.buf, offsetof(cap_record, primitive_type), r.type);
    need(m, static_cast<uint32_t>(r.min_len));
    const int n = write_body(r, m);
    // A decoder given the association answers a message it cannot read by
    // aborting the association toward the switch, which frees it: it is
    // neither marked nor freed again.
    if (r.with_association && get_field<int32_t>(m.buf, offsetof(cap_record, capability)) == C_ABORT)
        return n;
    if (r.pending_after != 0)
        cluster_set_pending(m.d, m.cl, m.snap.aseid, r.pending_after);
    // Skipped when cluster_take has already ended the association; cluster_release frees it only
    // if it is still there.
    if (r.assoc == RA_FREED && !m.ended)
        cluster_release(m.d, m.cl, m.snap.aseid);
    return n;
}
