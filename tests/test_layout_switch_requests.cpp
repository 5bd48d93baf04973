// build: ilp32
// The records of the switch's requests and of the acknowledgements with
// contents have exactly the documented layout in the 32-bit build; the
// heap of each starts where the record format puts it.
#include <gtest/gtest.h>

#include <cstddef>

#include "ubix.h"

#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

static_assert(sizeof(void *) == 4, "32-bit build only");

// 24 octets: 16 for party and 8 for number. vq_party_number_entry has the same offsets and size.
AT(party_number_entry, party, 0);
AT(party_number_entry, number, 16);
SIZE(party_number_entry, 24);

// Same offsets as vq_party_event_entry: party at 12, event_kind at 28, 36 octets in all.
AT(cap37_entry, call_id, 0);
AT(cap37_entry, party, 12);
AT(cap37_entry, event_kind, 28);
SIZE(cap37_entry, 36);

AT(cause_entry, cause, 0);
AT(cause_entry, item1_text, 4);
SIZE(cause_entry, 8);

AT(rt_req_record, number6c, 16);
AT(rt_req_record, number70, 24);
AT(rt_req_record, data7e, 32);
AT(rt_req_record, prefixed, 44);
AT(rt_req_record, item12_text, 64);
AT(rt_req_record, display, 68);
// display starts at 68 and its text member lies 20 octets in, at 88. call_id follows at 92.
AT(rt_req_record, display.text, 88);
AT(rt_req_record, call_id, 92);
AT(rt_req_record, reserved1, 100);
AT(rt_req_record, texts, 104);
AT(rt_req_record, reserved2, 124);
// run01 and run7c each take 8 octets, 128 to 136 and 144 to 152.
AT(rt_req_record, run01, 128);
AT(rt_req_record, reserved3, 136);
AT(rt_req_record, display_wide, 140);
AT(rt_req_record, run7c, 144);
AT(rt_req_record, octet48, 152);
AT(rt_req_record, number74, 156);
SIZE(rt_req_record, 164);

AT(cap70_record, body.call_id, 16);
AT(cap70_record, body.reserved1, 24);
AT(cap70_record, body.number6c, 28);
AT(cap70_record, body.number70, 36);
AT(cap70_record, body.data7e, 44);
AT(cap70_record, body.data57, 56);
AT(cap70_record, body.prefixed, 68);
AT(cap70_record, body.texts, 88);
AT(cap70_record, body.reserved2, 108);
AT(cap70_record, body.item12_text, 112);
AT(cap70_record, body.count, 116);
// entries sits right after the 4-octet count, and run7c fills the last 8 octets, 124 to 132.
AT(cap70_record, body.entries, 120);
AT(cap70_record, body.run7c, 124);
SIZE(cap70_record, 132);

AT(cap81_record, body.call_id, 16);
AT(cap81_record, body.reserved, 24);
AT(cap81_record, body.item12_text, 28);
AT(cap81_record, body.item41, 32);
AT(cap81_record, body.item49, 36);
AT(cap81_record, body.item53, 40);
AT(cap81_record, body.item50, 44);
AT(cap81_record, body.item51, 48);
AT(cap81_record, body.item52, 52);
AT(cap81_record, body.choice, 56);
// body.choice at 56 can reach 20 octets before data7e. data7e and data57 take 12 octets each, the
// same spacing as in cap70_record.
AT(cap81_record, data7e, 76);
AT(cap81_record, data57, 88);
AT(cap81_record, run7c, 100);
SIZE(cap81_record, 108);

AT(c3ptc_conf_record, count, 16);
AT(c3ptc_conf_record, entries, 20);
// count, then entries, then an 8-octet run7c. cap60_conf_record has the same first two members but
// ends in reserved.
AT(c3ptc_conf_record, run7c, 24);
SIZE(c3ptc_conf_record, 32);

AT(cap60_conf_record, count, 16);
AT(cap60_conf_record, entries, 20);
AT(cap60_conf_record, reserved, 24);
SIZE(cap60_conf_record, 32);

AT(cap58_conf_record, call_id, 16);
AT(cap58_conf_record, reserved, 24);
AT(cap58_conf_record, count, 28);
AT(cap58_conf_record, entries, 32);
// cap58_conf_record and c3pm_conf_record share every checked offset and the size of 44.
AT(cap58_conf_record, run7c, 36);
SIZE(cap58_conf_record, 44);

AT(c3pm_conf_record, call_id, 16);
AT(c3pm_conf_record, reserved, 24);
AT(c3pm_conf_record, count, 28);
AT(c3pm_conf_record, entries, 32);
AT(c3pm_conf_record, run7c, 36);
SIZE(c3pm_conf_record, 44);

AT(c3pmc_conf_record, call_id, 16);
AT(c3pmc_conf_record, reserved1, 24);
AT(c3pmc_conf_record, party, 28);
AT(c3pmc_conf_record, reserved2, 40);
AT(c3pmc_conf_record, number, 44);
AT(c3pmc_conf_record, run7c, 52);
// party takes 12 octets, 28 to 40, and number takes 8, 44 to 52.
SIZE(c3pmc_conf_record, 60);

AT(cap40_conf_record, call_id, 16);
AT(cap40_conf_record, reserved1, 24);
AT(cap40_conf_record, party, 28);
AT(cap40_conf_record, reserved2, 40);
AT(cap40_conf_record, run7c, 44);
SIZE(cap40_conf_record, 52);

AT(c3pce_record, cause, 16);
AT(c3pce_record, call_id, 20);
AT(c3pce_record, reserved, 28);
SIZE(c3pce_record, 32);

AT(rf_conf_record, value, 16);
SIZE(rf_conf_record, 20);

AT(cap72_record, call_id, 16);
AT(cap72_record, reserved1, 24);
AT(cap72_record, cause, 28);
AT(cap72_record, reserved2, 32);
// reserved2 spans 28 octets, 32 to 60. area runs from 60 to the end, 2048 octets.
AT(cap72_record, area, 60);
SIZE(cap72_record, 2108);

AT(cap73_record, item19_text, 16);
AT(cap73_record, reserved, 20);
// cap73_record, cause_list_record and cap85_conf_record all measure 2072 octets, leaving 2048 from
// offset 24 onward.
AT(cap73_record, area, 24);
SIZE(cap73_record, 2072);

AT(cause_list_record, count, 16);
AT(cause_list_record, entries, 20);
AT(cause_list_record, area, 24);
SIZE(cause_list_record, 2072);

AT(cap85_conf_record, status, 16);
AT(cap85_conf_record, item48, 20);
AT(cap85_conf_record, reserved, 24);
SIZE(cap85_conf_record, 2072);

TEST(LayoutSwitchRequests, RecordsMatchTheInterface)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
