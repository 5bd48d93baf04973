// build: ilp32
// The request records that ubix_send encodes itself have exactly the
// documented layout in the 32-bit build.
#include <gtest/gtest.h>

#include <cstddef>

#include "ubix.h"

// A wrong offset or size stops compilation, and the message names the member or the type.
#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

// All numbers below hold only with 4-octet pointers.
static_assert(sizeof(void *) == 4, "32-bit build only");

// req_call_id, req_user_data and party_sub are embedded in the records below, where each offset is
// shifted by the block's start. For example, a call_id at 16 puts its count at 20.
AT(req_call_id, octets, 0);
AT(req_call_id, count, 4);
SIZE(req_call_id, 8);
// A req_user_data is three 4-octet slots: count, discriminator and octets.
AT(req_user_data, count, 0);
AT(req_user_data, discriminator, 4);
AT(req_user_data, octets, 8);
SIZE(req_user_data, 12);
AT(party_sub, octets, 0);
AT(party_sub, count, 4);
AT(party_sub, value, 8);
SIZE(party_sub, 12);

AT(call_id_request_record, call_id.octets, 16);
AT(call_id_request_record, call_id.count, 20);
SIZE(call_id_request_record, 24);
// cap59_record shares call_id_request_record's call_id at 16 but is 4 octets longer, 28 against
// 24, and nothing from 24 to 28 is checked.
AT(cap59_record, call_id.octets, 16);
AT(cap59_record, call_id.count, 20);
SIZE(cap59_record, 28);

AT(c3pm_record, party, 16);
// call_id spans 32 to 40. The 4 octets from 40 to 44 and from 52 to 56 hold no checked member.
AT(c3pm_record, call_id.octets, 32);
AT(c3pm_record, call_id.count, 36);
AT(c3pm_record, call_id2.octets, 44);
AT(c3pm_record, call_id2.count, 48);
AT(c3pm_record, selector, 56);
SIZE(c3pm_record, 60);

AT(c3pr_record, party, 16);
AT(c3pr_record, call_id.octets, 32);
AT(c3pr_record, call_id.count, 36);
SIZE(c3pr_record, 40);

AT(c3psd_record, party, 16);
AT(c3psd_record, call_id.octets, 32);
AT(c3psd_record, call_id.count, 36);
// user_data runs from 44 to 56, the 12 octets of a req_user_data, so code sits right behind it.
AT(c3psd_record, user_data.count, 44);
AT(c3psd_record, user_data.discriminator, 48);
AT(c3psd_record, user_data.octets, 52);
AT(c3psd_record, code, 56);
SIZE(c3psd_record, 60);

AT(en_req_record, selector, 16);
AT(en_req_record, text, 20);
SIZE(en_req_record, 24);

AT(rt_sel_record, calling, 16);
AT(rt_sel_record, called, 20);
AT(rt_sel_record, user_data.count, 24);
AT(rt_sel_record, user_data.discriminator, 28);
AT(rt_sel_record, user_data.octets, 32);
AT(rt_sel_record, text_selector, 36);
AT(rt_sel_record, text, 40);
AT(rt_sel_record, flag83, 44);
AT(rt_sel_record, flag86, 48);
// Unchecked gaps of 4 octets lie at 52 and at 60, before code_kind and before code_value.
AT(rt_sel_record, code_kind, 56);
AT(rt_sel_record, code_value, 64);
AT(rt_sel_record, code, 68);
// party.value at 80 is 8 past party.octets at 72, as value sits at 8 in party_sub. The block ends
// at 84 and event_octet follows at 88.
AT(rt_sel_record, party.octets, 72);
AT(rt_sel_record, party.value, 80);
AT(rt_sel_record, event_octet, 88);
AT(rt_sel_record, flag85, 92);
SIZE(rt_sel_record, 96);

AT(sv_req131_record, item, 16);
AT(sv_req131_record, value, 20);
AT(sv_req131_record, number, 24);
SIZE(sv_req131_record, 28);
AT(sv_req31_record, item, 16);
AT(sv_req31_record, call_id.octets, 20);
AT(sv_req31_record, call_id.count, 24);
AT(sv_req31_record, kind, 32);
AT(sv_req31_record, amount, 36);
SIZE(sv_req31_record, 40);
AT(sv_req39_record, item, 16);
AT(sv_req39_record, text, 20);
AT(sv_req39_record, selector, 24);
SIZE(sv_req39_record, 28);
AT(sv_req40_record, item, 16);
AT(sv_req40_record, other_sao_id, 20);
AT(sv_req40_record, value, 24);
SIZE(sv_req40_record, 28);

AT(cap36_record, selector, 16);
AT(cap36_record, text, 20);
SIZE(cap36_record, 24);

AT(cap47_record, call_id.octets, 16);
AT(cap47_record, call_id.count, 20);
AT(cap47_record, value, 28);
SIZE(cap47_record, 32);

AT(cap49_record, party, 16);
// party2 at 32 with a size of 44 leaves 12 octets, as many as a party_sub takes.
AT(cap49_record, party2, 32);
SIZE(cap49_record, 44);

AT(cap53_record, call_id.octets, 16);
AT(cap53_record, call_id.count, 20);
AT(cap53_record, party, 28);
// party takes the 112 octets from 28 to 140.
AT(cap53_record, text, 140);
AT(cap53_record, value8a, 144);
AT(cap53_record, value8b, 148);
SIZE(cap53_record, 152);

AT(cap55_record, call_id.octets, 16);
AT(cap55_record, call_id.count, 20);
AT(cap55_record, number, 28);
// number_octet lies 6 octets past number. party runs from 36 to the end at 48, 12 octets.
AT(cap55_record, number_octet, 34);
AT(cap55_record, party, 36);
SIZE(cap55_record, 48);

AT(cap57_record, number, 16);
AT(cap57_record, call_id.octets, 20);
AT(cap57_record, call_id.count, 24);
AT(cap57_record, value82, 32);
AT(cap57_record, value84, 36);
SIZE(cap57_record, 40);

AT(cap61_record, call_id.octets, 16);
AT(cap61_record, call_id.count, 20);
AT(cap61_record, party, 28);
AT(cap61_record, selector, 44);
AT(cap61_record, text, 48);
SIZE(cap61_record, 52);

AT(cap71_record, call_id.octets, 16);
AT(cap71_record, call_id.count, 20);
AT(cap71_record, number, 28);
AT(cap71_record, text, 32);
AT(cap71_record, value, 36);
AT(cap71_record, user_data.count, 40);
AT(cap71_record, user_data.discriminator, 44);
AT(cap71_record, user_data.octets, 48);
// Two 12-octet groups end the record: user_data from 40 to 52 and counted from 52 to 64.
AT(cap71_record, counted.count, 52);
AT(cap71_record, counted.discriminator, 56);
AT(cap71_record, counted.octets, 60);
SIZE(cap71_record, 64);

AT(cap72_send_record, call_id.octets, 16);
AT(cap72_send_record, call_id.count, 20);
AT(cap72_send_record, cause, 28);
AT(cap72_send_record, value, 32);
AT(cap72_send_record, user_data.count, 36);
AT(cap72_send_record, user_data.discriminator, 40);
AT(cap72_send_record, user_data.octets, 44);
AT(cap72_send_record, counted.count, 48);
AT(cap72_send_record, counted.discriminator, 52);
AT(cap72_send_record, counted.octets, 56);
SIZE(cap72_send_record, 60);

AT(cap73_send_record, text, 16);
AT(cap73_send_record, value, 20);
SIZE(cap73_send_record, 24);

AT(cap75_record, count, 16);
AT(cap75_record, texts, 20);
// texts runs from 20 to the end, 128 octets.
SIZE(cap75_record, 148);

AT(cap79_record, call_id.octets, 16);
AT(cap79_record, call_id.count, 20);
AT(cap79_record, text81, 28);
AT(cap79_record, text93, 32);
AT(cap79_record, value, 36);
SIZE(cap79_record, 40);

AT(cap82_record, call_id.octets, 16);
AT(cap82_record, call_id.count, 20);
AT(cap82_record, valuea9, 28);
AT(cap82_record, selector, 32);
AT(cap82_record, choice, 36);
AT(cap82_record, valueb8, 40);
// valueb8 holds the 12 octets from 40 to 52.
AT(cap82_record, valueab, 52);
AT(cap82_record, user_data.count, 56);
AT(cap82_record, user_data.discriminator, 60);
AT(cap82_record, user_data.octets, 64);
AT(cap82_record, counted.count, 68);
AT(cap82_record, counted.discriminator, 72);
AT(cap82_record, counted.octets, 76);
SIZE(cap82_record, 80);

TEST(LayoutRequests, RequestRecordsMatchTheInterface)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
