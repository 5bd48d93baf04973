/*
 * Turns the sparse list of receive rows into a dense table, built at compile time and indexed by
 * primitive minus RCV_FIRST_PRIMITIVE, and answers lookups from it through rcv_row_of. Each row
 * gives the receive driver several things: the body to write behind the record header, the minimum
 * and record lengths, which decoder to call and whether it gets the association, and whether the
 * association is kept, freed or must have been created. Any primitive from 20 to 145 without a
 * listed row keeps body RB_NONE, which the header maps to C_SYSER. The table is a constant, so
 * lookups need no setup and share no mutable state.
 */
#include "codec/receive/dispatch_table.h"

#include <array>
#include <cstddef>

#include "codec/receive/acks/cap85_acks.h"
#include "codec/receive/acks/cause_list.h"
#include "codec/receive/acks/fixed_acks.h"
#include "codec/receive/acks/list_acks.h"
#include "codec/receive/events/event_report.h"
#include "codec/receive/switch_requests/switch_requests.h"
#include "codec/receive/value_query/vq_conf.h"
#include "codec/receive/value_query/vq_resp.h"
#include "ubix.h"

namespace {

// Record lengths used as min_len and result. HEADER_RECORD is the size of cap_record, so an
// RB_HEADER row such as primitive 20 uses it as both its minimum and its record length, and the
// record is the header alone. Each constant is narrowed to int16_t to fit rcv_row's length fields.
constexpr int16_t HEADER_RECORD = sizeof(cap_record);
// The cause record of RB_CAUSE and RB_RT_END rows. Decoder rows 53, 57, 70, 142 and 143 also take
// it as min_len but leave result at 0, so the minimum is fixed and the record length comes from
// the decoder.
constexpr int16_t NAK_RECORD = sizeof(nak_record);
// Used only by row 69, C_ABORT, whose body places abort_origin at 16 and the cause at 20.
constexpr int16_t ABORT_RECORD = sizeof(abort_record);
// Used only by row 72, the negative value-query acknowledgement, whose body holds the pending
// query item at 16 and the cause at 20.
constexpr int16_t VQ_NAK_RECORD = sizeof(vq_nak_record);
// Used by rows 120, 127 and 136, whose RB_NO_VALUE body stores UBIX_ABSENT at 16.
constexpr int16_t NO_VALUE_RECORD = sizeof(no_value_record);
// Used only by row 145; its positive counterpart, row 143, checks NAK_RECORD and lets
// rcv_cap85_conf set the length.
constexpr int16_t CAP85_NAK_RECORD = sizeof(cap85_nak_record);
constexpr int16_t CAUSE_LIST_RECORD = sizeof(cause_list_record);  // capabilities 76 and 78
// Used only by row 128, and only as a minimum; its result stays 0, so rcv_cap73 supplies the
// record length.
constexpr int16_t CAP73_RECORD = sizeof(cap73_record);
// Also only a minimum: rows 126 and 141 share rcv_cap72, which returns the length.
constexpr int16_t CAP72_RECORD = sizeof(cap72_record);  // capabilities 72 and 83

// One row per primitive, keyed by .primitive. build() does not depend on the order, and a
// primitive listed twice would take the later row. Designated initializers must follow rcv_row's
// member order, and every field left out is zero: min_len 0 leaves the fixed-part check to the
// decoder, result 0 takes the decoder's length, pending 0 stores nothing, and with_association
// false withholds the association. Row 61 stores 29 in pending before rcv_rt_req runs. Rows 74 and
// 115 share rcv_cap37_conf and store 36 or 63 afterwards. Row 135 is an RB_CAUSE row sized by
// CAUSE_LIST_RECORD.
constexpr rcv_row rows[] = {
    {.primitive = 20, .capability = C_3PCC_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_FREED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 22, .capability = C_3PCC_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 23, .capability = C_3PCE, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_FREED,
     .decoder = rcv_3pce},
    {.primitive = 24, .capability = C_3PTC_CONF, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_3ptc_conf, .with_association = true},
    {.primitive = 26, .capability = C_3PTC_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 27, .capability = C_3PMC_CONF, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_3pmc_conf, .with_association = true},
    {.primitive = 30, .capability = C_3PMC_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 31, .capability = C_3PM_CONF, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_3pm_conf, .with_association = true},
    {.primitive = 33, .capability = C_3PM_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 34, .capability = C_3PRC_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_FREED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 36, .capability = C_3PRC_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 37, .capability = C_3PR_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 39, .capability = C_3PR_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 40, .capability = C_3PSD_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 42, .capability = C_3PSD_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 43, .capability = C_3PSH_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 45, .capability = C_3PSH_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 46, .capability = C_EN_CAN_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_FREED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 48, .capability = C_EN_CAN_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 49, .capability = C_EN_END, .type = C_REQUEST, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 50, .capability = C_EN_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 52, .capability = C_EN_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 53, .capability = C_EN_REP, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .decoder = rcv_en_rep, .with_association = true},
    {.primitive = 54, .capability = C_HB_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_FREED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 55, .capability = C_HB_REQ, .type = C_REQUEST, .body = RB_HEADER, .assoc = RA_CREATED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 56, .capability = C_HB_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 57, .capability = C_RF_CONF, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .decoder = rcv_rf_conf},
    {.primitive = 59, .capability = C_RF_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 61, .capability = C_RT_REQ, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_CREATED,
     .pending_before = 29, .decoder = rcv_rt_req, .with_association = true},
    {.primitive = 63, .capability = C_RT_END, .type = C_REQUEST, .body = RB_RT_END, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 66, .capability = C_SV_CONF, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_FREED,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 68, .capability = C_SV_CONF, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 69, .capability = C_ABORT, .type = C_REQUEST, .body = RB_ABORT, .assoc = RA_FREED,
     .min_len = ABORT_RECORD, .result = ABORT_RECORD},
    {.primitive = 70, .capability = C_VQ_CONF, .type = C_POS_ACK, .body = RB_VQ_CONF, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .decoder = rcv_vq_conf},
    {.primitive = 72, .capability = C_VQ_CONF, .type = C_NEG_ACK, .body = RB_VQ_NAK, .assoc = RA_FREED,
     .min_len = VQ_NAK_RECORD, .result = VQ_NAK_RECORD},
    {.primitive = 73, .capability = C_VQ_RESP, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_vq_resp, .with_association = true},
    {.primitive = 74, .capability = 37, .type = C_POS_ACK, .body = RB_LIST_CONF, .assoc = RA_KEPT,
     .pending_after = 36, .decoder = rcv_cap37_conf, .with_association = true},
    {.primitive = 76, .capability = 37, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 77, .capability = 38, .type = C_REQUEST, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 78, .capability = 40, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_cap40_conf},
    {.primitive = 80, .capability = 40, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 81, .capability = 42, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 83, .capability = 42, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 90, .capability = 48, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 92, .capability = 48, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 93, .capability = 50, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 95, .capability = 50, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 96, .capability = 52, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 98, .capability = 52, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 100, .capability = 54, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 101, .capability = 54, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 103, .capability = 56, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 104, .capability = 56, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 106, .capability = 58, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_cap58_conf, .with_association = true},
    {.primitive = 107, .capability = 58, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 109, .capability = 60, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_cap60_conf, .with_association = true},
    {.primitive = 110, .capability = 60, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 112, .capability = 62, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 113, .capability = 62, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 115, .capability = 64, .type = C_POS_ACK, .body = RB_LIST_CONF, .assoc = RA_KEPT,
     .pending_after = 63, .decoder = rcv_cap37_conf, .with_association = true},
    {.primitive = 116, .capability = 64, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 118, .capability = 66, .type = C_POS_ACK, .body = RB_HEADER, .assoc = RA_KEPT,
     .min_len = HEADER_RECORD, .result = HEADER_RECORD},
    {.primitive = 119, .capability = 66, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 120, .capability = 68, .type = C_POS_ACK, .body = RB_NO_VALUE, .assoc = RA_KEPT,
     .min_len = NO_VALUE_RECORD, .result = NO_VALUE_RECORD},
    {.primitive = 122, .capability = 68, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 123, .capability = 69, .type = C_REQUEST, .body = RB_CAUSE, .assoc = RA_FREED,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 124, .capability = 70, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_cap70, .with_association = true},
    {.primitive = 126, .capability = 72, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAP72_RECORD, .decoder = rcv_cap72},
    {.primitive = 127, .capability = 74, .type = C_POS_ACK, .body = RB_NO_VALUE, .assoc = RA_KEPT,
     .min_len = NO_VALUE_RECORD, .result = NO_VALUE_RECORD},
    {.primitive = 128, .capability = 73, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAP73_RECORD, .decoder = rcv_cap73},
    {.primitive = 129, .capability = 74, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 130, .capability = 76, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAUSE_LIST_RECORD, .decoder = rcv_cause_list},
    {.primitive = 132, .capability = 76, .type = C_NEG_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAUSE_LIST_RECORD, .decoder = rcv_cause_list},
    {.primitive = 133, .capability = 78, .type = C_POS_ACK, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAUSE_LIST_RECORD, .decoder = rcv_cause_list},
    {.primitive = 135, .capability = 78, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = CAUSE_LIST_RECORD, .result = CAUSE_LIST_RECORD},
    {.primitive = 136, .capability = 80, .type = C_POS_ACK, .body = RB_NO_VALUE, .assoc = RA_KEPT,
     .min_len = NO_VALUE_RECORD, .result = NO_VALUE_RECORD},
    {.primitive = 138, .capability = 80, .type = C_NEG_ACK, .body = RB_CAUSE, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .result = NAK_RECORD},
    {.primitive = 139, .capability = 81, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .decoder = rcv_cap81, .with_association = true},
    {.primitive = 141, .capability = 83, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = CAP72_RECORD, .decoder = rcv_cap72},
    {.primitive = 142, .capability = 84, .type = C_REQUEST, .body = RB_DECODER, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .decoder = rcv_en_rep, .with_association = true},
    {.primitive = 143, .capability = 85, .type = C_POS_ACK, .body = RB_STATUS_CONF, .assoc = RA_KEPT,
     .min_len = NAK_RECORD, .decoder = rcv_cap85_conf, .status = rcv_status_ie},
    {.primitive = 145, .capability = 85, .type = C_NEG_ACK, .body = RB_STATUS_NAK, .assoc = RA_KEPT,
     .min_len = CAP85_NAK_RECORD, .result = CAP85_NAK_RECORD, .status = rcv_status_ie},
};

// 126 slots, one for every primitive from 20 to 145 inclusive, so a lookup is a single index with
// no search; the gaps between listed primitives take slots too.
constexpr int ROWS = RCV_LAST_PRIMITIVE - RCV_FIRST_PRIMITIVE + 1;

// Runs only in constant evaluation, filling the dense table from rows. Slot i holds primitive
// RCV_FIRST_PRIMITIVE + i, so primitive 53 lands in slot 33 and primitive 145 in the last slot,
// 125.
constexpr std::array<rcv_row, ROWS> build()
{
    // Value-initialized, so every field of every slot starts at zero or null.
    std::array<rcv_row, ROWS> t{};
    // Gap slots must read as RB_NONE; setting it by name keeps that true whatever value the
    // enumerator has.
    for (rcv_row &r : t)
        r.body = RB_NONE;
    // Overwrites each listed primitive's slot with its whole row, including the zero defaults the
    // row left out.
    for (const rcv_row &r : rows)
        t[static_cast<std::size_t>(r.primitive - RCV_FIRST_PRIMITIVE)] = r;
    // The returned array becomes the finished table during constant evaluation.
    return t;
}

// A constexpr variable is constant-initialized, so the table is complete before any dynamic
// initialization, and rcv_row_of may be called from other static initializers.
constexpr std::array<rcv_row, ROWS> table = build();


} // namespace

// There is no range check: p must lie in RCV_FIRST_PRIMITIVE..RCV_LAST_PRIMITIVE, or the index
// falls outside the table. A p inside the range without a listed row, such as 21, returns the
// zeroed slot with body RB_NONE, so callers tell a gap apart by body before reading any other
// field.
const rcv_row &rcv_row_of(int p)
{
    // Uses the same offset as build(): p = 142 reads slot 122, the capability-84 row with
    // rcv_en_rep.
    return table[static_cast<std::size_t>(p - RCV_FIRST_PRIMITIVE)];
}
