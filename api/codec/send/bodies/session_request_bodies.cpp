/*
 * Encodes several capability bodies directly rather than through step tables. Each reads its
 * record through request_as and checks the fields it cannot go without. It then appends call
 * identity and user data, and after a locking shift, its text and integer items. Optional integers
 * go through put_optional_int_item, which writes nothing for UBIX_ABSENT and range-checks any
 * other value.
 */
#include "codec/send/bodies/session_request_bodies.h"

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/cause_codes.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

constexpr int CAP75_MAX_TEXTS = 32;

// Integer item element `item` of v when v is not absent: 1 to `high`,
// anything else C_BADVALUE.
void put_optional_int_item(uint8_t *dp, int item, int32_t v, int32_t high)
{
    // Example: with high 3, the values 1, 2 and 3 are written, while 0 or 4 unwind C_BADVALUE.
    if (v == UBIX_ABSENT)
        return;
    if (v < 1 || v > high)
        unwind(C_BADVALUE);
    put_int_item(dp, item, static_cast<uint32_t>(v));
}

void put_user_data(uint8_t *dp, const req_user_data &u)
{
    put_user_data_element(dp, u.count, u.discriminator, u.octets);
}

void put_counted(uint8_t *dp, const req_user_data &u)
{
    put_counted_element(dp, u.count, u.discriminator, u.octets);
}

} // namespace

void encode_cap71(send_job &job)
{
    const auto &r = request_as<cap71_record>(job);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    // Either a non-empty number or a present value is needed; with neither, this unwinds
    // C_BADPMATCH.
    if (text_non_empty(r.number))
        put_number_element(job.dp, IE_CALLED_NUMBER, r.number);
    else if (r.value == UBIX_ABSENT)
        unwind(C_BADPMATCH);
    put_user_data(job.dp, r.user_data);
    // The shift goes out only when a text item or the integer item follows it.
    if (text_non_empty(r.text) || r.value != UBIX_ABSENT)
        put_locking_shift(job.dp);
    // A non-empty number also needs a non-empty text; without a number, the text may be missing.
    if (text_non_empty(r.text))
        put_text_item(job.dp, 0x81, r.text);
    else if (text_non_empty(r.number))
        unwind(C_BADPMATCH);
    put_optional_int_item(job.dp, 0xAB, r.value, 3);
    put_counted(job.dp, r.counted);
}

void encode_cap72(send_job &job)
{
    const auto &r = request_as<cap72_send_record>(job);
    put_cause_element(job.dp, r.cause);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    put_user_data(job.dp, r.user_data);
    // With no integer item and no counted block, the body ends after the user data, without a
    // shift.
    if (r.value != UBIX_ABSENT || r.counted.count > 0)
        put_locking_shift(job.dp);
    put_optional_int_item(job.dp, 0xAB, r.value, 3);
    put_counted(job.dp, r.counted);
}

// The driver has refused a null text already (before the length test).
void encode_cap73(send_job &job)
{
    const auto &r = request_as<cap73_send_record>(job);
    if (!text_non_empty(r.text))
        unwind(C_BADVALUE);
    put_locking_shift(job.dp);
    put_text_item(job.dp, 0x93, r.text);
    // Value 0 is skipped here, so 0 and UBIX_ABSENT both leave item 0xAD out; 1 and 2 are written
    // and any other value unwinds.
    if (r.value != 0)
        put_optional_int_item(job.dp, 0xAD, r.value, 2);
}

// No texts: nothing but 0x02 0x01 op is sent.
void encode_cap75(send_job &job)
{
    const auto &r = request_as<cap75_record>(job);
    // The count is tested before any element is appended, so 33 or a negative count unwinds with
    // nothing written.
    if (r.count < 0 || r.count > CAP75_MAX_TEXTS)
        unwind(C_BADVALUE);
    if (r.count == 0) {
        // Returns before the shift, so a count of 0 appends no elements here.
        job.bare = true;
        return;
    }
    put_locking_shift(job.dp);
    for (int i = 0; i < r.count; ++i) {
        if (!text_non_empty(r.texts[i]))
            unwind(C_BADVALUE);
        put_text_item(job.dp, 0x81, r.texts[i]);
    }
}

// With a call identity the text at 28 goes with it, without one the text
// at 32 stands alone.
void encode_cap79(send_job &job)
{
    const auto &r = request_as<cap79_record>(job);
    // UBIX_ABSENT is tested before the sign, so it gives C_BADPMATCH whatever its value. Other
    // negative values give C_BADVALUE, so only positive values reach item 0xAC.
    if (r.value == 0 || r.value == UBIX_ABSENT)
        unwind(C_BADPMATCH);
    if (r.value < 0)
        unwind(C_BADVALUE);
    const bool with_call = r.call_id.count != 0;
    // The chosen text is checked before anything is appended.
    if (!text_non_empty(with_call ? r.text81 : r.text93))
        unwind(C_BADPMATCH);
    if (with_call)
        put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    put_locking_shift(job.dp);
    if (with_call)
        put_text_item(job.dp, 0x81, r.text81);
    else
        put_text_item(job.dp, 0x93, r.text93);
    put_int_item(job.dp, 0xAC, static_cast<uint32_t>(r.value));
}

// Selector 0 carries a text at 36, selector 1 two integers at 36 and 40;
// any other selector neither.
void encode_cap82(send_job &job)
{
    const auto &r = request_as<cap82_record>(job);
    put_call_id_element(job.dp, r.call_id.octets, r.call_id.count);
    put_user_data(job.dp, r.user_data);
    // Selector 0 needs a non-empty text and selector 1 needs two nonzero integers. Other selectors
    // pass with neither, and the shift and item 0xA9 are written for every selector.
    if (r.selector == 0 && !text_non_empty(r.choice.text))
        unwind(C_BADPMATCH);
    if (r.selector == 1 && (r.choice.value == 0 || r.valueb8 == 0))
        unwind(C_BADPMATCH);
    put_locking_shift(job.dp);
    if (r.selector == 0)
        put_text_item(job.dp, 0x81, r.choice.text);
    put_optional_int_item(job.dp, 0xAB, r.valueab, 3);
    // valuea9 is written as given, with no range or absent test.
    put_int_item(job.dp, 0xA9, static_cast<uint32_t>(r.valuea9));
    if (r.selector == 1) {
        put_int_item(job.dp, 0xB7, static_cast<uint32_t>(r.choice.value));
        put_int_item(job.dp, 0xB8, static_cast<uint32_t>(r.valueb8));
    }
    put_counted(job.dp, r.counted);
}
