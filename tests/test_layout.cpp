// build: ilp32
// Every record of the public interface has exactly the documented layout
// in the 32-bit build.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/records.h"
#include "ubix.h"

// Fails the build, not a test run, when a field sits at another offset; the message names the
// record and field, as "cap_record.capability", so the compile error points at the field that
// moved.
#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
// Pins a record's total size, which also catches padding or trailing fields added after the last
// offset checked.
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

// The offsets below hold for the 32-bit build, so any other build stops here instead of failing on
// dozens of offsets at once.
static_assert(sizeof(void *) == 4, "32-bit build only");

// Four 4-octet fields back to back: 0, 4, 8 and 12 add up to the asserted 16 octets with no
// padding between them.
AT(cap_record, capability, 0);
AT(cap_record, primitive_type, 4);
AT(cap_record, sao_id, 8);
AT(cap_record, reserved, 12);
SIZE(cap_record, 16);
// heartbeat_record is pinned by its size alone, the same 16 octets as cap_record.
SIZE(heartbeat_record, 16);

// cause is the first field after the 16 leading octets, so the record is 16 + 4 = 20 octets.
AT(nak_record, cause, 16);
SIZE(nak_record, 20);

// abort_origin and cause follow the same 16 leading octets, 4 octets each, ending at 24.
AT(abort_record, abort_origin, 16);
AT(abort_record, cause, 20);
SIZE(abort_record, 24);

// These records keep the same 16-octet lead; those with two asserted fields end at 24,
// no_value_record with one ends at 20.
AT(vq_nak_record, item, 16);
AT(vq_nak_record, cause, 20);
SIZE(vq_nak_record, 24);
AT(no_value_record, value, 16);
SIZE(no_value_record, 20);
AT(cap85_nak_record, status, 16);
AT(cap85_nak_record, cause, 20);
SIZE(cap85_nak_record, 24);
AT(cap37_conf_record, count, 16);
AT(cap37_conf_record, entries, 20);
SIZE(cap37_conf_record, 24);

// Three 4-octet fields make 12 octets; widening any of them breaks the size assertion.
AT(party_sub, octets, 0);
AT(party_sub, count, 4);
AT(party_sub, value, 8);
SIZE(party_sub, 12);

// node starts at 4 and the entry ends at 20, so node has 16 octets.
AT(server_state_entry, server, 0);
AT(server_state_entry, node, 4);
SIZE(server_state_entry, 20);
AT(server_state_list, count, 0);
AT(server_state_list, entries, 4);
SIZE(server_state_list, 8);

// Decoded information elements.
SIZE(ie_value, 4);
// Like ie_value, held to one 4-octet size with no offsets asserted.
SIZE(ie_word, 4);
AT(ie_octet_run, octets, 0);
AT(ie_octet_run, count, 4);
SIZE(ie_octet_run, 8);
// Five 4-octet fields at steps of 4; text at 16 closes the record at 20.
AT(ie_prefixed_text, length, 0);
AT(ie_prefixed_text, code, 4);
AT(ie_prefixed_text, indicator, 8);
AT(ie_prefixed_text, subfield, 12);
AT(ie_prefixed_text, text, 16);
SIZE(ie_prefixed_text, 20);
// Only the three offsets of ie_inline_octets are asserted; its size is not pinned here, so
// anything after octets goes unchecked.
AT(ie_inline_octets, code, 0);
AT(ie_inline_octets, length, 4);
AT(ie_inline_octets, octets, 8);
AT(ie_two_texts, text1, 0);
AT(ie_two_texts, text2, 4);
AT(ie_two_texts, count1, 8);
AT(ie_two_texts, count2, 12);
AT(ie_two_texts, value, 16);
SIZE(ie_two_texts, 20);
AT(ie_flagged_values, flag20, 0);
AT(ie_flagged_values, flag40, 4);
AT(ie_flagged_values, flag10, 8);
AT(ie_flagged_values, flag08, 12);
SIZE(ie_flagged_values, 16);
// type at 4 and plan at 6 leave each at most 2 octets inside the 8-octet total.
AT(ie_number, digits, 0);
AT(ie_number, type, 4);
AT(ie_number, plan, 6);
SIZE(ie_number, 8);
AT(ie_counted_run, octets, 0);
AT(ie_counted_run, code, 4);
AT(ie_counted_run, count, 8);
AT(ie_counted_run, value, 12);
SIZE(ie_counted_run, 16);
AT(ie_code_value, code, 0);
AT(ie_code_value, value, 4);
SIZE(ie_code_value, 8);
// ie_six_values and ie_party are held to size only: 24 octets and 12 octets.
SIZE(ie_six_values, 24);
SIZE(ie_party, 12);
AT(ie_item, code, 0);
AT(ie_item, length, 4);
AT(ie_item, value, 8);
SIZE(ie_item, 12);
AT(ie_user_data, length, 0);
AT(ie_user_data, discriminator, 4);
AT(ie_user_data, octets, 8);
SIZE(ie_user_data, 12);
// Six 4-octet fields with text last at 20, giving 24; the event type 17 check of its display text
// depends on text staying at 20.
AT(ie_display, mode, 0);
AT(ie_display, attribute, 4);
AT(ie_display, param1, 8);
AT(ie_display, param2, 12);
AT(ie_display, param3, 16);
AT(ie_display, text, 20);
SIZE(ie_display, 24);

// Event reports.
AT(event_report, event_kind, 16);
// Every en_ record below has an asserted field at 20, just past these 20 octets.
SIZE(event_report, 20);
// call_id at 20 and the next field at 32 give call_id 12 octets; in every record below the next
// asserted field lies 12 octets past call_id.
AT(en_special_record, call_id, 20);
AT(en_special_record, cause, 32);
SIZE(en_special_record, 36);
// The offsets trace a 148-octet record: number0c has 8 octets (36 to 44), party 16 (44 to 60),
// texts 24 (92 to 116).
AT(en_type1_record, call_id, 20);
AT(en_type1_record, cause, 32);
AT(en_type1_record, number0c, 36);
AT(en_type1_record, party, 44);
AT(en_type1_record, number6c, 60);
AT(en_type1_record, number70, 68);
AT(en_type1_record, data7e, 76);
AT(en_type1_record, item1_text, 88);
AT(en_type1_record, texts, 92);
AT(en_type1_record, run01, 116);
AT(en_type1_record, run7c, 128);
AT(en_type1_record, number74, 136);
AT(en_type1_record, item39, 144);
SIZE(en_type1_record, 148);
AT(en_type2_record, call_id, 20);
AT(en_type2_record, party, 32);
AT(en_type2_record, fields1e, 48);
SIZE(en_type2_record, 56);
AT(en_type4_record, call_id, 20);
AT(en_type4_record, cause, 32);
AT(en_type4_record, number0c, 36);
AT(en_type4_record, data7e, 44);
AT(en_type4_record, party, 56);
SIZE(en_type4_record, 72);
AT(en_type6_record, call_id, 20);
AT(en_type6_record, number0c, 32);
AT(en_type6_record, party, 40);
AT(en_type6_record, cause, 56);
SIZE(en_type6_record, 60);
AT(en_type7_record, call_id, 20);
AT(en_type7_record, number70, 32);
AT(en_type7_record, code_value, 40);
AT(en_type7_record, item_value, 44);
AT(en_type7_record, number74, 48);
SIZE(en_type7_record, 56);
AT(en_type8_record, call_id, 20);
AT(en_type8_record, party, 32);
AT(en_type8_record, number0c, 48);
AT(en_type8_record, number6c, 56);
AT(en_type8_record, number70, 64);
AT(en_type8_record, cause, 72);
SIZE(en_type8_record, 76);
// Type 11 places cause and the three numbers before call_id, which moves to 48, with party 12
// octets later at 60.
AT(en_type11_record, cause, 20);
AT(en_type11_record, number0c, 24);
AT(en_type11_record, number6c, 32);
AT(en_type11_record, number70, 40);
AT(en_type11_record, call_id, 48);
AT(en_type11_record, party, 60);
AT(en_type11_record, texts, 76);
AT(en_type11_record, run01, 100);
AT(en_type11_record, run7c, 112);
AT(en_type11_record, number74, 120);
AT(en_type11_record, item39, 128);
SIZE(en_type11_record, 132);
AT(en_type12_record, call_id, 20);
AT(en_type12_record, number0c, 32);
AT(en_type12_record, number6c, 40);
AT(en_type12_record, number70, 48);
AT(en_type12_record, cause, 56);
SIZE(en_type12_record, 60);
AT(en_type15_record, item3_text, 20);
AT(en_type15_record, item19_text, 28);
AT(en_type15_record, item24, 32);
SIZE(en_type15_record, 36);
AT(en_type18_record, call_id, 20);
AT(en_type18_record, texts, 32);
AT(en_type18_record, party, 56);
AT(en_type18_record, number70, 72);
SIZE(en_type18_record, 80);
AT(en_type22_record, call_id, 20);
AT(en_type22_record, cause, 32);
AT(en_type22_record, party, 36);
AT(en_type22_record, number0c, 52);
AT(en_type22_record, number70, 60);
SIZE(en_type22_record, 68);
AT(en_type23_record, call_id, 20);
AT(en_type23_record, party, 32);
AT(en_type23_record, run7c, 48);
AT(en_type23_record, cause, 56);
SIZE(en_type23_record, 60);
AT(en_type24_record, call_id, 20);
AT(en_type24_record, number0c, 32);
AT(en_type24_record, party, 40);
SIZE(en_type24_record, 56);
AT(en_type25_record, call_id, 20);
AT(en_type25_record, number6c, 32);
AT(en_type25_record, number74, 40);
AT(en_type25_record, number76, 48);
AT(en_type25_record, cause, 56);
AT(en_type25_record, party, 60);
SIZE(en_type25_record, 76);
AT(en_type28_record, call_id, 20);
AT(en_type28_record, prefixed, 32);
SIZE(en_type28_record, 52);
// As in type 11, cause and number0c come first here, pushing call_id to 32.
AT(en_type29_record, cause, 20);
AT(en_type29_record, number0c, 24);
AT(en_type29_record, call_id, 32);
AT(en_type29_record, number6c, 44);
AT(en_type29_record, number70, 52);
AT(en_type29_record, data7e, 60);
AT(en_type29_record, party, 72);
AT(en_type29_record, item39, 88);
SIZE(en_type29_record, 92);
AT(en_type32_record, item7, 20);
AT(en_type32_record, item6, 24);
AT(en_type32_record, item19_text, 28);
AT(en_type32_record, item24, 32);
AT(en_type32_record, item28, 36);
AT(en_type32_record, item29, 40);
SIZE(en_type32_record, 44);
AT(en_type33_record, call_id, 20);
AT(en_type33_record, party, 32);
AT(en_type33_record, number70, 48);
SIZE(en_type33_record, 56);
// octet48 fills the 4 octets from 20 to 24, the only asserted field of this record.
AT(en_type34_record, octet48, 20);
SIZE(en_type34_record, 24);
AT(en_type35_record, call_id, 20);
AT(en_type35_record, number70, 32);
AT(en_type35_record, texts, 40);
SIZE(en_type35_record, 64);
AT(en_type37_record, call_id, 20);
AT(en_type37_record, number70, 32);
SIZE(en_type37_record, 40);
AT(en_type38_record, number0c_digits, 20);
AT(en_type38_record, cause, 24);
AT(en_type38_record, number6c, 32);
AT(en_type38_record, number70, 40);
AT(en_type38_record, call_id, 48);
AT(en_type38_record, party, 60);
AT(en_type38_record, texts, 76);
AT(en_type38_record, run01, 100);
AT(en_type38_record, run7c, 112);
SIZE(en_type38_record, 120);
// Twelve 4-octet fields in steps of 4, from item30 at 20 to item36 at 64, make up the 68 octets.
AT(en_type41_record, item30, 20);
AT(en_type41_record, code1_text, 24);
AT(en_type41_record, item38, 28);
AT(en_type41_record, code2_text, 32);
AT(en_type41_record, code3_text, 36);
AT(en_type41_record, code4_text, 40);
AT(en_type41_record, item31, 44);
AT(en_type41_record, item33, 48);
AT(en_type41_record, item32, 52);
AT(en_type41_record, item34, 56);
AT(en_type41_record, item35, 60);
AT(en_type41_record, item36, 64);
SIZE(en_type41_record, 68);
AT(en_type42_record, item30, 20);
AT(en_type42_record, code1_text, 24);
AT(en_type42_record, item38, 28);
AT(en_type42_record, code2_text, 32);
AT(en_type42_record, item32, 36);
AT(en_type42_record, item35, 40);
AT(en_type42_record, item36, 44);
AT(en_type42_record, item37, 48);
SIZE(en_type42_record, 52);
AT(en_type81_record, cause, 20);
AT(en_type81_record, item1_text, 24);
SIZE(en_type81_record, 28);
AT(en_type82_record, item1_text, 20);
AT(en_type82_record, item48, 24);
SIZE(en_type82_record, 28);

// Structured event reports.
AT(number_entry, counted, 0);
// party begins at 20, so counted spans 20 octets; texts at 44 runs to the 68-octet end.
AT(number_entry, party, 20);
AT(number_entry, number, 36);
AT(number_entry, texts, 44);
SIZE(number_entry, 68);
AT(code_entry, item1_text, 0);
AT(code_entry, item40, 4);
AT(code_entry, item42, 8);
AT(code_entry, item41, 12);
AT(code_entry, item57, 16);
AT(code_entry, item58, 20);
AT(code_entry, code3, 24);
AT(code_entry, code9, 28);
AT(code_entry, code10, 32);
AT(code_entry, code11, 36);
AT(code_entry, code12, 40);
AT(code_entry, code13, 44);
AT(code_entry, code14, 48);
SIZE(code_entry, 52);
AT(item_choice, tag, 0);
// Both union alternatives start at 4, right after tag; by_item1's last field at 16 sets the
// 20-octet size.
AT(item_choice, u.by_item1.item1_text, 4);
AT(item_choice, u.by_item1.item40, 8);
AT(item_choice, u.by_item1.item46_bit0, 12);
AT(item_choice, u.by_item1.item46_rest, 16);
AT(item_choice, u.by_items55_56.item55, 4);
AT(item_choice, u.by_items55_56.item56, 8);
AT(item_choice, u.by_items55_56.item54, 12);
SIZE(item_choice, 20);

// A field of a nested body, by its offset in the record.
#define AT_B(type, member, field, off) \
    static_assert(offsetof(type, member) + offsetof(decltype(type::member), field) == (off), #type "." #field)

// Event type 14.
AT(en_type14_record, event_kind, 16);
// event_kind is asserted at 16 as well, and the item fields follow in 4-octet steps, six of them
// from 20 to the 44-octet end.
AT(en_type14_record, item3_text, 20);
AT(en_type14_record, item19_text, 24);
AT(en_type14_record, item6, 28);
AT(en_type14_record, item46_bit0, 32);
AT(en_type14_record, item46_rest, 36);
AT(en_type14_record, item47, 40);
SIZE(en_type14_record, 44);

// Event type 17.
AT(en_type17_record, call_id, 20);
AT(en_type17_record, number6c, 32);
AT(en_type17_record, number70, 40);
AT(en_type17_record, data7e, 48);
AT(en_type17_record, texts, 60);
AT(en_type17_record, run01, 84);
AT(en_type17_record, item, 96);
AT(en_type17_record, prefixed, 108);
AT(en_type17_record, display, 128);
// Derived: display at 128 plus ie_display's text offset of 20 gives 148; octet48 at 152 sits right
// after the 24-octet display.
static_assert(offsetof(en_type17_record, display) + offsetof(ie_display, text) == 148, "display text");
AT(en_type17_record, octet48, 152);
AT(en_type17_record, display_wide, 156);
AT(en_type17_record, run7c, 160);
AT(en_type17_record, number74, 168);
AT(en_type17_record, last_item, 176);
SIZE(en_type17_record, 180);

// Event types 19 and 21.
AT(en_numbers_record, call_id, 20);
// call_id2 repeats call_id's 12-octet spacing, and count, entries and run7c follow at 60, 64 and
// 68.
AT(en_numbers_record, call_id2, 32);
AT(en_numbers_record, number6c, 44);
AT(en_numbers_record, number70, 52);
AT(en_numbers_record, count, 60);
AT(en_numbers_record, entries, 64);
AT(en_numbers_record, run7c, 68);
SIZE(en_numbers_record, 76);

// Event type 30.
AT(en_type30_record, call_id, 20);
// number6c_digits and number70_digits take 4 octets each, between party's end at 48 and texts at
// 56.
AT(en_type30_record, party, 32);
AT(en_type30_record, number6c_digits, 48);
AT(en_type30_record, number70_digits, 52);
AT(en_type30_record, texts, 56);
AT(en_type30_record, value_code, 80);
AT(en_type30_record, value, 84);
AT(en_type30_record, cause, 88);
SIZE(en_type30_record, 92);

// Event type 43.
AT(en_type43_record, flag, 20);
AT(en_type43_record, item3_text, 24);
AT(en_type43_record, item19_text, 28);
AT(en_type43_record, item56, 32);
AT(en_type43_record, item59, 36);
SIZE(en_type43_record, 40);

// Event type 80: the item-choice body at 20.
AT(en_type80_record, body, 20);
// AT_B adds the member's offset to the field's offset inside its type: body at 20 plus call_id at
// 0 within it gives 20.
AT_B(en_type80_record, body, call_id, 20);
AT_B(en_type80_record, body, item12_text, 32);
AT_B(en_type80_record, body, item41, 36);
AT_B(en_type80_record, body, item49, 40);
AT_B(en_type80_record, body, item53, 44);
AT_B(en_type80_record, body, item50, 48);
AT_B(en_type80_record, body, item51, 52);
AT_B(en_type80_record, body, item52, 56);
// choice sits 40 octets into the body, at 60 in the record; the 60-octet body ends at 80, where
// run7c begins.
AT_B(en_type80_record, body, choice, 60);
AT(en_type80_record, run7c, 80);
SIZE(en_type80_record, 88);
SIZE(item_choice_body, 60);

// Event type 83: the code-entry body at 20.
AT(en_type83_record, body, 20);
// The 116-octet body runs from 20 to 136, the record's whole size, so run7c at 128 lies inside it.
AT_B(en_type83_record, body, call_id, 20);
AT_B(en_type83_record, body, number6c, 32);
AT_B(en_type83_record, body, number70, 40);
AT_B(en_type83_record, body, data7e, 48);
AT_B(en_type83_record, body, data57, 60);
AT_B(en_type83_record, body, prefixed, 72);
AT_B(en_type83_record, body, texts, 92);
AT_B(en_type83_record, body, item12_text, 116);
AT_B(en_type83_record, body, count, 120);
AT_B(en_type83_record, body, entries, 124);
AT_B(en_type83_record, body, run7c, 128);
SIZE(en_type83_record, 136);
SIZE(code_entry_body, 116);

// node_id at 8 and sao_id at 24 leave node_id 16 octets; sao_id's 4 octets close the 28.
AT(ctl_part, primitive, 0);
AT(ctl_part, aseid, 4);
AT(ctl_part, node_id, 8);
AT(ctl_part, sao_id, 24);
SIZE(ctl_part, 28);

// Repeats the pointer-size check at run time, so the test list shows whether a 32-bit build ran.
TEST(Layout, RecordsMatchTheInterface)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
