/*
 * Writes the C_RT_SEL body in a fixed order. First come the calling and called numbers and the
 * user data. Then, behind one locking shift, come the code element, party, event type, text item
 * and option flags. needs_shift tests the fields that the later writes depend on, so the shift
 * goes out only when something may follow it.
 */
#include "codec/send/bodies/route_select_body.h"

#include "codec/send/bodies/request_steps.h"
#include "codec/wire/element_builders.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

constexpr int32_t FLAG83_SET = 2;
constexpr int32_t FLAG86_SET = 6;
constexpr int32_t FLAG85_SET = 15;
constexpr int32_t CODE_NONE = 0;
constexpr int32_t CODE_TEXT = 17;
constexpr int32_t CODE_OCTET = 32;

constexpr rq_choice text_items[] = {{1, 0x81}, {9, 0x89}, {0, 0}};

// Whether anything behind the locking shift will be written.
bool needs_shift(const rt_sel_record &r)
{
    // Any one field is enough. flag85 counts here when it is nonzero, while option 0x85 is written
    // only for 15.
    return r.text != nullptr || r.flag83 == FLAG83_SET || r.flag86 == FLAG86_SET || r.event_octet != 0 ||
           r.code_kind != CODE_NONE || r.party.octets != nullptr || r.party.value != 0 || r.flag85 != 0;
}

// Element 0x02 of the kind at 56: none, a prefixed text, or the low five
// bits of code_value and one octet.
void put_code_element(uint8_t *dp, const rt_sel_record &r)
{
    if (r.code_kind == CODE_NONE)
        return;
    // Any kind other than 0, 17 or 32 unwinds. Both written kinds need code.text non-null,
    // although kind 32 writes from code.octet.
    if ((r.code_kind != CODE_TEXT && r.code_kind != CODE_OCTET) || r.code.text == nullptr)
        unwind(C_BADPMATCH);
    if (r.code_kind == CODE_TEXT) {
        put_prefixed_text_element(dp, 0x91, r.code.text);
        return;
    }
    const uint8_t octet = static_cast<uint8_t>(r.code.octet[0] | 0x80);
    // Example: code_value 0x25 keeps its low five bits, 0x05, and gains bit 7, giving 0x85.
    put_element_bc(dp, IE_PREFIXED_TEXT, 0xA0, (r.code_value & 0x1F) | 0x80, 1, &octet);
}

} // namespace

void encode_rt_sel(send_job &job)
{
    const auto &r = request_as<rt_sel_record>(job);
    if (r.calling != nullptr)
        put_number_element(job.dp, IE_CALLING_NUMBER, r.calling);
    if (r.called == nullptr)
        unwind(C_BADPMATCH);
    put_number_element(job.dp, IE_CALLED_NUMBER, r.called);
    put_user_data_element(job.dp, r.user_data.count, r.user_data.discriminator, r.user_data.octets);
    if (needs_shift(r))
        put_locking_shift(job.dp);
    put_code_element(job.dp, r);
    put_party_element(job.dp, &r.party);
    if (r.event_octet != 0)
        put_flag_element(job.dp, IE_EVENT_TYPE, (r.event_octet & 0xFF) | 0x80);
    // Option 0x86 is accepted only with text selector 1, whether or not a text is present.
    if (r.flag86 == FLAG86_SET && r.text_selector != 1)
        unwind(C_BADPMATCH);
    if (r.text != nullptr) {
        // Selector 1 gives item 0x81 and 9 gives 0x89. Any other selector unwinds, but only when a
        // text is given.
        const uint8_t item = rq_choose(text_items, r.text_selector);
        if (item == 0)
            unwind(C_BADPMATCH);
        put_text_item(job.dp, item, r.text);
    }
    if (r.flag86 == FLAG86_SET)
        put_flag_element(job.dp, IE_OPTION, 0x86);
    if (r.flag85 == FLAG85_SET)
        put_flag_element(job.dp, IE_OPTION, 0x85);
    if (r.flag83 == FLAG83_SET)
        put_flag_element(job.dp, IE_OPTION, 0x83);
}
