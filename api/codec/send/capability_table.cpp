#include "codec/send/capability_table.h"

#include "codec/send/bodies/value_query.h"

#include <cstddef>
#include <iterator>

namespace {

constexpr uint32_t HEADER = sizeof(heartbeat_record);
constexpr uint32_t NAK = sizeof(nak_record);
constexpr uint32_t ABORT = sizeof(abort_record);
constexpr uint32_t NAK_CAUSE = offsetof(nak_record, cause);
constexpr uint32_t ABORT_CAUSE = offsetof(abort_record, cause);
constexpr int32_t CTL = sizeof(ctl_part);  // the control part, counted in a fixed return

constexpr send_type END = {-1, 0, 0, 0, BODY_NONE, 0, nullptr, 0};

// A type whose data part is 0x02 0x01 op.
constexpr send_type plain(int32_t type, int32_t primitive, int32_t op)
{
    return {type, primitive, op, HEADER, BODY_NONE, 0, nullptr, 0};
}

// A positive acknowledgement without a data part.
constexpr send_type no_data(int32_t primitive, int32_t fixed_return)
{
    return {C_POS_ACK, primitive, 0, HEADER, BODY_NO_DATA, 0, nullptr, fixed_return};
}

// A message that carries the library cause code found at `at`.
constexpr send_type cause(int32_t type, int32_t primitive, int32_t op, uint32_t min, uint32_t at, int32_t fixed_return)
{
    return {type, primitive, op, min, BODY_CAUSE, at, nullptr, fixed_return};
}

// A type whose body the request body encoders write; null until built.
constexpr send_type encoded(int32_t type, int32_t primitive, int32_t op, uint32_t min, body_encoder fn)
{
    return {type, primitive, op, min, BODY_ENCODED, 0, fn, 0};
}

constexpr send_row row(int32_t code, cluster_rule rule, send_type a, send_type b = END)
{
    return {code, rule, PENDING_NONE, false, {a, b}};
}

constexpr send_row pending_row(int32_t code, cluster_rule rule, int32_t pending, send_type a)
{
    return {code, rule, pending, false, {a, END}};
}

constexpr send_row abort_row(int32_t code, send_type a)
{
    return {code, CL_OPEN, PENDING_NONE, true, {a, END}};
}

// Ordered by code.
const send_row send_table[] = {
    row(C_3PCC, CL_OPEN, plain(C_REQUEST, 21, 0x93)),
    row(C_3PRC, CL_OPEN, plain(C_REQUEST, 35, 0xB5)),
    abort_row(C_ABORT, cause(C_REQUEST, 69, 0xBE, ABORT, ABORT_CAUSE, CTL + ABORT)),
    row(C_EN_CAN, CL_OPEN, plain(C_REQUEST, 47, 0x94)),
    row(C_HB_CONF, CL_OPEN, no_data(54, CTL + HEADER), cause(C_NEG_ACK, 56, 0xB3, NAK, NAK_CAUSE, CTL + NAK)),
    row(C_HB_REQ, CL_NEW, plain(C_REQUEST, 55, 0xB3)),
    row(C_RT_SEL, CL_OPEN_29, encoded(C_REQUEST, 64, 0xB7, 96, nullptr),
        cause(C_NEG_ACK, 62, 0xB0, NAK, NAK_CAUSE, CTL + NAK)),
    row(C_SV_CONF, CL_OPEN, no_data(66, 0), cause(C_NEG_ACK, 68, 0x8D, NAK, NAK_CAUSE, 0)),
    row(C_VQ_REQ, CL_NEW, encoded(C_REQUEST, 71, 0x8C, sizeof(vq_record), value_query_body)),
    pending_row(67, CL_NEW, 67, plain(C_REQUEST, 121, 0xD3)),
};

} // namespace

const send_row *find_send_row(uint32_t code)
{
    for (const send_row &r : send_table)
        if (static_cast<uint32_t>(r.code) == code)
            return &r;
    return nullptr;
}

const send_type *find_send_type(const send_row &r, int32_t type)
{
    for (const send_type &t : r.types) {
        if (t.type == -1)
            break;
        if (t.type == type)
            return &t;
    }
    return nullptr;
}
