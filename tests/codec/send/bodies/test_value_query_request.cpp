// The bodies of value query requests, built directly into a data part: the
// exact content each item sends, the row of value kinds it returns, and the
// code of every refused record.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "codec/send/bodies/value_query.h"
#include "support/data_part_buf.h"

namespace {

using bytes = std::vector<uint8_t>;

// A value query record of any form: the largest one, cleared, with the
// query item set.
union query {
    // make writes the header and item through bare. Each helper then sets its own form's fields,
    // and encode passes &q.bare.hdr with the length of the form under test.
    vq_record bare;
    vq_text_req text;
    vq_two_texts_req two;
    vq_text_marker_req marker;
    vq_code_text_req code_text;
    vq_call_id_req call_id;
    vq_item14_req i14;
};

query make(int32_t item)
{
    query q;
    // Clearing the whole union leaves every pointer null and every number zero unless a case sets
    // it: make(0) has no text, which item 0 refuses, and make(13) has no number, which item 13
    // refuses.
    std::memset(&q, 0, sizeof q);
    q.bare.hdr = {C_VQ_REQ, C_REQUEST, 2, 0};
    q.bare.item = item;
    return q;
}

// An item-14 record that is valid as it stands: codes 1 and 1, a text, no
// numbers, no bits.
query item14(int32_t second_code = 1)
{
    // Every field that item 14 checks starts valid, so each case changes just one of them.
    query q = make(14);
    q.i14.first_code = 1;
    q.i14.second_code = second_code;
    q.i14.text = const_cast<char *>("ab");
    // UBIX_ABSENT leaves out the number and octet elements.
    q.i14.number = UBIX_ABSENT;
    q.i14.octet_value = UBIX_ABSENT;
    return q;
}

struct outcome {
    int code;        // 0: encoded
    int32_t row;     // the result when encoded
    bytes content;   // the content octets when encoded
};

outcome encode(const query &q, uint32_t len)
{
    data_part_buf d;
    // -99 is never a row the encoder returns; the outcome keeps row and content only when code is
    // 0.
    int32_t row = -99;
    // unwound gives the code a failing encode ends with, and 0 when the encode returns normally;
    // d.b is the data part the body is written into.
    const int code = unwound([&] { row = encode_value_query(d.b, &q.bare.hdr, len); });
    return {code, code == 0 ? row : -99, code == 0 ? d.content() : bytes{}};
}

// Call identity octets: octets4 with count 3 is refused for item 9, while count 4 passes for item
// 16.
uint8_t octets2[2] = {0x11, 0x22};
uint8_t octets4[4] = {1, 2, 3, 4};

// len is passed as the record length, so a case can claim one octet less than its form to reach
// C_BADLNG.
struct request_case {
    const char *name;
    query q;
    uint32_t len;
    int code;
    bytes content;
};

query with_text(int32_t item, const char *t)
{
    query q = make(item);
    q.text.text = const_cast<char *>(t);
    return q;
}
query with_two(const char *a, const char *b)
{
    query q = make(3);
    q.two.text1 = const_cast<char *>(a);
    q.two.text2 = const_cast<char *>(b);
    return q;
}
query with_marker(int32_t marker)
{
    query q = with_text(4, "x");
    q.marker.marker = marker;
    return q;
}
query with_code_text(int32_t item, int32_t code, const char *t)
{
    query q = make(item);
    q.code_text.code = code;
    q.code_text.text = const_cast<char *>(t);
    return q;
}
query with_call_id(int32_t item, uint8_t *octets, int32_t count)
{
    query q = make(item);
    q.call_id.call_id = {octets, count};
    return q;
}

// Lengths of the bare form and of the one-text form.
constexpr uint32_t BARE = sizeof(vq_record);
constexpr uint32_t TEXT = sizeof(vq_text_req);

} // namespace

// A text is an 0x49 element whose length counts the selector octet and the characters, with bit 7
// set on the last character: "ab" after 0x81 gives 0x03 0x81 0x61 0xE2, and an empty text gives
// 0x01 0x81. Items 21, 24 and -1 give C_BADVALUE even with 4096 octets. Item 21 gives C_BADVALUE
// with a short length too, so the item is refused before the length is looked at.
TEST(ValueQueryRequest, ItemsAndTheirContent)
{
    const request_case cases[] = {
        {"item 0", with_text(0, "ab"), TEXT, 0, {0x96, 0x49, 0x03, 0x81, 0x61, 0xE2}},
        {"item 0 empty text", with_text(0, ""), TEXT, 0, {0x96, 0x49, 0x01, 0x81}},
        {"item 0 short", with_text(0, "ab"), TEXT - 1, C_BADLNG, {}},
        {"item 0 no text", make(0), TEXT, C_BADPMATCH, {}},
        {"item 1", make(1), BARE, 0, {0x96, 0x51, 0x01, 0x81}},
        {"item 2", with_text(2, "q"), TEXT, 0, {0x96, 0x49, 0x02, 0x89, 0xF1}},
        {"item 3", with_two("a", "b"), sizeof(vq_two_texts_req), 0,
         {0x96, 0x49, 0x02, 0x81, 0xE1, 0x49, 0x02, 0x83, 0xE2}},
        {"item 3 second text missing", with_two("a", nullptr), sizeof(vq_two_texts_req), C_BADPMATCH, {}},
        {"item 3 short", with_two("a", "b"), sizeof(vq_two_texts_req) - 1, C_BADLNG, {}},
        {"item 4 without the marker", with_marker(0), sizeof(vq_text_marker_req), 0, {0x96, 0x49, 0x02, 0x83, 0xF8}},
        {"item 4 with the marker", with_marker(UBIX_VQ4_MARKER), sizeof(vq_text_marker_req), 0,
         {0x96, 0x49, 0x02, 0x83, 0xF8, 0x4D, 0x01, 0xA3}},
        {"item 5", make(5), BARE, 0, {0x96, 0x49, 0x01, 0x80}},
        {"item 6", with_text(6, "c"), TEXT, 0, {0x96, 0x49, 0x02, 0x81, 0xE3, 0x4D, 0x01, 0x8D}},
        {"item 7", make(7), BARE, 0, {0x96, 0x4D, 0x01, 0x81}},
        {"item 8", with_text(8, "c"), TEXT, 0, {0x96, 0x49, 0x02, 0x83, 0xE3, 0x4D, 0x01, 0x9C}},
        {"item 9 no call identity", with_call_id(9, nullptr, 0), sizeof(vq_call_id_req), 0, {0x96, 0x4D, 0x01, 0x9B}},
        {"item 9 two octets", with_call_id(9, octets2, 2), sizeof(vq_call_id_req), 0,
         {0x10, 0x02, 0x11, 0x22, 0x96, 0x4D, 0x01, 0x9B}},
        {"item 9 count 3", with_call_id(9, octets4, 3), sizeof(vq_call_id_req), C_BADPMATCH, {}},
        {"item 9 null octets", with_call_id(9, nullptr, 2), sizeof(vq_call_id_req), C_BADPMATCH, {}},
        {"item 9 short", with_call_id(9, nullptr, 0), sizeof(vq_call_id_req) - 1, C_BADLNG, {}},
        {"item 10", with_text(10, "12"), TEXT, 0, {0x6C, 0x03, 0x80, 0x31, 0x32, 0x96, 0x4D, 0x01, 0x9D}},
        {"item 11", with_text(11, "1"), TEXT, 0, {0x6C, 0x02, 0x80, 0x31, 0x96, 0x4D, 0x01, 0x83}},
        {"item 12", with_text(12, "1"), TEXT, 0, {0x6C, 0x02, 0x80, 0x31, 0x96, 0x48, 0x01, 0x8C}},
        {"item 13", with_text(13, "1"), TEXT, 0, {0x6C, 0x02, 0x80, 0x31, 0x96, 0x48, 0x01, 0x8A}},
        {"item 13 no number", make(13), TEXT, C_BADPMATCH, {}},
        {"item 15", with_code_text(15, 5, "z"), sizeof(vq_code_text_req), 0,
         {0x96, 0x49, 0x01, 0x95, 0x49, 0x02, 0x85, 0xFA}},
        {"item 15 no text", with_code_text(15, 5, nullptr), sizeof(vq_code_text_req), C_BADPMATCH, {}},
        {"item 16", with_call_id(16, octets4, 4), sizeof(vq_call_id_req), 0,
         {0x10, 0x04, 1, 2, 3, 4, 0x96, 0x4D, 0x01, 0xA0}},
        {"item 17", make(17), BARE, 0, {0x96, 0x4D, 0x01, 0x85}},
        {"item 18 code 3", with_code_text(18, 3, "t"), sizeof(vq_code_text_req), 0,
         {0x96, 0x49, 0x02, 0x83, 0xF4, 0x4D, 0x01, 0x82}},
        {"item 18 code 19", with_code_text(18, 19, "t"), sizeof(vq_code_text_req), 0,
         {0x96, 0x49, 0x02, 0x93, 0xF4, 0x4D, 0x01, 0x82}},
        {"item 18 code 4", with_code_text(18, 4, "t"), sizeof(vq_code_text_req), C_BADPMATCH, {}},
        {"item 18 no text", with_code_text(18, 3, nullptr), sizeof(vq_code_text_req), C_BADPMATCH, {}},
        {"item 18 short", with_code_text(18, 3, "t"), sizeof(vq_code_text_req) - 1, C_BADLNG, {}},
        {"item 19 empty text", with_text(19, ""), TEXT, 0, {0x96, 0x49, 0x01, 0x83, 0x4D, 0x01, 0xA1}},
        {"item 20", make(20), BARE, 0, {0x96, 0x4D, 0x01, 0xA2}},
        {"item 21", make(21), 4096, C_BADVALUE, {}},
        {"item 22 empty text", with_text(22, ""), TEXT, 0, {0x96, 0x49, 0x01, 0x83, 0x4D, 0x01, 0xA4}},
        {"item 23", with_text(23, "v"), TEXT, 0, {0x96, 0x49, 0x02, 0x83, 0xF6, 0x4D, 0x01, 0xA6}},
        {"item 23 empty text", with_text(23, ""), TEXT, C_BADPMATCH, {}},
        {"item 24", make(24), 4096, C_BADVALUE, {}},
        {"item -1", make(-1), 4096, C_BADVALUE, {}},
        {"item 21 short", make(21), BARE, C_BADVALUE, {}},
    };
    // SCOPED_TRACE names the case in every failure message below it.
    for (const request_case &c : cases) {
        SCOPED_TRACE(c.name);
        const outcome o = encode(c.q, c.len);
        EXPECT_EQ(o.code, c.code);
        if (c.code == 0) {
            EXPECT_EQ(o.content, c.content);
            // Every item in this table returns row 0; the rows of item 14 are checked in its own
            // tests.
            EXPECT_EQ(o.row, 0);
        }
    }
}

// sent gives the whole data part, so this case also pins down the five octets that precede the
// content the other cases compare.
TEST(ValueQueryRequest, Item5SendsItsWholeDataPart)
{
    data_part_buf d;
    const query q = make(5);
    EXPECT_EQ(encode_value_query(d.b, &q.bare.hdr, BARE), 0);
    EXPECT_EQ(d.sent(), (bytes{0x02, 0x01, 0x8C, 0x40, 0x04, 0x96, 0x49, 0x01, 0x80}));
}

// A list octet names a bit as octet times 8 plus bit, in its low seven bits: 0x2B is 43, octet 5
// bit 3, and 0x56 is 86, octet 10 bit 6. The bitmap element is 0x53 and a length, then octets 0 up
// to the highest one set, with bit 7 set on the last, so octet 10 bit 6 ends in 0xC0. Each second
// code has its own highest allowed bit and its own row: code 1 allows octet 5 bit 3 and returns
// 88.
TEST(ValueQueryRequest, Item14BitmapNumbersAndRow)
{
    const bytes head = {0x96, 0x49, 0x02, 0x94, 0x81, 0x49, 0x03, 0x81, 0x61, 0xE2};  // second code 1
    uint8_t bit_5_3[] = {0x2B};
    uint8_t bit_5_4[] = {0x2C};
    uint8_t bit_1_0[] = {0x08};
    uint8_t bit_2_1[] = {0x11};
    // octet 2 bit 0; octet 0 bit 7 sets nothing; bit 7 of a list octet is ignored
    uint8_t bit_2_0_and_7[] = {0x10, 0x07, 0x82};
    uint8_t bit_10_6[] = {0x56};
    uint8_t bit_10_7[] = {0x57};
    struct bits_case {
        const char *name;
        int32_t second_code;
        uint8_t *bits;
        int32_t count;
        int code;
        int32_t row;
        bytes bitmap;  // the bitmap element
    } cases[] = {
        {"code 1, octet 5 bit 3", 1, bit_5_3, 1, 0, 88, {0x53, 0x06, 0, 0, 0, 0, 0, 0x88}},
        {"code 1, octet 5 bit 4", 1, bit_5_4, 1, C_BADVALUE, 0, {}},
        {"code 1, no bits", 1, nullptr, 0, 0, 88, {0x53, 0x01, 0x80}},
        {"code 1, negative count", 1, nullptr, -3, 0, 88, {0x53, 0x01, 0x80}},
        {"code 1, null list", 1, nullptr, 1, C_BADPMATCH, 0, {}},
        {"code 9, octet 1 bit 0", 9, bit_1_0, 1, 0, 160, {0x53, 0x02, 0x00, 0x81}},
        {"code 9, octet 2 bit 1", 9, bit_2_1, 1, C_BADVALUE, 0, {}},
        {"code 12, octet 2 bit 1", 12, bit_2_1, 1, 0, 136, {0x53, 0x03, 0, 0, 0x82}},
        {"code 12, bit 7", 12, bit_2_0_and_7, 3, 0, 136, {0x53, 0x03, 0x04, 0, 0x81}},
        {"code 3, octet 10 bit 6", 3, bit_10_6, 1, 0, 0, {0x53, 0x0B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
        {"code 19, octet 10 bit 7", 19, bit_10_7, 1, C_BADVALUE, 0, {}},
    };
    for (const bits_case &c : cases) {
        SCOPED_TRACE(c.name);
        query q = item14(c.second_code);
        q.i14.bits = c.bits;
        // No bits, or a negative count, still writes the one-octet bitmap 0x80; a positive count
        // with a null list gives C_BADPMATCH.
        q.i14.bit_count = c.count;
        const outcome o = encode(q, sizeof(vq_item14_req));
        // ASSERT stops the case on a wrong code, so content is never compared for a case that
        // failed.
        ASSERT_EQ(o.code, c.code);
        if (c.code != 0)
            continue;
        EXPECT_EQ(o.row, c.row);
        bytes want = head;
        // Octet 7 of head is 0x80 with the second code: 0x81 for code 1, and 0x8C for code 12.
        want[7] = static_cast<uint8_t>(0x80 | c.second_code);
        want.insert(want.end(), c.bitmap.begin(), c.bitmap.end());
        EXPECT_EQ(o.content, want);
    }
}

// A number is written after 0x97 as ASCII digits, with bit 7 set on the last: 4 gives 0xB4 and 30
// gives 0x33 0xB0. The narrow range takes 4 but not 5, and the wide range takes 30 but not 31. The
// octet value is written after 0x96 in seven-bit groups, 255 as 0x01 0xFF and 0 as 0x80, and it
// follows the number when both are set.
TEST(ValueQueryRequest, Item14CodesAndNumbers)
{
    const bytes head = {0x96, 0x49, 0x02, 0x94, 0x81, 0x49, 0x03, 0x81, 0x61, 0xE2};
    const bytes no_bits = {0x53, 0x01, 0x80};
    struct number_case {
        const char *name;
        int32_t first_code, second_code, wide, number, octet;
        const char *text;
        int code;
        bytes middle;  // between the text item and the bitmap
    } cases[] = {
        {"number 4, narrow", 1, 1, 0, 4, UBIX_ABSENT, "ab", 0, {0x49, 0x02, 0x97, 0xB4}},
        {"number 5, narrow", 1, 1, 0, 5, UBIX_ABSENT, "ab", C_BADPMATCH, {}},
        {"number 30, wide", 1, 1, 1, 30, UBIX_ABSENT, "ab", 0, {0x49, 0x03, 0x97, 0x33, 0xB0}},
        {"number 31, wide", 1, 1, 1, 31, UBIX_ABSENT, "ab", C_BADPMATCH, {}},
        {"number -1", 1, 1, 1, -1, UBIX_ABSENT, "ab", C_BADPMATCH, {}},
        {"octet 255", 1, 1, 0, UBIX_ABSENT, 255, "ab", 0, {0x49, 0x03, 0x96, 0x01, 0xFF}},
        {"octet 256", 1, 1, 0, UBIX_ABSENT, 256, "ab", C_BADPMATCH, {}},
        {"octet -1", 1, 1, 0, UBIX_ABSENT, -1, "ab", C_BADPMATCH, {}},
        {"both", 1, 1, 0, 0, 0, "ab", 0, {0x49, 0x02, 0x97, 0xB0, 0x49, 0x02, 0x96, 0x80}},
        {"first code 2", 2, 1, 0, UBIX_ABSENT, UBIX_ABSENT, "ab", C_BADPMATCH, {}},
        {"second code 2", 1, 2, 0, UBIX_ABSENT, UBIX_ABSENT, "ab", C_BADPMATCH, {}},
        {"no text", 1, 1, 0, UBIX_ABSENT, UBIX_ABSENT, nullptr, C_BADPMATCH, {}},
    };
    for (const number_case &c : cases) {
        SCOPED_TRACE(c.name);
        query q = item14(c.second_code);
        q.i14.first_code = c.first_code;
        q.i14.wide_range = c.wide;
        q.i14.number = c.number;
        q.i14.octet_value = c.octet;
        q.i14.text = const_cast<char *>(c.text);
        const outcome o = encode(q, sizeof(vq_item14_req));
        ASSERT_EQ(o.code, c.code);
        if (c.code != 0)
            continue;
        bytes want = head;
        want.insert(want.end(), c.middle.begin(), c.middle.end());
        want.insert(want.end(), no_bits.begin(), no_bits.end());
        EXPECT_EQ(o.content, want);
    }
    // Item 14 needs its whole form; one octet short is refused.
    EXPECT_EQ(encode(item14(), sizeof(vq_item14_req) - 1).code, C_BADLNG);
}
