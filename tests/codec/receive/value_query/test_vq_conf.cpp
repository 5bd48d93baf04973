// Value query confirmations decoded directly on buffers: every item's
// fields, the buffer each item needs, the malformed record and the bounds
// on what the switch sends.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "codec/receive/value_query/vq_conf.h"
#include "vq_buffers.h"

namespace {

// Decodes d as a positive value-query confirmation of the given item into a buffer of len octets;
// n is the record length, or the code the decoder unwound with.
vq_decoded conf(int32_t item, const bytes &d, unsigned len)
{
    return vq_decode(rcv_vq_conf, nullptr, C_VQ_CONF, C_POS_ACK, item, d, len);
}

// Builds element 0x29 from six consecutive values, each with bit 7 set; items 7 and 20 read them
// back without that bit, so six(1) gives 1 to 6.
bytes six(uint8_t base)
{
    bytes b;
    for (uint8_t i = 0; i < 6; ++i)
        b.push_back(static_cast<uint8_t>(0x80 | (base + i)));
    return element(0x29, b);
}
// Element 0x49 of item 25: a text and its flags octet.
bytes flagged(const std::string &text, uint8_t flags)
{
    // The element opens with 0x99, then the text, then the flags with bit 7 set; item 18 splits
    // the flags into the low five bits and the two above them, so 0x23 gives 3 and 1 and 0x5F
    // gives 0x1F and 2.
    return element(0x49, cat({{0x99}, bytes(text.begin(), text.end()), {static_cast<uint8_t>(0x80 | flags)}}));
}
// Element 0x05 of code 96: the octets as given.
bytes inline96(const bytes &octets)
{
    // 0xE0 is 0x80 plus 96; the case for code 95 uses 0xDF instead and is refused.
    return element(0x05, cat({{0xE0}, octets}));
}
bytes digits_text(const std::string &digits, const std::string &text)
{
    // The digit run, then the text run, each built by ended().
    return cat({ended(digits), ended(text)});
}

// One decoding: the item, the data part, the buffer length, the expected result and an optional
// check of the record.
struct conf_case {
    const char *name;
    int32_t item;
    bytes d;
    unsigned len;
    int result;  // the record length, or the code unwound with
    std::function<void(const vq_decoded &)> check;
};

void run(const std::vector<conf_case> &cases)
{
    for (const conf_case &c : cases) {
        SCOPED_TRACE(c.name);
        const vq_decoded r = conf(c.item, c.d, c.len);
        // The ASSERT returns from run, so a wrong length also skips the remaining cases of the
        // list, and no check reads a record that was not written.
        ASSERT_EQ(r.n, c.result);
        if (c.check)
            c.check(r);
    }
}

void malformed(const vq_decoded &r)
{
    // Every malformed case expects 24, the length of the malformed record.
    EXPECT_TRUE(r.is_malformed());
}

// A value-query data part with no elements, so that only the buffer length decides the result.
const bytes nothing = vq_data({});
constexpr int N13 = sizeof(vq_conf13_record);

} // namespace

TEST(ValueQueryConf, EveryItemNeedsItsBufferBeforeAnythingIsRead)
{
    // item: the buffer it needs; one octet less fails C_BADLNG whatever
    // the message holds. Records of a fixed length need all of it.
    const struct {
        int32_t item;
        std::size_t need;
    } needs[] = {{0, sizeof(vq_conf0_record)},    {1, sizeof(vq_flags_conf)},   {2, sizeof(vq_flags_conf)},
                 {3, sizeof(vq_conf3_record)},    {4, sizeof(vq_conf4_record)}, {5, sizeof(vq_record)},
                 {6, sizeof(vq_record)},          {7, sizeof(vq_conf7_record)}, {8, sizeof(vq_conf8_record)},
                 {9, sizeof(vq_conf9_record)},    {10, 2084},                   {11, sizeof(vq_state_conf)},
                 {12, sizeof(vq_state_conf)},     {13, sizeof(vq_conf13_record)}, {14, sizeof(vq_record)},
                 {15, 2084},                      {16, 2076},                   {17, sizeof(vq_conf17_record)},
                 {18, 4492},                      {19, 2084},                   {20, sizeof(vq_conf20_record)},
                 {22, 2080},                      {23, 2100}};
    for (const auto &c : needs) {
        SCOPED_TRACE(c.item);
        const auto need = static_cast<unsigned>(c.need);
        // One octet short fails whatever the data holds, because the length is checked before
        // anything is read.
        EXPECT_EQ(conf(c.item, nothing, need - 1).n, C_BADLNG);
        // The full length passes that check, though an empty data part may still decode as
        // malformed.
        EXPECT_NE(conf(c.item, nothing, need).n, C_BADLNG);
    }
    // Item 21 has no fields of its own and decodes as malformed, so the length it needs is the 24
    // octets of that record.
    EXPECT_EQ(conf(21, nothing, 23).n, C_BADLNG);  // the malformed record's 24
}

TEST(ValueQueryConf, ItemsWithoutElementsAndItemsThatDoNotExist)
{
    // Items 5, 6 and 14 ignore these elements and return the 20-octet record, while items 21, 24
    // and -1 are malformed.
    const bytes junk = vq_data({code_int(3, 1), element(0x4f, {0x01})});
    run({
        {"item 5", 5, junk, 20, 20, nullptr},
        {"item 6", 6, junk, 20, 20, nullptr},
        {"item 14", 14, junk, 20, 20, nullptr},
        {"item 21", 21, junk, 64, 24, [](const vq_decoded &r) {
             malformed(r);
             // The decoder writes nothing past the 24-octet malformed record, even with 64 octets
             // available.
             EXPECT_EQ(std::vector<uint8_t>(r.mem.begin() + 24, r.mem.end()), std::vector<uint8_t>(40, 0));
         }},
        {"item 24", 24, junk, 24, 24, malformed},
        {"item -1", -1, junk, 24, 24, malformed},
    });
}

TEST(ValueQueryConf, ItemsOfPlainValues)
{
    // Item 0 needs codes 3, 4 and 5, all present and in that order. Item 11 takes only code 2,
    // with 0x81 giving 16 and 0x80 giving 0. Item 12 takes code 4, with 0x90 giving 129 and 0x80
    // giving 128, and any other octet is malformed.
    run({
        {"item 0", 0, vq_data({code_int(3, 33), code_int(4, 44), code_int(5, 555)}), 32, 32,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf0_record>();
             EXPECT_EQ(v.item, 0);
             EXPECT_EQ(v.code3, 33);
             EXPECT_EQ(v.code4, 44);
             EXPECT_EQ(v.code5, 555);
         }},
        {"item 0 out of order", 0, vq_data({code_int(4, 44), code_int(3, 33), code_int(5, 5)}), 32, 24, malformed},
        {"item 0 missing code 5", 0, vq_data({code_int(3, 33), code_int(4, 44)}), 32, 24, malformed},
        {"item 1", 1, vq_data({element(0x03, {0x81, 0x60, 0x85, 0x86})}), 28, 28,
         [](const vq_decoded &r) {
             EXPECT_EQ(r.as<vq_flags_conf>().flag20, 6);
             EXPECT_EQ(r.as<vq_flags_conf>().flag40, 5);
         }},
        {"item 2", 2, vq_data({element(0x0b, {0x20, 0x87})}), 28, 28,
         [](const vq_decoded &r) {
             EXPECT_EQ(r.as<vq_flags_conf>().flag20, 7);
             // Element 0x0b sets only flag20, and flag40 is marked absent rather than zero; item 2
             // without that element is malformed.
             EXPECT_EQ(r.as<vq_flags_conf>().flag40, UBIX_ABSENT);
         }},
        {"item 2 without its element", 2, vq_data({element(0x03, {0x81, 0x00})}), 28, 24, malformed},
        {"item 7", 7, vq_data({six(1)}), 44, 44,
         [](const vq_decoded &r) {
             // The six values land in order; an element 0x29 with fewer octets is malformed.
             EXPECT_EQ(r.as<vq_conf7_record>().values.value[0], 1);
             EXPECT_EQ(r.as<vq_conf7_record>().values.value[5], 6);
         }},
        {"item 7 short element", 7, vq_data({element(0x29, {1, 2, 3})}), 44, 24, malformed},
        {"item 11 on", 11, vq_data({code_octet(2, 0x81)}), 24, 24,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_state_conf>().state, 16); }},
        {"item 11 off", 11, vq_data({code_octet(2, 0x80)}), 24, 24,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_state_conf>().state, 0); }},
        {"item 11 code 3", 11, vq_data({code_octet(3, 0x81)}), 24, 24, malformed},
        {"item 12 on", 12, vq_data({code_octet(4, 0x90)}), 24, 24,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_state_conf>().state, 129); }},
        {"item 12 off", 12, vq_data({code_octet(4, 0x80)}), 24, 24,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_state_conf>().state, 128); }},
        {"item 12 octet 0x85", 12, vq_data({code_octet(4, 0x85)}), 24, 24, malformed},
        {"item 20", 20, vq_data({six(7), code_int(8, 99)}), 48, 48,
         [](const vq_decoded &r) {
             // Item 20 reads the six values and then code 8; code 9 in its place is malformed.
             EXPECT_EQ(r.as<vq_conf20_record>().code8, 99);
             EXPECT_EQ(r.as<vq_conf20_record>().values.value[0], 7);
             EXPECT_EQ(r.as<vq_conf20_record>().values.value[5], 12);
         }},
        {"item 20 code 9", 20, vq_data({six(7), code_int(9, 99)}), 48, 24, malformed},
    });
}

TEST(ValueQueryConf, Items3And4)
{
    // The record's words run item7, item6, item24, item28, item29, which is not the order in which
    // the items are sent.
    auto fields3 = [](std::vector<int32_t> want) {
        return [want](const vq_decoded &r) {
            const auto &v = r.as<vq_conf3_record>();
            EXPECT_EQ((std::vector<int32_t>{v.item7, v.item6, v.item24, v.item28, v.item29}), want);
        };
    };
    // Item 3 needs item 6 and then item 7; items 24 and 28 fill their words when sent, the fifth
    // word takes the value of whatever item comes last, and missing words stay 0. A text item is
    // passed over except as the last element, where it is malformed.
    run({
        {"all five", 3, vq_data({item(6, 60), item(7, 70), item(24, 240), item(28, 280), item(29, 290)}), 40, 40,
         fields3({70, 60, 240, 280, 290})},
        {"without 24", 3, vq_data({item(6, 60), item(7, 70), item(28, 280), item(29, 290)}), 40, 40,
         fields3({70, 60, 0, 280, 290})},
        {"6 and 7 alone", 3, vq_data({item(6, 60), item(7, 70)}), 40, 40, fields3({70, 60, 0, 0, 0})},
        {"last word of any item", 3, vq_data({item(6, 1), item(7, 2), item(24, 3), item(28, 4), item(40, 5)}), 40,
         40, fields3({2, 1, 3, 4, 5})},
        {"a text where nothing is kept", 3, vq_data({item(6, 1), item(7, 2), text_item(5, "abc")}), 40, 40,
         fields3({2, 1, 0, 0, 0})},
        {"a text as the last word", 3, vq_data({item(6, 1), item(7, 2), item(24, 3), item(28, 4), text_item(5, "t")}),
         40, 24, malformed},
        // the last word is the element's value word: 0x80000000 without
        // value octets, whatever the item's kind; 0 for item 19
        {"an integer item without value octets as the last word", 3,
         vq_data({item(6, 1), item(7, 2), item(24, 3), item(28, 4), element(0x49, {0x86})}), 40, 40,
         fields3({2, 1, 3, 4, UBIX_ABSENT})},
        {"a text item without value octets as the last word", 3,
         vq_data({item(6, 1), item(7, 2), item(24, 3), item(28, 4), element(0x49, {0x85})}), 40, 40,
         fields3({2, 1, 3, 4, UBIX_ABSENT})},
        {"item 19 without value octets as the last word", 3,
         vq_data({item(6, 1), item(7, 2), item(24, 3), item(28, 4), element(0x49, {0x93})}), 40, 40,
         fields3({2, 1, 3, 4, 0})},
        {"7 before 6", 3, vq_data({item(7, 70), item(6, 60)}), 40, 24, malformed},
        {"item 4 with item 30 of 0", 4, vq_data({item(7, 70), item(30, 0)}), 28, 28,
         [](const vq_decoded &r) {
             EXPECT_EQ(r.as<vq_conf4_record>().item7, 70);
             // Item 30 sent as 0 reads back as 9; without item 30, or with a text in its place,
             // the word is UBIX_ABSENT, and item 4 without item 7 is malformed.
             EXPECT_EQ(r.as<vq_conf4_record>().item30, 9);
         }},
        {"item 4 without item 30", 4, vq_data({item(7, 70)}), 28, 28,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf4_record>().item30, UBIX_ABSENT); }},
        {"item 4 with a text", 4, vq_data({item(7, 70), text_item(5, "long text")}), 28, 28,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf4_record>().item30, UBIX_ABSENT); }},
        {"item 4 without item 7", 4, vq_data({item(6, 70)}), 28, 24, malformed},
    });
}

TEST(ValueQueryConf, Items8And9FillFromTheLastEntry)
{
    // Two call identities, two parties and two 0x47 elements make two entries.
    const bytes d8 = vq_data({element(0x10, {1, 1}), element(0x10, {2, 2, 2}), party(11), party(22),
                              element(0x47, {0x81}), element(0x47, {0x82})});
    const vq_decoded r = conf(8, d8, 1000);
    ASSERT_GT(r.n, 0);
    const auto &v = r.as<vq_conf8_record>();
    ASSERT_EQ(v.count, 2);
    // The entries start right after the fixed record in the same buffer.
    EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.entries), r.mem.data() + sizeof(vq_conf8_record));
    // The first element of each kind fills the last entry, so the 2-octet identity and party 11 go
    // to entries[1].
    EXPECT_EQ(v.entries[1].run.count, 2);
    EXPECT_EQ(v.entries[1].run.octets[0], 1);
    EXPECT_EQ(v.entries[0].run.count, 3);
    EXPECT_EQ(v.entries[1].party.value, 11);
    EXPECT_EQ(v.entries[0].party.value, 22);
    EXPECT_NE(v.entries[1].event_kind, v.entries[0].event_kind);
    // exactly the length returned fits; one octet less does not
    EXPECT_EQ(conf(8, d8, static_cast<unsigned>(r.n)).n, r.n);
    EXPECT_EQ(conf(8, d8, static_cast<unsigned>(r.n) - 1).n, C_BADLNG);
    // Two identities with a single party are malformed.
    EXPECT_TRUE(conf(8, vq_data({element(0x10, {1}), element(0x10, {2}), party(1)}), 1000).is_malformed());
    // With no entries only the fixed record is needed, and count is 0.
    const vq_decoded none = conf(8, nothing, sizeof(vq_conf8_record));
    EXPECT_EQ(none.n, static_cast<int>(sizeof(vq_conf8_record)));
    EXPECT_EQ(none.as<vq_conf8_record>().count, 0);

    const bytes d9 = vq_data({number(0x0c, "12"), element(0x0c, {0x91}), party(1), party(2)});
    const vq_decoded n9 = conf(9, d9, 200);
    ASSERT_GT(n9.n, 0);
    const auto &w = n9.as<vq_conf9_record>();
    ASSERT_EQ(w.count, 2);
    EXPECT_STREQ(w.entries[1].number.digits, "12");
    // A number element without digits still gets a text, empty and inside the buffer.
    EXPECT_STREQ(w.entries[0].number.digits, "");  // without digits: an empty text
    EXPECT_TRUE(n9.inside(w.entries[0].number.digits));
    EXPECT_EQ(w.entries[1].party.value, 1);
    EXPECT_EQ(w.entries[0].party.value, 2);
    EXPECT_EQ(conf(9, d9, static_cast<unsigned>(n9.n) - 1).n, C_BADLNG);
    // One number with two parties decodes, but two numbers with one party do not.
    EXPECT_TRUE(conf(9, vq_data({number(0x0c, "12"), party(1), party(2)}), 200).n > 0);
    EXPECT_TRUE(conf(9, vq_data({number(0x0c, "1"), number(0x0c, "2"), party(1)}), 200).is_malformed());
}

TEST(ValueQueryConf, Items8And9CountAnElementThatRunsPastTheEnd)
{
    // an element whose identifier and length octet are inside the data part
    // counts; reading it then makes the message malformed
    run({
        {"item 9, a lone number cut by the end", 9, vq_data({bytes{0x0c, 0x05, 0x81}}), 200, 24, malformed},
        {"item 8, a lone call identity cut by the end", 8, vq_data({bytes{0x10, 0x05, 0x03}}), 200, 24, malformed},
        // an identifier alone at the end has no length: it is not counted
        {"item 9, an identifier alone at the end", 9, vq_data({bytes{0x0c}}), 200, sizeof(vq_conf9_record),
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf9_record>().count, 0); }},
    });
}

TEST(ValueQueryConf, Items10To16)
{
    // Item 10 needs 2084 octets; 40 octets fail with C_BADLNG.
    run({
        {"item 10, item 19", 10, vq_data({text_item(19, "abc")}), 2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf10_record>();
             EXPECT_EQ(v.item_code, 19);
             EXPECT_STREQ(v.value.text, "abc");
             EXPECT_TRUE(r.inside(v.value.text));
             // Item 19 alone fills item_code and the value, leaving second_code 0 and item17
             // absent.
             EXPECT_EQ(v.second_code, 0);
             EXPECT_EQ(v.item17, UBIX_ABSENT);
         }},
        {"item 10, item 17 and a text", 10, vq_data({item(17, 5), text_item(3, "x")}), 2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf10_record>();
             EXPECT_EQ(v.item_code, 17);
             EXPECT_EQ(v.item17, 5);
             // With item 17 first, its value goes to item17 and the element after it becomes the
             // second item.
             EXPECT_EQ(v.second_code, 3);
             EXPECT_STREQ(v.value.text, "x");
         }},
        {"item 10, item 17 alone", 10, vq_data({item(17, 5)}), 2084, 2084,
         [](const vq_decoded &r) {
             EXPECT_EQ(r.as<vq_conf10_record>().second_code, 0);
             EXPECT_EQ(r.as<vq_conf10_record>().value.text, nullptr);
         }},
        // the second element is there without value octets: its item
        // counts; a text item's value is an empty text in the heap
        {"item 10, item 17 and an item 3 without value octets", 10, vq_data({item(17, 5), element(0x49, {0x83})}),
         2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf10_record>();
             EXPECT_EQ(v.item17, 5);
             EXPECT_EQ(v.second_code, 3);
             // The empty text is placed at the start of the heap, right after the fixed record.
             EXPECT_EQ(reinterpret_cast<const uint8_t *>(v.value.text), r.mem.data() + sizeof(vq_conf10_record));
             EXPECT_STREQ(v.value.text, "");
         }},
        {"item 10, item 17 and an item 6 without value octets", 10, vq_data({item(17, 5), element(0x49, {0x86})}),
         2084, 2084,
         [](const vq_decoded &r) {
             EXPECT_EQ(r.as<vq_conf10_record>().second_code, 6);
             // An integer item without value octets gives UBIX_ABSENT.
             EXPECT_EQ(r.as<vq_conf10_record>().value.value, UBIX_ABSENT);
         }},
        {"item 10, item 17 and an item 19 without value octets", 10, vq_data({item(17, 5), element(0x49, {0x93})}),
         2084, 2084,
         [](const vq_decoded &r) {
             // An item 19 without value octets is not taken as a second item: the code is 0 and
             // there is no text.
             EXPECT_EQ(r.as<vq_conf10_record>().second_code, 0);
             EXPECT_EQ(r.as<vq_conf10_record>().value.text, nullptr);
         }},
        {"item 10, nothing", 10, nothing, 2084, 2084,
         [](const vq_decoded &r) {
             // Without any elements, both words are UBIX_ABSENT.
             EXPECT_EQ(r.as<vq_conf10_record>().item_code, UBIX_ABSENT);
             EXPECT_EQ(r.as<vq_conf10_record>().item17, UBIX_ABSENT);
         }},
        {"item 10 in 40 octets", 10, vq_data({text_item(19, "abc")}), 40, C_BADLNG, nullptr},
        // the record and the number's text with its zero octet
        {"item 13 with a number", 13, vq_data({number(0x76, "123", 0xA1), code_octet(8, 0x90)}), N13 + 4, N13 + 4,
         [](const vq_decoded &r) {
             // The buffer needs N13 plus the digits and their zero octet, here 3 + 1; one octet
             // less fails with C_BADLNG.
             const auto &v = r.as<vq_conf13_record>();
             // With a number the state octet must be 0x90, giving 145; without a number only 0x80
             // is taken, giving 144 in a 2080-octet buffer; the other pairings are malformed.
             EXPECT_EQ(v.state, 145);
             EXPECT_STREQ(v.number.digits, "123");
             // Type 2 and plan 1 come from the 0xA1 octet given to number().
             EXPECT_EQ(v.number.type, 2);
             EXPECT_EQ(v.number.plan, 1);
         }},
        {"item 13 with a number, one octet short", 13, vq_data({number(0x76, "123"), code_octet(8, 0x90)}), N13 + 3,
         C_BADLNG, nullptr},
        {"item 13 with a number and 0x80", 13, vq_data({number(0x76, "1"), code_octet(8, 0x80)}), N13 + 8, 24,
         malformed},
        {"item 13 without a number", 13, vq_data({code_octet(8, 0x80)}), 2080, 2080,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf13_record>().state, 144); }},
        {"item 13 without a number in 2079", 13, vq_data({code_octet(8, 0x80)}), 2079, C_BADLNG, nullptr},
        {"item 13 without a number, 0x90", 13, vq_data({code_octet(8, 0x90)}), 2080, 24, malformed},
        {"item 15", 15, vq_data({text_item(4, "it"), value52(2, ended("val"))}), 2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf15_record>();
             EXPECT_EQ(v.item_code, 4);
             EXPECT_STREQ(v.item_text, "it");
             EXPECT_STREQ(v.value_text, "val");
             ASSERT_NE(v.value_wide, nullptr);
             // The wide copy is aligned to four octets and holds the same text as UTF-16.
             EXPECT_EQ(reinterpret_cast<uintptr_t>(v.value_wide) % 4, 0u);
             EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t *>(v.value_wide)), u"val");
         }},
        {"item 15, an integer item and no value", 15, vq_data({item(6, 3)}), 2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf15_record>();
             EXPECT_EQ(v.item_code, 6);
             // An integer item has no item text, and without a value element both value pointers
             // are null.
             EXPECT_EQ(v.item_text, nullptr);
             EXPECT_EQ(v.value_text, nullptr);
             EXPECT_EQ(v.value_wide, nullptr);
         }},
        {"item 15 in 40 octets", 15, nothing, 40, C_BADLNG, nullptr},
        {"item 16", 16, vq_data({element(0x7c, {9, 8, 7})}), 2076, 2076,
         [](const vq_decoded &r) {
             // Item 16 keeps the octets of element 0x7c together with their count, and it needs
             // 2076 octets.
             EXPECT_EQ(r.as<vq_conf16_record>().run.count, 3);
             EXPECT_EQ(r.as<vq_conf16_record>().run.octets[2], 7);
         }},
        {"item 16 in 28 octets", 16, vq_data({element(0x7c, {9})}), 28, C_BADLNG, nullptr},
    });
}

TEST(ValueQueryConf, Item17NumberAndText)
{
    // Checks the folded number and the text of an item 17 record.
    auto number_text = [](int32_t n, const char *t) {
        return [n, t](const vq_decoded &r) {
            EXPECT_EQ(r.as<vq_conf17_record>().number, n);
            EXPECT_STREQ(r.as<vq_conf17_record>().text, t);
        };
    };
    // 63 octets of text fit the record; 64 make it malformed.
    const std::string t63(63, 'x');
    const std::string t64(64, 'x');
    // Each digit octet but the last is folded as number * 10 + (octet & 0x7F) - 0x30, and the last
    // is added alone: "123" gives 12 + 3 = 15, "1a2" gives 10 + 49 = 59 and then 61, "1 5" gives
    // 10 - 16 = -6 and then -1, and 0x31 0x32 0xBF gives 12 + 15 = 27. Digits with no closing
    // octet, no digits at all and code 95 are malformed.
    run({
        // the last digit is added, not shifted in: 12 then + 3
        {"digits and text", 17, vq_data({inline96(digits_text("123", "hi"))}), 88, 88, number_text(15, "hi")},
        {"one digit, no text", 17, vq_data({inline96(ended("7"))}), 88, 88, number_text(7, "")},
        {"63 octets of text", 17, vq_data({inline96(digits_text("1", t63))}), 88, 88, number_text(1, t63.c_str())},
        {"64 octets of text", 17, vq_data({inline96(digits_text("1", t64))}), 88, 24, malformed},
        {"digits that do not end", 17, vq_data({inline96({'1', '2'})}), 88, 24, malformed},
        {"no digits", 17, vq_data({element(0x05, {0xE0})}), 88, 24, malformed},
        // every digit octet is folded by the same rule, whatever its value:
        // its low seven bits less 0x30, on 32 unsigned bits
        {"a closing octet that is not a digit", 17, bytes{0x02, 0x01, 0x8C, 0x40, 0x07, 0x05, 0x05, 0xE0, 0x31, 0x32, 0xBF, 0x78},
         88, 88, number_text(27, "x")},
        {"a letter among the digits", 17, vq_data({inline96(digits_text("1a2", "t"))}), 88, 88, number_text(61, "t")},
        {"an octet below '0' wraps", 17, vq_data({inline96(ended("1 5"))}), 88, 88, number_text(-1, "")},
        {"code 95", 17, vq_data({element(0x05, cat({{0xDF}, ended("1")}))}), 88, 24, malformed},
        {"many digits wrap without fault", 17, vq_data({inline96(ended(std::string(40, '9')))}), 88, 88, nullptr},
    });
}

TEST(ValueQueryConf, Item18Entries)
{
    // Item 6 and a text item 3 fill item_code, value and second_value, and items 7 and 24 follow
    // them.
    const bytes head = cat({item(6, 9), text_item(3, "second"), item(7, 70), item(24, 240)});
    auto data = [&](uint32_t n, std::initializer_list<bytes> entries) {
        // The data starts with code 0 carrying the entry count, followed by the head and then the
        // entries.
        bytes d = cat({code_int(0, n), head});
        for (const bytes &e : entries)
            d.insert(d.end(), e.begin(), e.end());
        return vq_data({d});
    };
    // The count may be at most 200, the entries must match it and each must be an item-25 element
    // with its flags octet, and code 1 in place of 0 is malformed; the record needs 4492 octets.
    run({
        {"two entries", 18, data(2, {flagged("ab", 0x23), flagged("c", 0x5F)}), 4492, 4492,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf18_record>();
             EXPECT_EQ(v.count, 2);
             EXPECT_EQ(v.item_code, 6);
             EXPECT_EQ(v.value.value, 9);
             EXPECT_STREQ(v.second_value.text, "second");
             EXPECT_EQ(v.item7, 70);
             EXPECT_EQ(v.item24, 240);
             // Flags 0x23 split into 3 and 1, and 0x5F into 0x1F and 2.
             EXPECT_EQ(v.entries[0].flags_low, 3);
             EXPECT_EQ(v.entries[0].flags_high, 1);
             EXPECT_STREQ(v.entries[0].text, "ab");
             EXPECT_EQ(v.entries[1].flags_low, 0x1F);
             EXPECT_EQ(v.entries[1].flags_high, 2);
             EXPECT_STREQ(v.entries[1].text, "c");
             EXPECT_TRUE(r.inside(v.entries[1].text));
             // Unused entries keep a null text.
             EXPECT_EQ(v.entries[2].text, nullptr);
         }},
        {"entry 0 in third place", 18,
         vq_data({code_int(0, 1), item(6, 9), item(6, 8), flagged("z", 0x01)}), 4492, 4492,
         [](const vq_decoded &r) {
             // An item 6 where item 7 belongs leaves item7 at 0, and the entry that follows is
             // still read.
             EXPECT_EQ(r.as<vq_conf18_record>().item7, 0);
             EXPECT_STREQ(r.as<vq_conf18_record>().entries[0].text, "z");
         }},
        {"no entries", 18, data(0, {}), 4492, 4492,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf18_record>().count, 0); }},
        {"200 is the most", 18, data(201, {}), 4492, 24, malformed},
        {"fewer entries than the count", 18, data(3, {flagged("ab", 1), flagged("c", 2)}), 4492, 24, malformed},
        {"an entry of another item", 18, data(2, {flagged("ab", 1), text_item(3, "c")}), 4492, 24, malformed},
        {"an entry without its flags octet", 18, data(1, {element(0x49, {0x99})}), 4492, 24, malformed},
        {"code 1", 18, vq_data({code_int(1, 0), head}), 4492, 24, malformed},
        {"in 2444 octets", 18, data(0, {}), 2444, C_BADLNG, nullptr},
    });
}

TEST(ValueQueryConf, Item19States)
{
    // Codes 4, 8, 16 and 32 in that order, each with 0x90 or 0x80.
    const bytes all = vq_data({code_octet(4, 0x90), code_octet(8, 0x80), code_octet(16, 0x90), code_octet(32, 0x80)});
    run({
        {"four states", 19, all, 2084, 2084,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf19_record>();
             // Each state is a base for its code, 0x80, 0x90, 0xA0 or 0xB0, plus 1 when the octet
             // is 0x90: here 0x81, 0x90, 0xA1 and 0xB0.
             EXPECT_EQ((std::vector<int32_t>{v.state4, v.state8, v.state16, v.state32}),
                       (std::vector<int32_t>{0x81, 0x90, 0xA1, 0xB0}));
         }},
        // the record is 2084 octets long: a buffer shorter than that keeps
        // the message for a larger one
        {"in 40 octets", 19, all, 40, C_BADLNG, nullptr},
        {"in 30 octets", 19, all, 30, C_BADLNG, nullptr},
        {"one missing", 19, vq_data({code_octet(4, 0x90), code_octet(8, 0x80), code_octet(16, 0x90)}), 2084, 24,
         malformed},
        {"out of order", 19, vq_data({code_octet(8, 0x90), code_octet(4, 0x80), code_octet(16, 0x90), code_octet(32, 0x80)}),
         2084, 24, malformed},
        {"another octet", 19, vq_data({code_octet(4, 0x91), code_octet(8, 0x80), code_octet(16, 0x90), code_octet(32, 0x80)}),
         2084, 24, malformed},
    });
}

TEST(ValueQueryConf, Item22Entries)
{
    // one entry's elements, grouped by kind as the wire carries them, for n
    // entries whose values differ by `k`
    auto data = [](uint32_t n, int32_t count_sent) {
        // The count sent under code 6 is set apart from n, so a count the elements cannot fill can
        // be built; item 30 of 2 comes next.
        bytes d = cat({code_int(6, static_cast<uint32_t>(count_sent)), item(30, 2)});
        // Seven item groups and then four text groups, each with one element per entry in entry
        // order.
        for (uint8_t code : {38, 31, 33, 32, 34, 35, 36})
            for (uint32_t k = 0; k < n; ++k)
                d = cat({d, item(code, code * 10u + k)});
        for (uint8_t first = 1; first <= 4; ++first)
            for (uint32_t k = 0; k < n; ++k)
                d = cat({d, long_text(first, "t" + std::to_string(first) + std::to_string(k))});
        return vq_data({d});
    };
    // Count 0 leaves entries null. A count the elements cannot fill, even 0x7FFFFFFF, one entry
    // short, or a missing item 30 is malformed.
    run({
        {"two entries", 22, data(2, 2), 2080, 2080,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf22_record>();
             // Item 30 sent as 2 reads back as 10.
             EXPECT_EQ(v.item30, 10);
             ASSERT_EQ(v.count, 2);
             // the first element of each group fills the last entry
             EXPECT_EQ(v.entries[1].item38, 380);
             // Within a group the first element fills the last entry: 380, for k = 0, goes to
             // entries[1] and 381 to entries[0].
             EXPECT_EQ(v.entries[0].item38, 381);
             EXPECT_EQ(v.entries[0].item31, 311);
             EXPECT_EQ(v.entries[0].item33, 331);
             EXPECT_EQ(v.entries[0].item32, 321);
             EXPECT_EQ(v.entries[0].item34, 341);
             EXPECT_EQ(v.entries[0].item35, 351);
             EXPECT_EQ(v.entries[1].item36, 360);
             EXPECT_STREQ(v.entries[1].text1, "t10");
             EXPECT_STREQ(v.entries[0].text2, "t21");
             EXPECT_STREQ(v.entries[1].text3, "t30");
             EXPECT_STREQ(v.entries[0].text4, "t41");
         }},
        {"no entries", 22, data(0, 0), 2080, 2080,
         [](const vq_decoded &r) { EXPECT_EQ(r.as<vq_conf22_record>().entries, nullptr); }},
        {"a count the elements cannot fill", 22, data(2, 100000), 2080, 24, malformed},
        {"the largest count", 22, data(0, 0x7FFFFFFF), 2080, 24, malformed},
        {"one entry short", 22, data(1, 2), 2080, 24, malformed},
        {"without item 30", 22, vq_data({code_int(6, 0), item(31, 2)}), 2080, 24, malformed},
    });
}

TEST(ValueQueryConf, Item23Selections)
{
    // A call identity, text items 3 and 19, and items 56 and 59.
    const bytes list = cat({element(0x10, {5, 6}), text_item(3, "three"), text_item(19, "nineteen"), item(56, 1),
                            item(59, 2)});
    // Only bits 4 to 6 set (0xF0) are malformed, as is code 32 in place of 33.
    run({
        {"selection 2", 23, vq_data({list, code_octet(33, 0x86)}), 2100, 2100,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf23_record>();
             // Code 33 with octet 0x86 gives selection 2, 0x81 gives 1 and 0x80 gives 0.
             EXPECT_EQ(v.selection, 2);
             EXPECT_EQ(v.run.count, 2);
             EXPECT_STREQ(v.item3_text, "three");
             EXPECT_STREQ(v.item19_text, "nineteen");
             EXPECT_EQ(v.item56, 1);
             EXPECT_EQ(v.item59, 2);
         }},
        {"no selection", 23, vq_data({list, code_octet(33, 0x80)}), 2100, 2100,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf23_record>();
             // With selection 0 the items present are not read: the texts are null and the
             // integers UBIX_ABSENT.
             EXPECT_EQ(v.selection, 0);
             EXPECT_EQ(v.item3_text, nullptr);
             EXPECT_EQ(v.item19_text, nullptr);
             EXPECT_EQ(v.item56, UBIX_ABSENT);
             EXPECT_EQ(v.item59, UBIX_ABSENT);
         }},
        {"bits 4 to 6 alone", 23, vq_data({list, code_octet(33, 0xF0)}), 2100, 24, malformed},
        {"item 3 without value octets", 23, vq_data({element(0x49, {0x83}), item(59, 2), code_octet(33, 0x81)}),
         2100, 2100,
         [](const vq_decoded &r) {
             const auto &v = r.as<vq_conf23_record>();
             // Selection 1 needs item 3, and without it the message is malformed.
             EXPECT_EQ(v.selection, 1);
             // An item 3 without value octets still gets an empty text inside the buffer.
             EXPECT_TRUE(r.inside(v.item3_text));
             EXPECT_STREQ(v.item3_text, "");
             EXPECT_EQ(v.item59, 2);
         }},
        {"without item 3", 23, vq_data({item(59, 2), code_octet(33, 0x81)}), 2100, 24, malformed},
        {"code 32", 23, vq_data({list, code_octet(32, 0x81)}), 2100, 24, malformed},
    });
}
