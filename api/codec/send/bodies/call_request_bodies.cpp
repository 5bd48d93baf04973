/*
 * Writes the element bodies of the requests on an open call association into job.dp. Capabilities
 * 49 and 61 are step tables run by rq_run, while 47, 53, 55 and 57 call the element builders
 * directly on the record that request_as gives. Each encoder writes its elements in wire order,
 * with optional ones behind a single locking shift, and unwinds C_BADPMATCH for a field value it
 * refuses.
 */
#include "codec/send/bodies/call_request_bodies.h"

#include <cstddef>

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

// The party check comes first, so a refused party unwinds before the shift or either party element
// is written.
constexpr rq_step cap49_steps[] = {
    rq_party_needed(offsetof(cap49_record, party), C_BADPMATCH),
    rq_shift(),
    rq_party(offsetof(cap49_record, party)),
    rq_party(offsetof(cap49_record, party2)),
    rq_end(),
};

// The selector must equal 3 (else C_BADPMATCH) before pending is set and the text goes under item
// 0x83.
constexpr rq_step cap61_steps[] = {
    rq_call_id(offsetof(cap61_record, call_id)),
    rq_shift(),
    rq_party(offsetof(cap61_record, party)),
    rq_value_is(offsetof(cap61_record, selector), 3, C_BADPMATCH),
    rq_pending(3),
    rq_text_item(0x83, offsetof(cap61_record, text), C_BADPMATCH),
    rq_end(),
};

// id, 0x02, code, the low octet of v with bit 7 set.
void put_flag_value(uint8_t *dp, int code, int32_t v)
{
    // Only the low eight bits of v are kept, so v = 2 gives 0x82 and v = 0x101 gives 0x81.
    put_two_octet_element(dp, IE_OPTION, code, (v & 0xFF) | 0x80);
}

} // namespace

void encode_cap47(send_job &job)
{
    const auto &r = request_as<cap47_record>(job);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    // A value of 0 sends the call identity alone, with no shift.
    if (r.value == 0)
        return;
    if (r.value != 1 && r.value != 2)
        unwind(C_BADPMATCH);
    put_locking_shift(job.dp);
    put_flag_value(job.dp, 0x88, r.value);
}

void encode_cap49(send_job &job)
{
    rq_run(job, cap49_steps);
}

// Exactly one locking shift, always in front of element 0x02: behind the
// call identity on an association of capability 36, in front of the party
// on any other.
void encode_cap53(send_job &job)
{
    const auto &r = request_as<cap53_record>(job);
    if (job.cl->pending == PENDING_CAP36_CONFIRMED) {
        put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
        put_locking_shift(job.dp);
    } else {
        put_locking_shift(job.dp);
        put_party_element(job.dp, &r.party);
    }
    if (r.text == nullptr)
        unwind(C_BADPMATCH);
    put_prefixed_text_element(job.dp, 0x91, r.text);
    // Zero leaves an option out; value8a = 1 writes option 0x8A with the octet 0x81.
    if (r.value8a != 0)
        put_flag_value(job.dp, 0x8A, r.value8a);
    if (r.value8b != 0)
        put_flag_value(job.dp, 0x8B, r.value8b);
}

void encode_cap55(send_job &job)
{
    const auto &r = request_as<cap55_record>(job);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    if (!text_non_empty(r.number))
        unwind(C_BADPMATCH);
    // The type octet keeps the low eight bits of number_octet with bit 7 set, so 0x01 goes as
    // 0x81.
    put_typed_number_element(job.dp, IE_REDIRECTION_NUMBER, (r.number_octet & 0xFF) | 0x80, r.number);
    // An empty party ends the body after the number, with no shift.
    if (!party_is_empty(&r.party)) {
        put_locking_shift(job.dp);
        put_party_element(job.dp, &r.party);
    }
}

void encode_cap57(send_job &job)
{
    const auto &r = request_as<cap57_record>(job);
    // A third-party association sends the called number in place of the call identity, and one of
    // the two is required.
    if (opened_by_third_party(job)) {
        if (r.number == nullptr)
            unwind(C_BADPMATCH);
        put_number_element(job.dp, IE_CALLED_NUMBER, r.number);
    } else {
        if (r.call_id.count == 0)
            unwind(C_BADPMATCH);
        put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    }
    // One shift serves both options. It is written whenever either value is 0 or above, even when
    // that value then writes no option, as with value82 = 5.
    if (r.value82 >= 0 || r.value84 >= 0)
        put_locking_shift(job.dp);
    // Here 11 maps to 0x80 and 10 to 0x81.
    if (r.value82 == 11 || r.value82 == 10)
        put_two_octet_element(job.dp, IE_OPTION, 0x82, r.value82 == 11 ? 0x80 : 0x81);
    if (r.value84 == 0 || r.value84 == 1)
        put_two_octet_element(job.dp, IE_OPTION, 0x84, 0x80 | r.value84);
}

void encode_cap61(send_job &job)
{
    rq_run(job, cap61_steps);
}
