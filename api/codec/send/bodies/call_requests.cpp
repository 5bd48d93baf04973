/*
 * Writes the bodies of C_3PMC_REQ and capability 39: the numbers, the call identity and the user
 * data first, then a locking shift and the text item and 0x4b options that the record sets. The
 * checks are made as the elements are written, so the elements ahead of a refused field are
 * already in dp when the unwind happens. A sent option 0x8C also changes the primitive in the
 * job's control block.
 */
#include "codec/send/bodies/call_requests.h"

#include "codec/send/bodies/required_text.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"
#include "ubix.h"

namespace {

// 0x4b, 0x02, code, the low eight bits of v with bit 7 set.
void put_option_value(uint8_t *dp, int code, int32_t v)
{
    put_two_octet_element(dp, IE_OPTION, code, (v & 0xFF) | 0x80);
}

// 0x4b, 0x01, code.
void put_option(uint8_t *dp, int code)
{
    put_flag_element(dp, IE_OPTION, code);
}

// Option 0x88: 0 sends nothing, 1 and 2 go with their value; any other
// value unwinds C_BADPMATCH.
void put_option88(uint8_t *dp, int32_t v)
{
    // This check runs before anything is written, so a refused value adds nothing for this option.
    if (v < 0 || v > 2)
        unwind(C_BADPMATCH);
    if (v != 0)
        put_option_value(dp, 0x88, v);
}

// C_3PMC_REQ's text goes under item 0x81 (text_item 1) or 0x89 (9).
int text_item_3pmc(int32_t text_item)
{
    // Any other text_item, absent included, unwinds C_BADPMATCH.
    switch (text_item) {
    case 1: return 0x81;
    case 9: return 0x89;
    }
    unwind(C_BADPMATCH);
}

} // namespace

void encode_3pmc_req(send_job &job)
{
    const auto *r = reinterpret_cast<const c3pmc_req_record *>(job.rec);
    uint8_t *dp = job.dp;
    put_number_element(dp, IE_CALLING_NUMBER, required_text(r->calling));
    put_number_element(dp, IE_CALLED_NUMBER, required_text(r->called));
    put_user_data_element(dp, r->user_data.length, r->user_data.discriminator, r->user_data.octets);
    put_locking_shift(dp);
    // Options 0x86 and 0x87 need text_item 1 even when there is no text, and text_item 1 puts the
    // text under 0x81.
    if ((r->option86 == 6 || r->option87 == 8) && r->text_item != 1)
        unwind(C_BADPMATCH);
    if (r->text != nullptr)
        put_text_item(dp, text_item_3pmc(r->text_item), r->text);
    if (r->option81 > 0)
        put_option_value(dp, 0x81, r->option81);
    // Only the value 10 sends option 0x82, and always with the octet 0x81.
    if (r->option82 == 10)
        put_two_octet_element(dp, IE_OPTION, 0x82, 0x81);
    if (r->option87 == 8)
        put_option(dp, 0x87);
    if (r->option86 == 6)
        put_option(dp, 0x86);
    if (r->option83 == 2)
        put_option(dp, 0x83);
    // An option8c of 0 adds flag option 0x8C and sets the primitive to 28.
    if (r->option8c == 0) {
        put_option(dp, 0x8C);
        job.ctl->primitive = 28;
    }
    // A value of 0 is sent as well; only negative values leave option 0x8E out.
    if (r->option8e >= 0)
        put_option_value(dp, 0x8E, r->option8e);
    put_option88(dp, r->option88);
    if (r->flag4e == 4)
        put_flag_element(dp, IE_SINGLE_OPTION, 0x81);
}

void encode_cap39(send_job &job)
{
    const auto *r = reinterpret_cast<const cap39_record *>(job.rec);
    uint8_t *dp = job.dp;
    put_call_id_element(dp, r->call_id.octets, r->call_id.count);
    put_number_element(dp, IE_CALLED_NUMBER, required_text(r->called));
    put_user_data_element(dp, r->user_data.length, r->user_data.discriminator, r->user_data.octets);
    put_locking_shift(dp);
    // A null text or an absent text_item skips the check, and otherwise only 9 is accepted, under
    // item 0x89.
    if (r->text != nullptr && r->text_item != UBIX_ABSENT) {
        if (r->text_item != 9)
            unwind(C_BADPMATCH);
        put_text_item(dp, 0x89, r->text);
    }
    if (r->option83 == 2)
        put_option(dp, 0x83);
    if (r->option8c == 0)
        put_option(dp, 0x8C);
    put_option88(dp, r->option88);
}
