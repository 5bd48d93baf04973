// build: ilp32
// The value query records have exactly the documented layout in the 32-bit
// build: offsets, sizes and the heap starts that follow from them.
#include <gtest/gtest.h>

#include <cstddef>

#include "ubix.h"

#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

static_assert(sizeof(void *) == 4, "32-bit build only");

// requests
AT(vq_record, item, 16);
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
SIZE(vq_conf7_record, 44);
AT(vq_party_event_entry, run, 0);
AT(vq_party_event_entry, party, 12);
AT(vq_party_event_entry, event_kind, 28);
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
SIZE(vq_conf17_record, 88);
AT(vq_flagged_text_entry, flags_low, 0);
AT(vq_flagged_text_entry, flags_high, 4);
AT(vq_flagged_text_entry, text, 8);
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
SIZE(vq_call_id_entry, 12);
AT(vq_call_id_list, entries, 20);
AT(vq_call_id_list, count, 24);
SIZE(vq_call_id_list, 28);

TEST(LayoutValueQuery, RecordsMatchTheDocumentedOffsets)
{
    // The assertions above are checked when this file compiles; the value
    // list's arrays in the heap follow from them.
    EXPECT_EQ(sizeof(ie_value) * UBIX_VQ_VALUES, 32u);
    EXPECT_EQ(sizeof(uint16_t *) * UBIX_VQ_VALUES, 32u);
}
