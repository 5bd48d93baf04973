// build: ilp32
// The request feature records and the records of capabilities 7, 39 and
// 86 have exactly the documented layout in the 32-bit build.
#include <gtest/gtest.h>

#include <cstddef>

#include "ubix.h"

// A misplaced member stops compilation rather than failing at run time, and the message names type
// and member, such as "rf_feature1_record.item86". offsetof also accepts a nested designator such
// as call_id.octets, measured from the start of the outer record.
#define AT(type, field, off) static_assert(offsetof(type, field) == (off), #type "." #field)
#define SIZE(type, n) static_assert(sizeof(type) == (n), "sizeof " #type)

// Every offset below holds only when pointers are 4 octets. In any other build, compilation stops
// here with one message instead of one failure per member.
static_assert(sizeof(void *) == 4, "32-bit build only");

// Every record in this file keeps its first checked member at 16. Nothing in the first 16 octets
// is checked here.
AT(rf_req_record, feature, 16);
SIZE(rf_req_record, 20);

AT(rf_feature1_record, feature, 16);
AT(rf_feature1_record, item81_text, 20);
AT(rf_feature1_record, item83_text, 24);
AT(rf_feature1_record, item86, 28);
AT(rf_feature1_record, item98, 32);
AT(rf_feature1_record, reserved1, 36);
// With reserved1 at 36 and a size of 40, reserved1 has 4 octets and the record has no tail
// padding.
SIZE(rf_feature1_record, 40);

AT(rf_feature2_record, feature, 16);
AT(rf_feature2_record, prefixed_text, 20);
AT(rf_feature2_record, item81_text, 24);
AT(rf_feature2_record, item83_text, 28);
AT(rf_feature2_record, item86, 32);
SIZE(rf_feature2_record, 36);

AT(rf_feature3_record, feature, 16);
AT(rf_feature3_record, item81_text, 20);
AT(rf_feature3_record, item83_text, 24);
AT(rf_feature3_record, item98, 28);
SIZE(rf_feature3_record, 32);

AT(rf_feature4_record, feature, 16);
AT(rf_feature4_record, redirecting, 20);
AT(rf_feature4_record, redirection, 24);
SIZE(rf_feature4_record, 28);

AT(rf_text_record, feature, 16);
AT(rf_text_record, text, 20);
SIZE(rf_text_record, 24);

AT(rf_feature12_record, feature, 16);
AT(rf_feature12_record, item83_text, 20);
AT(rf_feature12_record, called, 24);
AT(rf_feature12_record, option, 28);
AT(rf_feature12_record, mode, 32);
AT(rf_feature12_record, itemB8, 36);
SIZE(rf_feature12_record, 40);

AT(rf_feature14_record, feature, 16);
// call_id runs from 20 to 28, octets and then count, so reserved1 follows at 28.
AT(rf_feature14_record, call_id.octets, 20);
AT(rf_feature14_record, call_id.count, 24);
AT(rf_feature14_record, reserved1, 28);
AT(rf_feature14_record, item83_text, 32);
AT(rf_feature14_record, prefixed_text, 36);
SIZE(rf_feature14_record, 40);

AT(rf_plain_record, feature, 16);
// Only feature is pinned. The size ties the record to 40 octets, as large as rf_feature1_record,
// rf_feature12_record and rf_feature14_record.
SIZE(rf_plain_record, 40);

AT(c3pmc_req_record, calling, 16);
AT(c3pmc_req_record, called, 20);
// user_data is a 12-octet group of length, discriminator and octets at 4-octet steps. cap39_record
// places the same group at 32.
AT(c3pmc_req_record, user_data.length, 24);
AT(c3pmc_req_record, user_data.discriminator, 28);
AT(c3pmc_req_record, user_data.octets, 32);
AT(c3pmc_req_record, text_item, 36);
AT(c3pmc_req_record, text, 40);
AT(c3pmc_req_record, option83, 44);
AT(c3pmc_req_record, option81, 48);
AT(c3pmc_req_record, flag4e, 52);
AT(c3pmc_req_record, option86, 56);
AT(c3pmc_req_record, option87, 60);
AT(c3pmc_req_record, option82, 64);
AT(c3pmc_req_record, option8c, 68);
AT(c3pmc_req_record, option8e, 72);
AT(c3pmc_req_record, option88, 76);
SIZE(c3pmc_req_record, 80);

AT(cap39_record, called, 16);
AT(cap39_record, call_id.octets, 20);
AT(cap39_record, call_id.count, 24);
AT(cap39_record, reserved1, 28);
AT(cap39_record, user_data.length, 32);
AT(cap39_record, user_data.discriminator, 36);
AT(cap39_record, user_data.octets, 40);
AT(cap39_record, text_item, 44);
AT(cap39_record, text, 48);
AT(cap39_record, option83, 52);
AT(cap39_record, option8c, 56);
AT(cap39_record, option88, 60);
SIZE(cap39_record, 64);

// Same shape as rf_text_record: one member at 16, text at 20, 24 octets in all.
AT(cap86_record, status, 16);
AT(cap86_record, text, 20);
SIZE(cap86_record, 24);

TEST(LayoutRequestFeatures, ThirtyTwoBitBuild)
{
    // The assertions above are checked at compile time; this test makes the
    // build configuration visible in the test list.
    EXPECT_EQ(sizeof(void *), 4u);
}
