// build: ilp32
// Every record of the public interface has exactly the documented layout
// in the 32-bit build.
#include <gtest/gtest.h>

#include <cstddef>

#include "core/records.h"
#include "ubix.h"

#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

static_assert(sizeof(void *) == 4, "32-bit build only");

AT(cap_record, capability, 0);
AT(cap_record, primitive_type, 4);
AT(cap_record, sao_id, 8);
AT(cap_record, reserved, 12);
SIZE(cap_record, 16);
SIZE(heartbeat_record, 16);

AT(nak_record, cause, 16);
SIZE(nak_record, 20);

AT(abort_record, abort_origin, 16);
AT(abort_record, cause, 20);
SIZE(abort_record, 24);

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

AT(party_sub, octets, 0);
AT(party_sub, count, 4);
AT(party_sub, value, 8);
SIZE(party_sub, 12);

AT(server_state_entry, server, 0);
AT(server_state_entry, node, 4);
SIZE(server_state_entry, 20);
AT(server_state_list, count, 0);
AT(server_state_list, entries, 4);
SIZE(server_state_list, 8);

// Decoded information elements.
SIZE(ie_value, 4);
SIZE(ie_word, 4);
AT(ie_octet_run, octets, 0);
AT(ie_octet_run, count, 4);
SIZE(ie_octet_run, 8);
AT(ie_prefixed_text, length, 0);
AT(ie_prefixed_text, code, 4);
AT(ie_prefixed_text, indicator, 8);
AT(ie_prefixed_text, subfield, 12);
AT(ie_prefixed_text, text, 16);
SIZE(ie_prefixed_text, 20);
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
AT(ie_display, mode, 0);
AT(ie_display, attribute, 4);
AT(ie_display, param1, 8);
AT(ie_display, param2, 12);
AT(ie_display, param3, 16);
AT(ie_display, text, 20);
SIZE(ie_display, 24);

AT(ctl_part, primitive, 0);
AT(ctl_part, aseid, 4);
AT(ctl_part, node_id, 8);
AT(ctl_part, sao_id, 24);
SIZE(ctl_part, 28);

TEST(Layout, RecordsMatchTheInterface)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
