// Value query responses decoded directly on buffers: the value list under
// the row of value kinds its request chose, the item list and the call
// identity list, with the buffer each needs. The malformed responses, which
// also abort the association toward the switch, are tested through the
// test server (test_value_query_server.cpp).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "codec/receive/value_query/vq_resp.h"
#include "vq_buffers.h"

namespace {

vq_decoded resp(int32_t item_row, const bytes &d, unsigned len)
{
    cluster c{};
    c.item_row = item_row;
    return vq_decode(rcv_vq_resp, &c, C_VQ_RESP, C_REQUEST, 0, d, len);
}

// Decodes d in a buffer exactly as long as its result, and checks that one
// octet less fails with C_BADLNG.
vq_decoded exact(int32_t item_row, const bytes &d)
{
    const vq_decoded big = resp(item_row, d, 8000);
    EXPECT_GT(big.n, 0);
    if (big.n <= 0)
        return big;
    EXPECT_EQ(resp(item_row, d, static_cast<unsigned>(big.n) - 1).n, C_BADLNG);
    return resp(item_row, d, static_cast<unsigned>(big.n));
}

// The heap start of the value list: its arrays, then the texts.
constexpr int ARRAYS_END = sizeof(vq_value_list) + UBIX_VQ_VALUES * (1 + sizeof(ie_value) + sizeof(uint16_t *));

} // namespace

TEST(ValueQueryResp, ValueListUnderRow0)
{
    const bytes d = vq_data({shift(), value52(0, groups(300)), value52(1, ended("ab"))});
    const vq_decoded r = exact(0, d);
    ASSERT_GT(r.n, 0);
    const auto &v = r.as<vq_value_list>();
    EXPECT_EQ(v.item, 14);
    EXPECT_EQ(v.count, 2);
    EXPECT_EQ(v.item_row, 0);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.codes), r.mem.data() + sizeof(vq_value_list));
    EXPECT_EQ(v.codes[0], 0);
    EXPECT_EQ(v.codes[1], 1);
    EXPECT_EQ(v.values[0].value, 300);
    EXPECT_EQ(v.texts[0], nullptr);
    EXPECT_STREQ(v.values[1].text, "ab");
    EXPECT_TRUE(r.inside(v.values[1].text));
    EXPECT_EQ(wide(v.texts[1]), u"ab");
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.texts[1]) % 4, 0u);
    // the text and its zero octet, then at a multiple of 4 the 16-bit copy
    // and its room of 2 x length + 4
    EXPECT_EQ(r.n, ARRAYS_END + 4 + 2 * 2 + 4);
}

TEST(ValueQueryResp, ValueListKindsFollowTheRow)
{
    // code 1 is a text under row 0 and a number under row 160; code 12 is a
    // text under row 160 (entry 172)
    const bytes d = vq_data({shift(), value52(1, groups(5)), value52(12, ended("x"))});
    const vq_decoded r = exact(160, d);
    ASSERT_GT(r.n, 0);
    const auto &v = r.as<vq_value_list>();
    EXPECT_EQ(v.item_row, 160);
    EXPECT_EQ(v.count, 2);
    EXPECT_EQ(v.values[0].value, 5);
    EXPECT_EQ(v.texts[0], nullptr);
    EXPECT_STREQ(v.values[1].text, "x");
    EXPECT_EQ(wide(v.texts[1]), u"x");
}

TEST(ValueQueryResp, EveryEntryOfTheValueKindsTable)
{
    // The table as the request's bitmap numbers it: one row of eight per
    // bitmap octet, in the segment that item_row selects. N: the value is
    // a number; T and -: it is kept as a text.
    const struct {
        int32_t item_row;
        int32_t first;  // the entry of bit 0
        const char *bits;
    } rows[] = {
        {0, 0, "NTTNNNN-"},     {0, 8, "NNNNNNN-"},     {0, 16, "NNNNNNN-"},    {0, 24, "NNNNNNN-"},
        {0, 32, "NNNNTNT-"},    {0, 40, "TNNNNNN-"},    {0, 48, "NNNNNNN-"},    {0, 56, "N-NTNNN-"},
        {0, 64, "NNNNNNN-"},    {0, 72, "NNNNNNN-"},    {0, 80, "NNNNNNN-"},    {88, 88, "NNNNNNN-"},
        {88, 96, "NNNNNNN-"},   {88, 104, "NNNNNNN-"},  {88, 112, "TTNTNNN-"},  {88, 120, "NNNNNNN-"},
        {88, 128, "NNNN----"},  {136, 136, "NNNNNNN-"}, {136, 144, "NNNNNNN-"}, {136, 152, "TT------"},
        {160, 160, "NNNNNNN-"}, {160, 168, "NNNNTNN-"}, {160, 176, "NTTTTTTT"},
    };
    int entries = 0;
    for (const auto &row : rows) {
        ASSERT_EQ(row.first, entries);  // the rows follow each other without a gap
        for (int bit = 0; bit < 8; ++bit, ++entries) {
            const int32_t code = row.first + bit - row.item_row;
            SCOPED_TRACE(testing::Message() << "entry " << row.first + bit << ", item_row " << row.item_row);
            // the octet '7': the number 0x37, or the text "7"
            const vq_decoded r = resp(row.item_row, vq_data({shift(), value52(static_cast<uint8_t>(code), {'7'})}), 512);
            ASSERT_GT(r.n, 0);
            const auto &v = r.as<vq_value_list>();
            ASSERT_EQ(v.count, 1);
            EXPECT_EQ(v.codes[0], code);
            if (row.bits[bit] == 'N') {
                EXPECT_EQ(v.values[0].value, 0x37);
                EXPECT_EQ(v.texts[0], nullptr);
            } else {
                ASSERT_TRUE(r.inside(v.values[0].text));
                EXPECT_STREQ(v.values[0].text, "7");
                EXPECT_EQ(wide(v.texts[0]), u"7");
            }
        }
    }
    EXPECT_EQ(entries, 184);
}

TEST(ValueQueryResp, ValueListEdges)
{
    // numbers without value octets: absent, or 0 for code 19
    const vq_decoded a = exact(0, vq_data({shift(), value52(0, {}), value52(19, {})}));
    ASSERT_GT(a.n, 0);
    EXPECT_EQ(a.as<vq_value_list>().values[0].value, UBIX_ABSENT);
    EXPECT_EQ(a.as<vq_value_list>().values[1].value, 0);
    // a text without octets is an empty text
    const vq_decoded b = exact(0, vq_data({shift(), value52(1, {})}));
    ASSERT_GT(b.n, 0);
    EXPECT_STREQ(b.as<vq_value_list>().values[0].text, "");
    EXPECT_EQ(wide(b.as<vq_value_list>().texts[0]), u"");
    // an index past the table (160 + 30) and a row that is not one keep the
    // value as a text
    for (int32_t row : {160, -100, 0x7FFFFFFF}) {
        SCOPED_TRACE(row);
        const vq_decoded c = exact(row, vq_data({shift(), value52(30, ended("kept"))}));
        ASSERT_GT(c.n, 0);
        EXPECT_STREQ(c.as<vq_value_list>().values[0].text, "kept");
    }
    // no value at all
    const vq_decoded e = resp(0, vq_data({shift(), value52(0, groups(1))}), ARRAYS_END - 1);
    EXPECT_EQ(e.n, C_BADLNG);
    // eight values fit, each value at most 254 octets
    bytes eight = shift();
    for (uint8_t i = 0; i < 8; ++i)
        eight = cat({eight, value52(1, ended(std::string(253, static_cast<char>('a' + i))))});
    const vq_decoded f = exact(0, vq_data({eight}));
    ASSERT_GT(f.n, 0);
    EXPECT_EQ(f.as<vq_value_list>().count, 8);
    EXPECT_EQ(std::string(f.as<vq_value_list>().values[7].text), std::string(253, 'h'));
}

TEST(ValueQueryResp, ItemList)
{
    const vq_decoded a = exact(0, vq_data({shift(), text_item(3, "one"), text_item(3, "two")}));
    ASSERT_GT(a.n, 0);
    const auto &v = a.as<vq_item_list>();
    EXPECT_EQ(v.item, 6);
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.entries), a.mem.data() + sizeof(vq_item_list));
    EXPECT_STREQ(v.first_text, "one");
    EXPECT_EQ(v.first_text, v.entries[0].item3_text);
    EXPECT_STREQ(v.entries[1].item3_text, "two");
    for (const vq_item_entry &e : {v.entries[0], v.entries[1]}) {
        EXPECT_EQ(e.item19_text, nullptr);
        EXPECT_EQ(e.item46_bit0, UBIX_ABSENT);
        EXPECT_EQ(e.item46_rest, 0);
        EXPECT_EQ(e.item47, 0);
    }

    const vq_decoded b = exact(0, vq_data({shift(), text_item(3, "a"), text_item(3, "b"), text_item(19, "a19"),
                                           text_item(19, "b19"), item(46, 5), item(46, 0), item(47, 7), item(47, 8)}));
    ASSERT_GT(b.n, 0);
    const auto &w = b.as<vq_item_list>();
    ASSERT_EQ(w.count, 2);
    EXPECT_STREQ(w.entries[0].item19_text, "a19");
    EXPECT_STREQ(w.entries[1].item19_text, "b19");
    EXPECT_EQ(w.entries[0].item46_bit0, 1);
    EXPECT_EQ(w.entries[0].item46_rest, 2);
    EXPECT_EQ(w.entries[1].item46_bit0, UBIX_ABSENT);
    EXPECT_EQ(w.entries[1].item46_rest, 0);
    EXPECT_EQ(w.entries[0].item47, 7);
    EXPECT_EQ(w.entries[1].item47, 8);
    EXPECT_EQ(resp(0, vq_data({shift(), text_item(3, "a")}), sizeof(vq_item_list) - 1).n, C_BADLNG);
}

TEST(ValueQueryResp, CallIdentityList)
{
    const vq_decoded r = exact(0, vq_data({element(0x10, {1, 2}), element(0x10, {3, 4, 5, 6})}));
    ASSERT_GT(r.n, 0);
    const auto &v = r.as<vq_call_id_list>();
    EXPECT_EQ(v.item, 5);
    ASSERT_EQ(v.count, 2);
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.entries), r.mem.data() + sizeof(vq_call_id_list));
    EXPECT_EQ(v.entries[1].run.count, 2);
    EXPECT_EQ(v.entries[1].run.octets[0], 1);
    EXPECT_EQ(v.entries[0].run.count, 4);
    EXPECT_EQ(v.entries[0].run.octets[3], 6);
    EXPECT_EQ(v.entries[0].reserved, 0);
    const vq_decoded none = resp(0, vq_data({}), sizeof(vq_call_id_list));
    EXPECT_EQ(none.n, static_cast<int>(sizeof(vq_call_id_list)));
    EXPECT_EQ(none.as<vq_call_id_list>().count, 0);
    EXPECT_EQ(resp(0, vq_data({}), sizeof(vq_call_id_list) - 1).n, C_BADLNG);
}
