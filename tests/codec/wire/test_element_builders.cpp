// The data part's length field and the element builders: the octets they
// append, the moves of the content when the length field grows, and the
// limits they refuse.
#include <gtest/gtest.h>

#include <climits>
#include <numeric>

#include "codec/wire/element_builders.h"
#include "support/data_part_buf.h"

using bytes = std::vector<uint8_t>;

namespace {

// n content octets 0, 1, 2, ... appended one by one.
void fill(data_part_buf &d, int n)
{
    // Each put_octet can lengthen the length field, which moves the content already written.
    for (int i = 0; i < n; ++i)
        put_octet(d.b, i & 0xFF);
}

bytes counting(int n)
{
    bytes v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return v;
}

} // namespace

TEST(DataPart, LengthFieldFormsAndExtraOctets)
{
    // Extra length octets: 0 for up to 127, 1 for 128 to 255, and 2 from 256. A negative count
    // gives 0. For example, 1005 gives a total of 1007.
    struct { int32_t n; int extra; } cases[] = {
        {-5, 0}, {0, 0}, {127, 0}, {128, 1}, {255, 1}, {256, 2}, {1005, 2},
    };
    for (auto c : cases) {
        EXPECT_EQ(length_extra_bytes(c.n), c.extra) << c.n;
        if (c.n < 0)
            continue;
        data_part_buf d;
        ASSERT_EQ(set_data_length(d.b, static_cast<uint32_t>(c.n)), 0);
        EXPECT_EQ(get_data_length(d.b), c.n);
        EXPECT_EQ(data_length_total(d.b), c.n + c.extra);
    }
    data_part_buf d;
    // The content limit is 1005. A refused set returns 1 and leaves the length as it was, which
    // here is 0.
    EXPECT_EQ(set_data_length(d.b, 1006), 1);
    EXPECT_EQ(set_data_length(d.b, 0xFFFFFFFFu), 1);  // compared unsigned
    EXPECT_EQ(get_data_length(d.b), 0);
}

TEST(DataPart, ContentMovesIntactWhenTheFieldGrows)
{
    // 0xB3 becomes the operation octet of the 02 01 B3 40 header, and d.b[4] is the short-form
    // length.
    data_part_buf d(0xB3);
    fill(d, 127);
    EXPECT_EQ(d.b[4], 127);
    // The 128th octet switches the field to 0x81 128, moving all 127 earlier octets one place to
    // the right.
    put_octet(d.b, 0xAA);  // 128 octets: 0x81 128
    EXPECT_EQ(bytes(d.b, d.b + 6), (bytes{0x02, 0x01, 0xB3, 0x40, 0x81, 128}));
    bytes want = counting(127);
    want.push_back(0xAA);
    EXPECT_EQ(d.content(), want);

    for (int i = 128; i < 255; ++i)
        put_octet(d.b, i);
    want = counting(255);
    want[127] = 0xAA;
    EXPECT_EQ(d.content(), want);
    // The 256th octet moves the content again, this time to the two-octet form 0x82 0x01 0x00.
    put_octet(d.b, 0xBB);  // 256 octets: 0x82 0x01 0x00
    EXPECT_EQ(bytes(d.b + 4, d.b + 7), (bytes{0x82, 0x01, 0x00}));
    want.push_back(0xBB);
    EXPECT_EQ(d.content(), want);
}

TEST(DataPart, ContentLimitIs1005Octets)
{
    data_part_buf d;
    fill(d, 1000);
    // Only the first three entries are set; the rest are zero. Only counts 3 and 4 are used.
    const uint8_t five[5] = {1, 2, 3};
    // A tag, a length octet and 4 octets make 6, and 1000 + 6 exceeds 1005. The refused element
    // leaves the length at 1000.
    EXPECT_EQ(unwound([&] { put_element(d.b, 0x10, 0, 4, five); }), C_TOOBIG);  // 6 octets
    EXPECT_EQ(get_data_length(d.b), 1000);
    // 1000 + 5 = 1005 = 0x03ED, which fills the buffer: the header plus the total equals
    // DATA_PART_SIZE.
    put_element(d.b, 0x10, 0, 3, five);  // exactly 1005
    EXPECT_EQ(bytes(d.b + 4, d.b + 7), (bytes{0x82, 0x03, 0xED}));
    EXPECT_EQ(data_length_total(d.b) + DATA_HEADER, DATA_PART_SIZE);
    // Even one more octet is refused, and the last content octet stays 3.
    EXPECT_EQ(unwound([&] { put_octet(d.b, 0x96); }), C_TOOBIG);
    EXPECT_EQ(get_data_length(d.b), 1005);
    EXPECT_EQ(d.content().back(), 3);
}

TEST(Elements, BuildersAppendTheirOctets)
{
    const uint8_t p[] = {0x31, 0x32, 0x33};
    struct {
        const char *what;
        void (*build)(uint8_t *, const uint8_t *);
        bytes want;
    } cases[] = {
        {"element with mask", [](uint8_t *dp, const uint8_t *q) { put_element(dp, 0x10, 0x80, 3, q); },
         {0x10, 0x03, 0x31, 0x32, 0xB3}},
        {"element, no octets: mask reaches nothing", [](uint8_t *dp, const uint8_t *) { put_element(dp, 0x10, 0x80, 0, nullptr); },
         {0x10, 0x00}},
        {"b with mask", [](uint8_t *dp, const uint8_t *q) { put_element_b(dp, 0x49, 0x81, 0x80, 2, q); },
         {0x49, 0x03, 0x81, 0x31, 0xB2}},
        {"b, empty text item", [](uint8_t *dp, const uint8_t *) { put_element_b(dp, 0x49, 0x05, 0x80, 0, nullptr); },
         {0x49, 0x01, 0x05}},
        {"flag element", [](uint8_t *dp, const uint8_t *) { put_element_b(dp, 0x51, 0x82, 0, 0, nullptr); },
         {0x51, 0x01, 0x82}},
        {"number element", [](uint8_t *dp, const uint8_t *q) { put_element_b(dp, 0x70, 0x80, 0, 2, q); },
         {0x70, 0x03, 0x80, 0x31, 0x32}},
        {"bc unchanged", [](uint8_t *dp, const uint8_t *q) { put_element_bc(dp, 0x02, 0x01, 0xC0, 3, q); },
         {0x02, 0x05, 0x01, 0xC0, 0x31, 0x32, 0x33}},
        {"bc_ext sets bit 7 of the last", [](uint8_t *dp, const uint8_t *q) { put_element_bc_ext(dp, 0x02, 0x01, 0xC0, 3, q); },
         {0x02, 0x05, 0x01, 0xC0, 0x31, 0x32, 0xB3}},
        {"two-octet element", [](uint8_t *dp, const uint8_t *) { put_element_bc_ext(dp, 0x4A, 0x01, 0x82, 0, nullptr); },
         {0x4A, 0x02, 0x01, 0x82}},
        {"octet arguments keep their low eight bits", [](uint8_t *dp, const uint8_t *) { put_element_b(dp, 0x151, 0x382, 0, 0, nullptr); },
         {0x51, 0x01, 0x82}},
    };
    for (auto &c : cases) {
        data_part_buf d;
        // Every case starts with 0x96 already in the content, which shows that builders append
        // after it. The mask is ORed into the last payload octet (0x33 to 0xB3). The leading octet
        // of the _b builders counts in the length, and octet arguments keep only their low eight
        // bits.
        put_octet(d.b, 0x96);
        c.build(d.b, p);
        const bytes got = d.content();
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], 0x96) << c.what;  // what was there before stays
        EXPECT_EQ(bytes(got.begin() + 1, got.end()), c.want) << c.what;
    }
}

TEST(Elements, IntegerGroups)
{
    // The value is written in 7-bit groups, most significant first, after the 0x07 item octet,
    // with 0x80 on the last group. For example, 16384 = 1 * 128 * 128 gives 01 00 80, and
    // 0xFFFFFFFF needs five groups, the first being 0x0F.
    struct { uint32_t v; bytes want; } cases[] = {
        {0, {0x49, 0x02, 0x07, 0x80}},
        {127, {0x49, 0x02, 0x07, 0xFF}},
        {128, {0x49, 0x03, 0x07, 0x01, 0x80}},
        {16383, {0x49, 0x03, 0x07, 0x7F, 0xFF}},
        {16384, {0x49, 0x04, 0x07, 0x01, 0x00, 0x80}},
        {268435455, {0x49, 0x05, 0x07, 0x7F, 0x7F, 0x7F, 0xFF}},
        {268435456, {0x49, 0x06, 0x07, 0x01, 0x00, 0x00, 0x00, 0x80}},
        {0xFFFFFFFF, {0x49, 0x06, 0x07, 0x0F, 0x7F, 0x7F, 0x7F, 0xFF}},
    };
    for (auto &c : cases) {
        data_part_buf d;
        put_int_element(d.b, 0x49, 0x07, c.v);
        EXPECT_EQ(d.content(), c.want) << c.v;
    }
}

TEST(Elements, PartyElement)
{
    uint8_t three[] = {0x01, 0x02, 0x03};
    uint8_t six[] = {1, 2, 3, 4, 5, 6};
    // The octets are used when the pointer is set and the count is positive. The integer is used
    // only when the pointer is null and the count is 0: 300 = 2 * 128 + 44 gives 02 AC. Other
    // combinations write nothing, except that six octets or a negative count give C_BADPMATCH.
    struct { party_sub sub; bytes want; int code; } cases[] = {
        {{nullptr, 0, 300}, {0x44, 0x02, 0x02, 0xAC}, 0},
        {{nullptr, 0, -1}, {0x44, 0x01, 0xFF}, 0},
        {{nullptr, 0, 5}, {0x44, 0x01, 0x85}, 0},
        {{three, 3, 77}, {0x44, 0x03, 0x01, 0x02, 0x83}, 0},  // octets win over the integer
        {{three, 0, 0}, {}, 0},
        {{nullptr, 3, 0}, {}, 0},
        {{six, 6, 0}, {}, C_BADPMATCH},
        {{six, -1, 0}, {}, C_BADPMATCH},
    };
    for (auto &c : cases) {
        data_part_buf d;
        EXPECT_EQ(unwound([&] { put_element_44(d.b, &c.sub); }), c.code) << c.sub.count << " " << c.sub.value;
        EXPECT_EQ(d.content(), c.want) << c.sub.count << " " << c.sub.value;
    }
}

TEST(Elements, RefusedRunsLeaveTheDataPartAlone)
{
    // The array is static so that the capture-less lambdas, which convert to function pointers,
    // can refer to it. The element's length octet holds at most 255, so each leading octet that a
    // builder adds lowers the limit by one.
    static uint8_t big[300];
    std::iota(big, big + sizeof big, 0);
    struct { const char *what; void (*build)(uint8_t *); int code; } cases[] = {
        // the element's own length octet holds at most 255
        {"255 octets fit", [](uint8_t *dp) { put_element(dp, 0x7e, 0, 255, big); }, 0},
        {"256 octets do not", [](uint8_t *dp) { put_element(dp, 0x7e, 0, 256, big); }, C_TOOBIG},
        {"b: 254 fit", [](uint8_t *dp) { put_element_b(dp, 0x7e, 1, 0, 254, big); }, 0},
        {"b: 255 do not", [](uint8_t *dp) { put_element_b(dp, 0x7e, 1, 0, 255, big); }, C_TOOBIG},
        {"bc: 253 fit", [](uint8_t *dp) { put_element_bc(dp, 0x02, 1, 0xC0, 253, big); }, 0},
        {"bc_ext: 254 do not", [](uint8_t *dp) { put_element_bc_ext(dp, 0x02, 1, 0xC0, 254, big); }, C_TOOBIG},
        {"null octets with a count", [](uint8_t *dp) { put_element(dp, 0x10, 0, 2, nullptr); }, C_BADPMATCH},
        {"negative count", [](uint8_t *dp) { put_element_b(dp, 0x7e, 1, 0, -1, big); }, C_BADVALUE},
        {"count at the int32 limit", [](uint8_t *dp) { put_element_b(dp, 0x7e, 1, 0, INT32_MAX, big); }, C_TOOBIG},
        {"count just below it", [](uint8_t *dp) { put_element_bc(dp, 0x02, 1, 0xC0, INT32_MAX - 1, big); }, C_TOOBIG},
    };
    for (auto &c : cases) {
        data_part_buf d;
        put_octet(d.b, 0x96);
        EXPECT_EQ(unwound([&] { c.build(d.b); }), c.code) << c.what;
        // A refused run leaves only the 0x96. An accepted one has its length octet at content[2],
        // equal to the size less 0x96, the tag and the length octet.
        if (c.code != 0)
            EXPECT_EQ(d.content(), bytes{0x96}) << c.what;
        else
            EXPECT_EQ(static_cast<size_t>(d.content()[2]), d.content().size() - 3) << c.what;
    }
}

TEST(DataPart, LengthToLongForm)
{
    uint8_t buf[200] = {};
    buf[0] = 130;
    for (int i = 1; i <= 130; ++i)
        buf[i] = static_cast<uint8_t>(i);
    // Widening a length of 130 moves 130 octets one place to the right. With the end at buf + 131
    // there is no room, so the call returns 0 and nothing changes.
    EXPECT_EQ(length_to_long_form(buf, buf + 131), 0);  // no room for the move
    EXPECT_EQ(buf[0], 130);
    EXPECT_EQ(length_to_long_form(buf, buf + sizeof buf), 1);
    EXPECT_EQ(buf[0], 0x81);
    EXPECT_EQ(buf[1], 130);
    for (int i = 1; i <= 130; ++i)
        ASSERT_EQ(buf[i + 1], i);
    uint8_t shortlen[3] = {2, 7, 8};
    // A length of 2 is already short form and stays as it is, and the call returns 0.
    EXPECT_EQ(length_to_long_form(shortlen, shortlen + 3), 0);
    EXPECT_EQ(shortlen[0], 2);
}
