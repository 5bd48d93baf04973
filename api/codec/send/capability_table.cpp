#include "codec/send/capability_table.h"

#include "codec/send/bodies/value_query.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <iterator>

#include "codec/send/bodies/call_id_request_body.h"
#include "codec/send/bodies/call_request_bodies.h"
#include "codec/send/bodies/call_requests.h"
#include "codec/send/bodies/cap86_request.h"
#include "codec/send/bodies/event_request_body.h"
#include "codec/send/bodies/request_feature.h"
#include "codec/send/bodies/route_select_body.h"
#include "codec/send/bodies/selector_request_bodies.h"
#include "codec/send/bodies/service_request_body.h"
#include "codec/send/bodies/session_request_bodies.h"
#include "codec/send/bodies/third_party_bodies.h"

namespace {

constexpr uint32_t HEADER = sizeof(heartbeat_record);
constexpr uint32_t NAK = sizeof(nak_record);
constexpr uint32_t ABORT = sizeof(abort_record);
constexpr uint32_t NAK_CAUSE = offsetof(nak_record, cause);
constexpr uint32_t ABORT_CAUSE = offsetof(abort_record, cause);
constexpr int32_t CTL = sizeof(ctl_part);  // the control part, counted in a fixed return

constexpr send_type END = {-1, 0, 0, 0, BODY_NONE, 0, nullptr, 0, 0};

// A type whose data part is 0x02 0x01 op.
constexpr send_type plain(int32_t type, int32_t primitive, int32_t op)
{
    return {type, primitive, op, HEADER, BODY_NONE, 0, nullptr, 0, 0};
}

// A positive acknowledgement without a data part.
constexpr send_type no_data(int32_t primitive, int32_t fixed_return)
{
    return {C_POS_ACK, primitive, 0, HEADER, BODY_NO_DATA, 0, nullptr, fixed_return, 0};
}

// A message that carries the library cause code found at `at`.
constexpr send_type cause(int32_t type, int32_t primitive, int32_t op, uint32_t min, uint32_t at, int32_t fixed_return)
{
    return {type, primitive, op, min, BODY_CAUSE, at, nullptr, fixed_return, 0};
}

// A type whose body the request body encoders write.
constexpr send_type encoded(int32_t type, int32_t primitive, int32_t op, uint32_t min, body_encoder fn)
{
    return {type, primitive, op, min, BODY_ENCODED, 0, fn, 0, 0};
}

// Capability 73: the text at 16 is tested with the type, before the length.
constexpr send_type text_first(send_type t, uint32_t at)
{
    t.text_first = at;
    return t;
}

// C_EN_REQ's minimum: the header and the selector, without the pointer
// behind them (and its padding in the native build).
constexpr uint32_t EN_REQ_SELECTOR_END = offsetof(en_req_record, selector) + sizeof(int32_t);

// Minimum lengths larger than the request record itself.
constexpr uint32_t CAP72_MIN = 2108;
constexpr uint32_t CAP73_MIN = 2072;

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

// Ordered by code. C_EN_REQ and C_SV_REQ need the header and the selector or
// item only; their bodies test the larger minimum that the rest needs.
constexpr send_row send_table[] = {
    row(C_3PCC, CL_OPEN, plain(C_REQUEST, 21, 0x93)),
    pending_row(C_3PTC_REQ, CL_NEW, C_3PTC_REQ, encoded(C_REQUEST, 25, 0xB6, HEADER, encode_call_id_request)),
    row(C_3PM, CL_OPEN, encoded(C_REQUEST, 32, 0x89, HEADER, encode_3pm)),
    // primitive 29; the body makes it 28 when the record asks for option 0x8C
    pending_row(C_3PMC_REQ, CL_NEW, 7, encoded(C_REQUEST, 29, 0x83, sizeof(c3pmc_req_record), encode_3pmc_req)),
    row(C_3PR, CL_OPEN, encoded(C_REQUEST, 38, 0x86, HEADER, encode_3pr)),
    row(C_3PRC, CL_OPEN, plain(C_REQUEST, 35, 0xB5)),
    row(C_3PSD, CL_OPEN, encoded(C_REQUEST, 41, 0x88, HEADER, encode_3psd)),
    row(C_3PSH, CL_OPEN, encoded(C_REQUEST, 44, 0x85, HEADER, encode_3pr)),
    abort_row(C_ABORT, cause(C_REQUEST, 69, 0xBE, ABORT, ABORT_CAUSE, CTL + ABORT)),
    row(C_EN_CAN, CL_OPEN, plain(C_REQUEST, 47, 0x94)),
    row(C_EN_REQ, CL_NEW, encoded(C_REQUEST, 51, 0x8A, EN_REQ_SELECTOR_END, encode_en_req)),
    row(C_HB_CONF, CL_OPEN, no_data(54, CTL + HEADER), cause(C_NEG_ACK, 56, 0xB3, NAK, NAK_CAUSE, CTL + NAK)),
    row(C_HB_REQ, CL_NEW, plain(C_REQUEST, 55, 0xB3)),
    // the body makes the association wait for the feature it asks for
    row(C_RF_REQ, CL_NEW, encoded(C_REQUEST, 58, 0x8F, sizeof(rf_req_record), encode_request_feature)),
    row(C_RT_SEL, CL_OPEN_29, encoded(C_REQUEST, 64, 0xB7, sizeof(rt_sel_record), encode_rt_sel),
        cause(C_NEG_ACK, 62, 0xB0, NAK, NAK_CAUSE, CTL + NAK)),
    row(C_SV_CONF, CL_OPEN, no_data(66, 0), cause(C_NEG_ACK, 68, 0x8D, NAK, NAK_CAUSE, 0)),
    row(C_SV_REQ, CL_NEW, encoded(C_REQUEST, 67, 0x8D, offsetof(sv_req40_record, other_sao_id), encode_sv_req)),
    row(C_VQ_REQ, CL_NEW, encoded(C_REQUEST, 71, 0x8C, sizeof(vq_record), value_query_body)),
    row(36, CL_NEW, encoded(C_REQUEST, 75, 0xC4, sizeof(cap36_record), encode_cap36)),
    row(39, CL_OPEN, encoded(C_REQUEST, 79, 0xC6, sizeof(cap39_record), encode_cap39)),
    row(41, CL_OPEN, encoded(C_REQUEST, 82, 0xC7, HEADER, encode_call_id_request)),
    row(47, CL_OPEN, encoded(C_REQUEST, 91, 0x84, sizeof(cap47_record), encode_cap47)),
    row(49, CL_OPEN, encoded(C_REQUEST, 94, 0xCA, HEADER, encode_cap49)),
    row(51, CL_OPEN, encoded(C_REQUEST, 97, 0xCB, HEADER, encode_cap49)),
    row(53, CL_OPEN, encoded(C_REQUEST, 99, 0xC8, HEADER, encode_cap53)),
    row(55, CL_OPEN, encoded(C_REQUEST, 102, 0xC9, HEADER, encode_cap55)),
    row(57, CL_OPEN, encoded(C_REQUEST, 105, 0xCC, HEADER, encode_cap57)),
    pending_row(59, CL_NEW, 59, encoded(C_REQUEST, 108, 0xD0, sizeof(cap59_record), encode_call_id_request)),
    row(61, CL_OPEN, encoded(C_REQUEST, 111, 0xCE, sizeof(cap61_record), encode_cap61)),
    row(63, CL_NEW, encoded(C_REQUEST, 114, 0xD2, sizeof(cap36_record), encode_cap63)),
    row(65, CL_OPEN, encoded(C_REQUEST, 117, 0xD1, sizeof(cap61_record), encode_cap61)),
    pending_row(67, CL_NEW, 67, plain(C_REQUEST, 121, 0xD3)),
    row(71, CL_OPEN_67, encoded(C_REQUEST, 125, 0xD6, sizeof(cap71_record), encode_cap71)),
    row(72, CL_OPEN_67, encoded(C_REQUEST, 126, 0xD7, CAP72_MIN, encode_cap72)),
    row(73, CL_OPEN_67,
        text_first(encoded(C_REQUEST, 128, 0xD8, CAP73_MIN, encode_cap73), offsetof(cap73_send_record, text))),
    row(75, CL_OPEN_67, encoded(C_REQUEST, 131, 0xD9, sizeof(cap75_record), encode_cap75)),
    row(77, CL_OPEN_67, encoded(C_REQUEST, 134, 0xDA, sizeof(cap75_record), encode_cap75)),
    row(79, CL_OPEN_67, encoded(C_REQUEST, 137, 0xDB, sizeof(cap79_record), encode_cap79)),
    row(82, CL_OPEN_67, encoded(C_REQUEST, 140, 0xDD, sizeof(cap82_record), encode_cap82)),
    row(83, CL_OPEN_67, encoded(C_REQUEST, 141, 0xDE, CAP72_MIN, encode_cap72)),
    // the status alone; the body asks for the whole record once the status is good
    row(86, CL_OPEN_67, encoded(C_REQUEST, 144, 0xE0, offsetof(cap86_record, status) + sizeof(int32_t), encode_cap86)),
};

} // namespace

namespace {

// The row of each capability code, as an index into send_table (-1 for a
// code without one), built from the table when the library is compiled.
constexpr uint32_t CODES = [] {
    uint32_t n = 0;
    for (const send_row &r : send_table)
        n = std::max(n, static_cast<uint32_t>(r.code) + 1);
    return n;
}();

constexpr std::array<int16_t, CODES> row_index = [] {
    std::array<int16_t, CODES> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(send_table); ++i) {
        int16_t &at = index[static_cast<uint32_t>(send_table[i].code)];
        if (at < 0)  // the first row of a code is its row
            at = static_cast<int16_t>(i);
    }
    return index;
}();

} // namespace

const send_row *find_send_row(uint32_t code)
{
    if (code >= CODES || row_index[code] < 0)
        return nullptr;
    return &send_table[row_index[code]];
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
