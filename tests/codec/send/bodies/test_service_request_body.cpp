// The body of C_SV_REQ on the send job: each item's elements, the amount
// digits and the range that guards them, the linked association looked up
// by sao_id, and the items and values refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
// Call identity octets for item 31; AMOUNT_HEAD shows them written behind 0x10 and a count of 2.
uint8_t cid[2] = {0x11, 0x22};
char n12[] = "12";
char text5[] = "5";
char empty[] = "";

// Content of item 31 ahead of its amount element; 0x9F is 0x80 with the item number 31.
const bytes AMOUNT_HEAD = {0x10, 0x02, 0x11, 0x22, 0x96, 0x4D, 0x01, 0x9F};

bytes with(bytes b, const bytes &more)
{
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

} // namespace

// The amount is written as five ASCII digits of its hundredths, after 0x80 with the kind and then
// 0x82: 12.34 gives 01234, 0.29 gives 00029, and kind 0x101 keeps only its low seven bits, giving
// 0x81. The length 7 counts those two octets and the five digits. Negative amounts, non-finite
// amounts, amounts of 1000 and above, and also 999.995 although it is under 1000, all return
// C_BADVALUE.
TEST(ServiceRequestBody, AmountDigitsAndTheirRange)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct { int32_t kind; float amount; int code; bytes digits; } cases[] = {
        {5, 12.34f, 0, {0x56, 0x07, 0x85, 0x82, '0', '1', '2', '3', '4'}},
        {5, 0.29f, 0, {0x56, 0x07, 0x85, 0x82, '0', '0', '0', '2', '9'}},
        {0x101, 999.99f, 0, {0x56, 0x07, 0x81, 0x82, '9', '9', '9', '9', '9'}},
        {5, 0.0f, 0, {0x56, 0x07, 0x85, 0x82, '0', '0', '0', '0', '0'}},
        {24, nan, 0, {0x56, 0x02, 0x98, 0x82}},  // kind 24 carries no amount: it is not read
        {5, 1000.0f, C_BADVALUE, {}},
        {5, 999.995f, C_BADVALUE, {}},
        {5, -0.5f, C_BADVALUE, {}},
        {5, nan, C_BADVALUE, {}},
        {5, inf, C_BADVALUE, {}},
        {5, -inf, C_BADVALUE, {}},
        {5, 3.0e9f, C_BADVALUE, {}},  // far past what an int holds
    };
    for (auto &c : cases) {
        body_job j;
        sv_req31_record r = request<sv_req31_record>(C_SV_REQ);
        r.item = 31;
        r.call_id = {cid, 2};
        r.kind = c.kind;
        r.amount = c.amount;
        // The amount is streamed so that a failing case can be told apart from the others.
        EXPECT_EQ(j.run(r), c.code) << c.amount;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), with(AMOUNT_HEAD, c.digits)) << c.amount;
        }
    }
}

// Each item needs a record of its own full size: one octet short gives C_BADLNG, and the content
// stays empty.
TEST(ServiceRequestBody, LongerItemsNeedTheirWholeRecord)
{
    body_job j;
    sv_req31_record a = request<sv_req31_record>(C_SV_REQ);
    a.item = 31;
    EXPECT_EQ(j.run(a, sizeof a - 1), C_BADLNG);
    sv_req131_record n = request<sv_req131_record>(C_SV_REQ);
    n.item = 131;
    n.number = n12;
    EXPECT_EQ(j.run(n, sizeof n - 1), C_BADLNG);
    EXPECT_EQ(j.content(), bytes{});
}

TEST(ServiceRequestBody, NumberAndTextItems)
{
    {
        body_job j;
        sv_req131_record r = request<sv_req131_record>(C_SV_REQ);
        r.item = 131;
        r.value = 0x103;
        r.number = n12;
        EXPECT_EQ(j.run(r), 0);
        EXPECT_EQ(j.content(), (bytes{0x70, 0x03, 0x80, 0x31, 0x32, 0x96, 0x4D, 0x01, 0x83, 0x4F, 0x02, 0x82, 0x83}));
        // A second job is used because j already holds content; a null number is refused.
        body_job k;
        r.number = nullptr;
        EXPECT_EQ(k.run(r), C_BADPMATCH);
    }
    // Item 39's flag is 0x80 with bit (selector minus 1) set, so selector 3 gives 0x84 and
    // selector 4 gives 0x88. Selectors outside 1 to 4 are refused, and so are empty or null texts.
    struct { char *text; int32_t selector; int code; uint8_t flag; } cases[] = {
        {text5, 1, 0, 0x81}, {text5, 2, 0, 0x82}, {text5, 3, 0, 0x84}, {text5, 4, 0, 0x88},
        {text5, 5, C_BADPMATCH, 0}, {text5, 0, C_BADPMATCH, 0},
        {empty, 1, C_BADPMATCH, 0}, {nullptr, 1, C_BADPMATCH, 0},
    };
    for (auto &c : cases) {
        body_job j;
        sv_req39_record r = request<sv_req39_record>(C_SV_REQ);
        r.item = 39;
        r.text = c.text;
        r.selector = c.selector;
        EXPECT_EQ(j.run(r), c.code) << c.selector;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), (bytes{0x96, 0x49, 0x02, 0x83, 0xB5, 0x4D, 0x01, 0xA7, 0x4F, 0x02, 0xA1, c.flag}));
        }
    }
}

TEST(ServiceRequestBody, LinkNamesAnAssociationOfCapability36)
{
    struct { int32_t other_pending; int32_t other_sao; int32_t value; int code; bytes want; } cases[] = {
        {36, 50, 16, 0, {0x96, 0x49, 0x02, 0xBC, 0xB4, 0x4D, 0x01, 0xA8, 0x4F, 0x02, 0xA2, 0x90}},
        {36, 50, 0, 0, {0x96, 0x49, 0x02, 0xBC, 0xB4, 0x4D, 0x01, 0xA8, 0x4F, 0x02, 0xA2, 0x80}},
        {1, 50, 0, C_BADVALUE, {}},   // not confirmed yet
        {36, 54, 0, C_BADVALUE, {}},  // no such association
        {36, 50, 3, C_BADVALUE, {}},
    };
    for (auto &c : cases) {
        body_job j;
        // Registers association 50 with the case's pending value. Item 40 succeeds only when
        // other_sao_id names it and its pending value is 36. Value 16 is written as 0x90 and value
        // 0 as 0x80, while value 3 is refused.
        j.h.add_cluster(50, 52, c.other_pending);
        sv_req40_record r = request<sv_req40_record>(C_SV_REQ);
        r.item = 40;
        r.other_sao_id = c.other_sao;
        r.value = c.value;
        EXPECT_EQ(j.run(r), c.code) << c.other_pending << "/" << c.other_sao << "/" << c.value;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want);
        }
    }
}

TEST(ServiceRequestBody, OtherItemsAreRefused)
{
    // Items 0, 30, 41, 130 and -1 are refused with C_BADPMATCH, whatever the record holds.
    for (int32_t item : {41, 0, 30, 130, -1}) {
        body_job j;
        sv_req40_record r = request<sv_req40_record>(C_SV_REQ);
        r.item = item;
        EXPECT_EQ(j.run(r), C_BADPMATCH) << item;
    }
}
