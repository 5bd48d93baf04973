/*
 * Builds the receive dispatch table at compile time: one row for each primitive from
 * RCV_FIRST_PRIMITIVE to RCV_LAST_PRIMITIVE, filled from the sparse keyed list below. Each listed
 * row gives the capability and its primitive type (request, positive or negative acknowledgement),
 * the RB_ kind that says how the body is built, an RA_ association handling, the record sizes and,
 * for decoder rows, the decoder. rcv_row_of is a plain index into the finished table.
 */
#include "codec/rcv_dispatch.h"

#include <array>
#include <cstddef>

#include "codec/en_report.h"
#include "ubix.h"

namespace {

// One-letter shorthands keep each row on one line: request, positive acknowledgement and negative
// acknowledgement.
constexpr int8_t R = C_REQUEST;
constexpr int8_t P = C_POS_ACK;
constexpr int8_t N = C_NEG_ACK;

// Record sizes used in the rows' length pairs; a body that is only the header uses the cap_record
// size for both.
constexpr int16_t HDR = sizeof(cap_record);
constexpr int16_t NAK = sizeof(nak_record);
constexpr int16_t ABR = sizeof(abort_record);
constexpr int16_t VQN = sizeof(vq_nak_record);
constexpr int16_t NOV = sizeof(no_value_record);
constexpr int16_t C85 = sizeof(cap85_nak_record);
constexpr int16_t LIST_RECORD = 2072;   // records of capabilities 73, 76 and 78
constexpr int16_t CAP72_RECORD = 2108;  // records of capabilities 72 and 83

// A row paired with the primitive it belongs to; used only to build the table.
struct keyed_row {
    int16_t primitive;
    rcv_row row;
};

// Decoders written "nullptr /* name */" are not built yet; their rows act
// as primitives without a row until they are.
constexpr keyed_row rows[] = {
    {20, {C_3PCC_CONF, P, RB_HEADER, RA_FREED, HDR, HDR}},
    {22, {C_3PCC_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {23, {C_3PCE, R, RB_DECODER, RA_FREED, 0, 0, 0, 0, nullptr /* rcv_3pce */, false}},
    {24, {C_3PTC_CONF, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_3ptc_conf */, true}},
    {26, {C_3PTC_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {27, {C_3PMC_CONF, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_3pmc_conf */, true}},
    {30, {C_3PMC_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {31, {C_3PM_CONF, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_3pm_conf */, true}},
    {33, {C_3PM_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {34, {C_3PRC_CONF, P, RB_HEADER, RA_FREED, HDR, HDR}},
    {36, {C_3PRC_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {37, {C_3PR_CONF, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {39, {C_3PR_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {40, {C_3PSD_CONF, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {42, {C_3PSD_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {43, {C_3PSH_CONF, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {45, {C_3PSH_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {46, {C_EN_CAN_CONF, P, RB_HEADER, RA_FREED, HDR, HDR}},
    {48, {C_EN_CAN_CONF, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {49, {C_EN_END, R, RB_CAUSE, RA_FREED, NAK, NAK}},
    {50, {C_EN_CONF, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {52, {C_EN_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {53, {C_EN_REP, R, RB_DECODER, RA_KEPT, NAK, 0, 0, 0, rcv_en_rep, true}},
    {54, {C_HB_CONF, P, RB_HEADER, RA_FREED, HDR, HDR}},
    {55, {C_HB_REQ, R, RB_HEADER, RA_CREATED, HDR, HDR}},
    {56, {C_HB_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {57, {C_RF_CONF, P, RB_DECODER, RA_FREED, NAK, 0, 0, 0, nullptr /* rcv_rf_conf */, false}},
    {59, {C_RF_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {61, {C_RT_REQ, R, RB_DECODER, RA_CREATED, 0, 0, 29, 0, nullptr /* rcv_rt_req */, true}},
    {63, {C_RT_END, R, RB_RT_END, RA_FREED, NAK, NAK}},
    {66, {C_SV_CONF, P, RB_HEADER, RA_FREED, HDR, HDR}},
    {68, {C_SV_CONF, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {69, {C_ABORT, R, RB_ABORT, RA_FREED, ABR, ABR}},
    {70, {C_VQ_CONF, P, RB_VQ_CONF, RA_FREED, NAK, 0, 0, 0, nullptr /* rcv_vq_conf */, false}},
    {72, {C_VQ_CONF, N, RB_VQ_NAK, RA_FREED, VQN, VQN}},
    {73, {C_VQ_RESP, R, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_vq_resp */, true}},
    {74, {37, P, RB_LIST_CONF, RA_KEPT, 0, 0, 0, 36, nullptr /* rcv_cap37_conf */, true}},
    {76, {37, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {77, {38, R, RB_CAUSE, RA_FREED, NAK, NAK}},
    {78, {40, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_cap40_conf */, false}},
    {80, {40, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {81, {42, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {83, {42, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {90, {48, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {92, {48, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {93, {50, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {95, {50, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {96, {52, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {98, {52, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {100, {54, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {101, {54, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {103, {56, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {104, {56, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {106, {58, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_cap58_conf */, true}},
    {107, {58, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {109, {60, P, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_cap60_conf */, true}},
    {110, {60, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {112, {62, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {113, {62, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {115, {64, P, RB_LIST_CONF, RA_KEPT, 0, 0, 0, 63, nullptr /* rcv_cap37_conf */, true}},
    {116, {64, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {118, {66, P, RB_HEADER, RA_KEPT, HDR, HDR}},
    {119, {66, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {120, {68, P, RB_NO_VALUE, RA_KEPT, NOV, NOV}},
    {122, {68, N, RB_CAUSE, RA_FREED, NAK, NAK}},
    {123, {69, R, RB_CAUSE, RA_FREED, NAK, NAK}},
    {124, {70, R, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_cap70 */, true}},
    {126, {72, R, RB_DECODER, RA_KEPT, CAP72_RECORD, 0, 0, 0, nullptr /* rcv_cap72 */, false}},
    {127, {74, P, RB_NO_VALUE, RA_KEPT, NOV, NOV}},
    {128, {73, R, RB_DECODER, RA_KEPT, LIST_RECORD, 0, 0, 0, nullptr /* rcv_cap73 */, false}},
    {129, {74, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {130, {76, P, RB_DECODER, RA_KEPT, LIST_RECORD, 0, 0, 0, nullptr /* rcv_cause_list */, false}},
    {132, {76, N, RB_DECODER, RA_KEPT, LIST_RECORD, 0, 0, 0, nullptr /* rcv_cause_list */, false}},
    {133, {78, P, RB_DECODER, RA_KEPT, LIST_RECORD, 0, 0, 0, nullptr /* rcv_cause_list */, false}},
    {135, {78, N, RB_CAUSE, RA_KEPT, LIST_RECORD, LIST_RECORD}},
    {136, {80, P, RB_NO_VALUE, RA_KEPT, NOV, NOV}},
    {138, {80, N, RB_CAUSE, RA_KEPT, NAK, NAK}},
    {139, {81, R, RB_DECODER, RA_KEPT, 0, 0, 0, 0, nullptr /* rcv_cap81 */, true}},
    {141, {83, R, RB_DECODER, RA_KEPT, CAP72_RECORD, 0, 0, 0, nullptr /* rcv_cap72 */, false}},
    {142, {84, R, RB_DECODER, RA_KEPT, NAK, 0, 0, 0, rcv_en_rep, true}},
    {143, {85, P, RB_STATUS_CONF, RA_KEPT, NAK, 0, 0, 0, nullptr /* rcv_cap85_conf */, false,
           nullptr /* rcv_status_ie */}},
    {145, {85, N, RB_STATUS_NAK, RA_KEPT, C85, C85, 0, 0, nullptr, false, nullptr /* rcv_status_ie */}},
};

// One slot for every primitive in the range, listed or not; both ends are included, hence the + 1.
constexpr int ROWS = RCV_LAST_PRIMITIVE - RCV_FIRST_PRIMITIVE + 1;

// Every slot starts as a value-initialised row with body RB_NONE, so a primitive missing from the
// list reads as one without a row. Each keyed row then lands at primitive - RCV_FIRST_PRIMITIVE;
// for example, primitive 142 goes to slot 142 - RCV_FIRST_PRIMITIVE. A later row with a duplicate
// key would silently overwrite the earlier one.
constexpr std::array<rcv_row, ROWS> build()
{
    std::array<rcv_row, ROWS> t{};
    // Only body is set explicitly; every other field of an unlisted slot stays zero or null from
    // the value initialisation of t.
    for (rcv_row &r : t)
        r.body = RB_NONE;
    // Because table is constexpr, a key outside the range is an out-of-bounds access during
    // constant evaluation and stops the build.
    for (const keyed_row &k : rows)
        t[static_cast<std::size_t>(k.primitive - RCV_FIRST_PRIMITIVE)] = k.row;
    return t;
}

// Evaluated entirely at compile time, so no table construction runs at start-up.
constexpr std::array<rcv_row, ROWS> table = build();

} // namespace

// There is no range check: p must lie within RCV_FIRST_PRIMITIVE..RCV_LAST_PRIMITIVE, and an
// unlisted p yields the RB_NONE row.
const rcv_row &rcv_row_of(int p)
{
    return table[static_cast<std::size_t>(p - RCV_FIRST_PRIMITIVE)];
}
