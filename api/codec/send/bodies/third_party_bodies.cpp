/*
 * Step tables for C_3PM and C_3PR, and a direct encoder for C_3PSD. Each picks its elements by
 * whether C_3PTC_REQ or C_3PMC_REQ opened the association.
 */
#include "codec/send/bodies/third_party_bodies.h"

#include <cstddef>

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "ubix.h"

namespace {

constexpr rq_choice c3pm_selectors[] = {{0, 0x81}, {2, 0x82}, {0, 0}};
// On a third-party association this writes call_id, shift and party; on any other, call_id,
// call_id2 and shift. Both end with the mode flag: selector 0 gives 0x81, 2 gives 0x82, anything
// else C_BADVALUE.
constexpr rq_step c3pm_steps[] = {
    rq_call_id(offsetof(c3pm_record, call_id)),
    rq_shift(RQ_PENDING_3_7),
    rq_party(offsetof(c3pm_record, party), RQ_PENDING_3_7),
    rq_call_id(offsetof(c3pm_record, call_id2), RQ_PENDING_OTHER),
    rq_shift(RQ_PENDING_OTHER),
    rq_flag_choice(IE_MODE, offsetof(c3pm_record, selector), c3pm_selectors, C_BADVALUE),
    rq_end(),
};

// Shift and party on a third-party association; only the call identity otherwise.
constexpr rq_step c3pr_steps[] = {
    rq_shift(RQ_PENDING_3_7),
    rq_party(offsetof(c3pr_record, party), RQ_PENDING_3_7),
    rq_call_id(offsetof(c3pr_record, call_id), RQ_PENDING_OTHER),
    rq_end(),
};

} // namespace

void encode_3pm(send_job &job)
{
    rq_run(job, c3pm_steps);
}

void encode_3pr(send_job &job)
{
    rq_run(job, c3pr_steps);
}

// The user data always; on a third-party association then the party, or
// failing that the code of element 0x51; on any other the call identity
// first.
void encode_3psd(send_job &job)
{
    const auto &r = request_as<c3psd_record>(job);
    if (!opened_by_third_party(job)) {
        put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
        put_user_data_element(job.dp, r.user_data.count, r.user_data.discriminator, r.user_data.octets);
        return;
    }
    put_user_data_element(job.dp, r.user_data.count, r.user_data.discriminator, r.user_data.octets);
    // The shift goes out only when a party or a nonzero code follows it; with neither, the body is
    // the user data alone.
    if (!party_is_empty(&r.party)) {
        put_locking_shift(job.dp);
        put_party_element(job.dp, &r.party);
    } else if (r.code != 0) {
        put_locking_shift(job.dp);
        put_flag_element(job.dp, IE_SELECTOR, (r.code & 0xFF) | 0x80);
    }
}
