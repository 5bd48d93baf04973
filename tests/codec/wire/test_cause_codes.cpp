// Library cause codes: the element written for every code that is sent,
// the codes refused, and the mapping of received causes.
#include <gtest/gtest.h>

#include <set>

#include "codec/wire/cause_codes.h"
#include "support/data_part_buf.h"

using bytes = std::vector<uint8_t>;

namespace {

// Runs as an exported call would, with the raw-cause flag given.
struct in_call {
    explicit in_call(int raw = 0)
    {
        EXPECT_TRUE(call_prologue());
        current_ctx()->raw_cause_flag = raw;
    }
};

// (code, coding octet, value octet) of every code that is sent, as the
// cause tables give them; codes not listed are only ever received.
struct sent_cause { int code, coding, value; };
const sent_cause SENT[] = {
    {0, 0x80, 28}, {1, 0x80, 111}, {2, 0xE0, 40}, {3, 0x80, 50}, {4, 0xE0, 79}, {5, 0x80, 96},
    {6, 0x80, 100}, {7, 0xE0, 63}, {8, 0xE0, 86}, {9, 0x80, 98}, {10, 0x80, 81}, {11, 0xE0, 80},
    {12, 0x80, 102}, {13, 0xE0, 15}, {14, 0xE0, 11}, {15, 0x80, 17}, {16, 0x80, 18}, {17, 0xE0, 43},
    {18, 0xE0, 87}, {19, 0xE0, 27}, {20, 0xE0, 12}, {21, 0xE0, 13}, {22, 0xE0, 14}, {23, 0xE0, 16},
    {24, 0xE0, 41}, {25, 0x80, 16}, {26, 0x80, 42}, {27, 0x80, 99}, {28, 0xE0, 22}, {29, 0xE0, 42},
    {30, 0xE0, 46}, {31, 0xE0, 53}, {32, 0x80, 1}, {33, 0x80, 21}, {34, 0x80, 22}, {35, 0x80, 31},
    {36, 0x80, 34}, {37, 0x80, 41}, {38, 0x80, 58}, {39, 0x80, 88}, {40, 0x80, 95}, {41, 0x80, 97},
    {42, 0x80, 127}, {43, 0xE0, 19}, {46, 0xE0, 30}, {63, 0x80, 79}, {64, 0x80, 20}, {65, 0x80, 27},
    {68, 0xE0, 29},
};

// Received-only pairs (code, coding octet, value).
const sent_cause RECEIVED_ONLY[] = {
    {44, 0xE0, 20}, {45, 0xE0, 21}, {47, 0xE0, 38}, {49, 0x80, 52}, {50, 0xE0, 23}, {51, 0x80, 65},
    {52, 0xE0, 17}, {53, 0xE0, 18}, {54, 0x80, 82}, {55, 0xE0, 24}, {56, 0x80, 29}, {57, 0xE0, 25},
    {58, 0xE0, 26}, {59, 0xE0, 28}, {60, 0xE0, 31}, {61, 0xE0, 8}, {62, 0xE0, 9}, {66, 0xE0, 7},
    {67, 0xE0, 10}, {69, 0xE0, 5}, {70, 0xE0, 6}, {71, 0xE0, 4},
};

} // namespace

TEST(CauseCodes, EverySentCodeHasItsElementAndComesBack)
{
    in_call call;
    std::set<int> sendable;
    for (const auto &c : SENT) {
        sendable.insert(c.code);
        data_part_buf d(0xBE);
        put_cause_element(d.b, c.code);
        const bytes elem{0x08, 0x02, static_cast<uint8_t>(c.coding), static_cast<uint8_t>(c.value | 0x80)};
        EXPECT_EQ(d.content(), elem) << c.code;
        // as a received negative acknowledgement: 02 01 op 40 04 and the element
        const bytes msg = d.sent();
        ASSERT_EQ(msg.size(), 9u);
        EXPECT_EQ(nak_cause(msg.data(), 9), c.code);
        EXPECT_EQ(nak_cause(elem.data(), 4), c.code);
    }
    EXPECT_EQ(sendable.size(), 49u);
    // every other code, received-only codes and codes that are no codes at
    // all, is refused
    for (int code = -3; code <= 75; ++code) {
        if (sendable.count(code))
            continue;
        data_part_buf d;
        EXPECT_EQ(unwound([&] { put_cause_element(d.b, code); }), C_BADVALUE) << code;
    }
    data_part_buf d;
    EXPECT_EQ(unwound([&] { put_cause_element(d.b, INT32_MIN); }), C_BADVALUE);
}

TEST(CauseCodes, TablesHoldEveryCodeOnce)
{
    std::set<int> codes;
    for (const cause_row &r : itu_cause_map)
        EXPECT_TRUE(codes.insert(r.code).second) << r.code;
    for (const cause_row &r : net_cause_map)
        EXPECT_TRUE(codes.insert(r.code).second) << r.code;
    for (int code = 0; code <= 71; ++code)
        EXPECT_EQ(codes.count(code), code == 48 ? 0u : 1u) << code;
}

TEST(CauseCodes, ReceivedCauses)
{
    in_call call;
    for (const auto &c : RECEIVED_ONLY)
        EXPECT_EQ(map_cause(c.coding, c.value | 0x80), c.code) << c.code;
    struct { int coding, value, code; } cases[] = {
        {0x80, 0x82, 48},  // ITU-T value 2 is not in the table
        {0x80, 0x80, 48},  // nor is ITU-T value 0
        {0xE0, 0xFF, 48},  // network-specific 127
        {0xA0, 0x90, 1},   // coding standard 1
        {0xC0, 0x90, 1},   // coding standard 2
        {0x00, 0x10, 25},  // extension bits and location are ignored
        {0x6F, 0x16, 28},
    };
    for (auto c : cases)
        EXPECT_EQ(map_cause(c.coding, c.value), c.code) << c.coding << " " << c.value;
}

TEST(CauseCodes, RawCauseFlag)
{
    in_call call(1);
    EXPECT_EQ(map_cause(0xE0, 0x96), (3 << 16) | 22);
    EXPECT_EQ(map_cause(0x80, 0x90), 16);
    EXPECT_EQ(map_cause(0xA0, 0x90), (1 << 16) | 16);
    const uint8_t nak[] = {0x02, 0x01, 0x8D, 0x40, 0x04, 0x08, 0x02, 0xE0, 0x96};
    EXPECT_EQ(nak_cause(nak, 9), (3 << 16) | 22);
    current_ctx()->raw_cause_flag = 2;  // only exactly 1 asks for raw causes
    EXPECT_EQ(nak_cause(nak, 9), 28);
}

TEST(CauseCodes, NakCauseOfOtherDataParts)
{
    in_call call;
    const uint8_t three[] = {0x02, 0x01, 0xB3};
    const uint8_t no_cause[] = {0x02, 0x01, 0x8D, 0x40, 0x04, 0x10, 0x02, 0x80, 0x90};
    const uint8_t itu[] = {0x02, 0x01, 0x8D, 0x40, 0x04, 0x08, 0x02, 0x80, 0x90};
    EXPECT_EQ(nak_cause(three, 3), 1);
    EXPECT_EQ(nak_cause(no_cause, 9), 1);
    EXPECT_EQ(nak_cause(itu, 9), 25);
    EXPECT_EQ(nak_cause(itu, 8), 1);
    EXPECT_EQ(nak_cause(itu + 5, 4), 25);
}

TEST(CauseCodes, ElementNeedsRoomForFourOctets)
{
    in_call call;
    data_part_buf d;
    ASSERT_EQ(set_data_length(d.b, 1002), 0);
    EXPECT_EQ(unwound([&] { put_cause_element(d.b, 25); }), C_TOOBIG);
    EXPECT_EQ(get_data_length(d.b), 1002);
    ASSERT_EQ(set_data_length(d.b, 1001), 0);
    put_cause_element(d.b, 68);
    EXPECT_EQ(get_data_length(d.b), 1005);
    EXPECT_EQ(bytes(d.b + 5 + 2 + 1001, d.b + DATA_PART_SIZE), (bytes{0x08, 0x02, 0xE0, 0x9D}));
}
