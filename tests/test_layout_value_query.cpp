// build: ilp32
// The value query records have exactly the documented layout in the 32-bit
// build: offsets and sizes, and where decoded arrays and texts start.
#include <gtest/gtest.h>

#include <cstddef>

#include "codec/receive/value_query/vq_buffers.h"
#include "codec/receive/value_query/vq_conf.h"
#include "codec/receive/value_query/vq_resp.h"
#include "ubix.h"

#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

static_assert(sizeof(void *) == 4, "32-bit build only");

// requests
AT(vq_record, item, 16);
// item sits at 16 and the record is 20 octets. Every request and confirmation record below starts
// its own members at 20.
SIZE(vq_record, 20);
AT(vq_text_req, text, 20);
SIZE(vq_text_req, 24);
AT(vq_two_texts_req, text1, 20);
AT(vq_two_texts_req, text2, 24);
SIZE(vq_two_texts_req, 28);
AT(vq_text_marker_req, text, 20);
AT(vq_text_marker_req, marker, 24);
SIZE(vq_text_marker_req, 28);
AT(vq_code_text_req, code, 20);
AT(vq_code_text_req, text, 24);
SIZE(vq_code_text_req, 28);
AT(vq_call_id_req, call_id.octets, 20);
AT(vq_call_id_req, call_id.count, 24);
// call_id ends at 28, and the size of 32 leaves 4 more octets unchecked.
SIZE(vq_call_id_req, 32);
AT(vq_item14_req, first_code, 20);
AT(vq_item14_req, second_code, 24);
AT(vq_item14_req, text, 28);
AT(vq_item14_req, wide_range, 32);
AT(vq_item14_req, number, 36);
AT(vq_item14_req, octet_value, 40);
AT(vq_item14_req, bit_count, 44);
AT(vq_item14_req, bits, 48);
SIZE(vq_item14_req, 52);

// confirmations
AT(vq_conf0_record, code4, 20);
AT(vq_conf0_record, code5, 24);
AT(vq_conf0_record, code3, 28);
SIZE(vq_conf0_record, 32);
AT(vq_flags_conf, flag20, 20);
AT(vq_flags_conf, flag40, 24);
SIZE(vq_flags_conf, 28);
AT(vq_conf3_record, item7, 20);
AT(vq_conf3_record, item6, 24);
AT(vq_conf3_record, item24, 28);
AT(vq_conf3_record, item28, 32);
AT(vq_conf3_record, item29, 36);
SIZE(vq_conf3_record, 40);
AT(vq_conf4_record, item7, 20);
AT(vq_conf4_record, item30, 24);
SIZE(vq_conf4_record, 28);
AT(vq_conf7_record, values, 20);
// values spans the 24 octets from 20 to 44. vq_conf20_record gives its values the same 24 octets,
// from 24 to 48.
SIZE(vq_conf7_record, 44);
AT(vq_party_event_entry, run, 0);
AT(vq_party_event_entry, party, 12);
AT(vq_party_event_entry, event_kind, 28);
// A 36-octet entry: run from 0 to 12, party from 12 to 28, event_kind at 28.
SIZE(vq_party_event_entry, 36);
AT(vq_conf8_record, count, 20);
AT(vq_conf8_record, entries, 24);
SIZE(vq_conf8_record, 28);
AT(vq_party_number_entry, party, 0);
AT(vq_party_number_entry, number, 16);
SIZE(vq_party_number_entry, 24);
AT(vq_conf9_record, count, 20);
AT(vq_conf9_record, entries, 24);
SIZE(vq_conf9_record, 28);
AT(vq_conf10_record, item_code, 20);
AT(vq_conf10_record, item17, 24);
AT(vq_conf10_record, second_code, 28);
AT(vq_conf10_record, value, 32);
SIZE(vq_conf10_record, 36);
AT(vq_state_conf, state, 20);
SIZE(vq_state_conf, 24);
AT(vq_conf13_record, state, 20);
AT(vq_conf13_record, number.digits, 24);
AT(vq_conf13_record, number.type, 28);
// type has only the 2 octets from 28 to 30 before plan, which ends the 32-octet record.
AT(vq_conf13_record, number.plan, 30);
SIZE(vq_conf13_record, 32);
AT(vq_conf15_record, item_code, 20);
AT(vq_conf15_record, item_text, 24);
AT(vq_conf15_record, value_text, 28);
AT(vq_conf15_record, value_wide, 32);
SIZE(vq_conf15_record, 36);
AT(vq_conf16_record, run.octets, 20);
AT(vq_conf16_record, run.count, 24);
SIZE(vq_conf16_record, 28);
AT(vq_conf17_record, number, 20);
AT(vq_conf17_record, text, 24);
// text runs 64 octets, from 24 to 88.
SIZE(vq_conf17_record, 88);
AT(vq_flagged_text_entry, flags_low, 0);
AT(vq_flagged_text_entry, flags_high, 4);
AT(vq_flagged_text_entry, text, 8);
// Twelve octets: two flag words and text, 4 octets each.
SIZE(vq_flagged_text_entry, 12);
AT(vq_conf18_record, item_code, 20);
AT(vq_conf18_record, value, 24);
AT(vq_conf18_record, second_value, 28);
AT(vq_conf18_record, item7, 32);
AT(vq_conf18_record, item24, 36);
AT(vq_conf18_record, count, 40);
AT(vq_conf18_record, entries, 44);
SIZE(vq_conf18_record, 2444);
AT(vq_conf19_record, state4, 20);
AT(vq_conf19_record, state8, 24);
AT(vq_conf19_record, state16, 28);
AT(vq_conf19_record, state32, 32);
SIZE(vq_conf19_record, 36);
AT(vq_conf20_record, code8, 20);
AT(vq_conf20_record, values, 24);
SIZE(vq_conf20_record, 48);
AT(vq_item22_entry, text1, 0);
AT(vq_item22_entry, item38, 4);
AT(vq_item22_entry, text2, 8);
AT(vq_item22_entry, text3, 12);
AT(vq_item22_entry, text4, 16);
AT(vq_item22_entry, item31, 20);
AT(vq_item22_entry, item33, 24);
AT(vq_item22_entry, item32, 28);
AT(vq_item22_entry, item34, 32);
AT(vq_item22_entry, item35, 36);
AT(vq_item22_entry, item36, 40);
// Eleven members at 4-octet steps fill 44 octets with no padding.
SIZE(vq_item22_entry, 44);
AT(vq_conf22_record, item30, 20);
AT(vq_conf22_record, count, 24);
AT(vq_conf22_record, entries, 28);
SIZE(vq_conf22_record, 32);
AT(vq_conf23_record, run.octets, 20);
AT(vq_conf23_record, run.count, 24);
AT(vq_conf23_record, selection, 32);
AT(vq_conf23_record, item3_text, 36);
AT(vq_conf23_record, item19_text, 40);
AT(vq_conf23_record, item56, 44);
AT(vq_conf23_record, item59, 48);
SIZE(vq_conf23_record, 52);

// responses
AT(vq_value_list, item, 16);
AT(vq_value_list, count, 20);
AT(vq_value_list, item_row, 24);
AT(vq_value_list, codes, 28);
AT(vq_value_list, values, 32);
AT(vq_value_list, texts, 36);
// codes, values and texts are pointers at 28, 32 and 36, since the test below finds codes pointing
// to 40 rather than sitting at 28. They point into the decoded buffer.
SIZE(vq_value_list, 40);
AT(vq_item_entry, item3_text, 0);
AT(vq_item_entry, item19_text, 4);
AT(vq_item_entry, item46_bit0, 8);
AT(vq_item_entry, item46_rest, 12);
AT(vq_item_entry, item47, 16);
SIZE(vq_item_entry, 20);
AT(vq_item_list, count, 20);
AT(vq_item_list, entries, 24);
AT(vq_item_list, first_text, 28);
SIZE(vq_item_list, 32);
AT(vq_call_id_entry, run.octets, 0);
AT(vq_call_id_entry, run.count, 4);
AT(vq_call_id_entry, reserved, 8);
// run takes 8 octets, and reserved closes the 12-octet entry.
SIZE(vq_call_id_entry, 12);
AT(vq_call_id_list, entries, 20);
AT(vq_call_id_list, count, 24);
SIZE(vq_call_id_list, 28);

namespace {

// Decodes d as the confirmation for the given item through rcv_vq_conf, without a cluster. len
// goes on to vq_decode unchanged.
vq_decoded conf(int32_t item, const bytes &d, unsigned len)
{
    return vq_decode(rcv_vq_conf, nullptr, C_VQ_CONF, C_POS_ACK, item, d, len);
}
// Decodes d as a response through rcv_vq_resp, with a zeroed cluster and a length of 4000.
vq_decoded resp(const bytes &d)
{
    cluster c{};
    return vq_decode(rcv_vq_resp, &c, C_VQ_RESP, C_REQUEST, 0, d, 4000);
}
// The offset of p in the decoded buffer.
long at(const vq_decoded &r, const void *p)
{
    // Meaningful only when p lies inside r.mem. The address difference is the offset, for example
    // 40 for codes placed right after a 40-octet vq_value_list.
    return static_cast<const uint8_t *>(p) - r.mem.data();
}

} // namespace

TEST(LayoutValueQuery, ArraysAndTextsStartWhereTheRecordFormatPutsThem)
{
    // One value decodes into a 40-octet vq_value_list. codes follows at 40, values at 48, texts at
    // 80 and the first value's text at 112, so codes takes 8 octets and values and texts 32 each.
    const vq_decoded list = resp(vq_data({shift(), value52(1, ended("a"))}));
    // Stops before as<> reads a record that was never decoded.
    ASSERT_GT(list.n, 0);
    EXPECT_EQ(at(list, list.as<vq_value_list>().codes), 40);
    EXPECT_EQ(at(list, list.as<vq_value_list>().values), 48);
    EXPECT_EQ(at(list, list.as<vq_value_list>().texts), 80);
    EXPECT_EQ(at(list, list.as<vq_value_list>().values[0].text), 112);

    // From here on, each checked pointer lands exactly at the size of its record: 32, 28, 28, 36
    // and 2444.
    const vq_decoded items = resp(vq_data({shift(), text_item(3, "a")}));
    EXPECT_EQ(at(items, items.as<vq_item_list>().entries), 32);
    const vq_decoded ids = resp(vq_data({element(0x10, {1, 2})}));
    EXPECT_EQ(at(ids, ids.as<vq_call_id_list>().entries), 28);

    const vq_decoded c8 = conf(8, vq_data({element(0x10, {1}), element(0x44, {0x81}), element(0x47, {0x81})}), 100);
    EXPECT_EQ(at(c8, c8.as<vq_conf8_record>().entries), 28);
    const vq_decoded c10 = conf(10, vq_data({text_item(19, "t")}), 2084);
    EXPECT_EQ(at(c10, c10.as<vq_conf10_record>().value.text), 36);
    const vq_decoded c18 = conf(18, vq_data({code_int(0, 0), item(6, 1), text_item(3, "t"), item(7, 2)}), 4492);
    EXPECT_EQ(at(c18, c18.as<vq_conf18_record>().second_value.text), 2444);
}
