// Text work on protocol lines without I/O: numbers, tokens, the "p" line
// and the rest of a "G" line.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/lib_errno.h"
#include "transport/msg_text.h"

namespace {

// The control part starts zeroed, so padding and unused node_id octets compare equal; snprintf
// cuts a node longer than node_id and keeps it zero-terminated.
ctl_part ctl(int32_t primitive, int32_t aseid, const char *node, int32_t sao_id)
{
    ctl_part c{};
    c.primitive = primitive;
    c.aseid = aseid;
    std::snprintf(c.node_id, sizeof c.node_id, "%s", node);
    c.sao_id = sao_id;
    return c;
}

// The buffer holds PUTMSG_LINE_MAX characters plus the newline and a terminating zero.
// format_msg_line returns the line's length, newline included, or a negative value when the line
// does not fit, shown here as "<refused>".
std::string p_line(const ctl_part &c, std::vector<uint8_t> data, int32_t len)
{
    char line[PUTMSG_LINE_MAX + 2];
    const int n = format_msg_line(c, data.data(), len, line, sizeof line);
    return n < 0 ? "<refused>" : std::string(line, static_cast<size_t>(n));
}

// Preset values of -99 show which fields parse_msg_text left untouched.
struct parsed {
    int rc;
    int32_t aseid = -99;
    char node[16] = {};
    int32_t len = -99;
    std::vector<uint8_t> octets;
};

// The rest gets a terminating zero, and the data buffer gets 8 octets of 0xEE beyond maxlen, so
// any octet written past maxlen shows in octets. len starts at -99 to prove the parser sets it.
parsed parse(const std::string &rest, int32_t maxlen = 1010)
{
    std::vector<char> line(rest.begin(), rest.end());
    line.push_back('\0');
    std::vector<uint8_t> out(static_cast<size_t>(maxlen) + 8, 0xEE);
    strbuf data{maxlen, -99, reinterpret_cast<char *>(out.data())};
    parsed p;
    set_lib_errno(0);
    p.rc = parse_msg_text(line.data(), &p.aseid, p.node, &data);
    p.len = data.len;
    p.octets = out;
    return p;
}

} // namespace

TEST(DecValue, ReadsLikeTheProtocolAndClamps)
{
    struct { const char *text; int32_t value; bool digits; } cases[] = {
        {"12", 12, true}, {"-10", -10, true}, {"  +7x", 7, true}, {"abc", 0, false}, {"", 0, false},
        {"-", 0, false}, {"99999999999999999999", INT32_MAX, true}, {"-99999999999999999999", INT32_MIN, true},
        {"2147483648", INT32_MAX, true}, {"-2147483648", INT32_MIN, true}, {"\t\r5", 5, true},
    };
    for (const auto &c : cases) {
        // digits starts as the opposite of the expected flag, so each check passes only if
        // dec_value writes it.
        bool digits = !c.digits;
        EXPECT_EQ(dec_value(c.text, &digits), c.value) << c.text;
        EXPECT_EQ(digits, c.digits) << c.text;
    }
}

TEST(NextToken, WalksBlankDelimitedTokens)
{
    const char *text = "  ab c  def ";
    const char *cursor = text;
    char buf[8];
    ASSERT_NE(next_token(&cursor, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "ab");
    // After a token the cursor rests on the blank that ended it, not past it.
    EXPECT_EQ(*cursor, ' ');
    ASSERT_NE(next_token(&cursor, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "c");
    ASSERT_NE(next_token(&cursor, buf, sizeof buf), nullptr);
    EXPECT_STREQ(buf, "def");
    EXPECT_EQ(next_token(&cursor, buf, sizeof buf), nullptr);

    const char *longer = "abcdefgh z";
    cursor = longer;
    // A token also needs room for its terminating zero. The refused token is still stepped over,
    // leaving the cursor on " z".
    EXPECT_EQ(next_token(&cursor, buf, sizeof buf), nullptr);  // 8 characters do not fit 8 octets
    EXPECT_STREQ(cursor, " z");
}

TEST(MessageLine, FormatsControlPartAndOctets)
{
    EXPECT_EQ(p_line(ctl(55, 2, "signal01", 0), {0x02, 0x01, 0x05}, 3), "p 55 2 signal01 0 3 / 2 1 5\n");
    EXPECT_EQ(p_line(ctl(7, 4, "signal99", 3), {0xAB, 0x00, 0x10}, 3), "p 7 4 signal99 3 3 / ab 0 10\n");
    // Each of these node texts is written as NULL. A length of -1 gives "-1 /" with no octets.
    for (const char *node : {"signal1", "signal123", "sig", "signalab", ""})
        EXPECT_EQ(p_line(ctl(55, 2, node, 0), {}, -1), "p 55 2 NULL 0 -1 /\n") << node;
    EXPECT_EQ(p_line(ctl(54, 8, "signal02", 1), {}, 0), "p 54 8 signal02 1 0 /\n");
    EXPECT_EQ(p_line(ctl(INT32_MIN, -1, "signal01", INT32_MAX), {}, -1),
              "p -2147483648 -1 signal01 2147483647 -1 /\n");
}

TEST(MessageLine, LargestDataPartFitsAndALongerOneIsRefused)
{
    std::vector<uint8_t> data(1100, 0xff);
    const ctl_part c = ctl(INT32_MIN, INT32_MIN, "signal01", INT32_MIN);
    // With every integer field at INT32_MIN, the widest decimal form, 1012 octets of ff still fit
    // the line limit; 1100 do not.
    const std::string line = p_line(c, data, 1012);
    ASSERT_NE(line, "<refused>");
    EXPECT_LE(line.size() - 1, static_cast<size_t>(PUTMSG_LINE_MAX));
    EXPECT_EQ(line.substr(line.size() - 4), " ff\n");
    // A line that cannot carry every octet is not cut short: it is refused.
    EXPECT_EQ(p_line(c, data, 1100), "<refused>");
}

TEST(MessageLine, NothingIsWrittenPastTheRoomGiven)
{
    const ctl_part c = ctl(21, 4, "", 8);
    const std::string head = "p 21 4 NULL 8";
    const uint8_t data[] = {0xab, 0xcd};
    struct { int32_t len; std::string line; } cases[] = {{-1, head + " -1 /\n"}, {2, head + " 2 / ab cd\n"}};
    // Each size is allocated exactly, so a write past it would land outside the allocation. Only
    // line length plus one, room for the terminating zero, may succeed.
    for (const auto &k : cases) {
        // from no room for the newline up to exactly the room the line needs
        for (size_t size = k.line.size() - 5; size <= k.line.size() + 1; ++size) {
            std::unique_ptr<char[]> line(new char[size]);
            const int n = format_msg_line(c, data, k.len, line.get(), size);
            // Sizes from five below the line's length up to its length all return -1, even when
            // just the zero has no room.
            if (size < k.line.size() + 1)
                EXPECT_EQ(n, -1) << k.line << " in " << size;
            else
                EXPECT_EQ(std::string(line.get(), static_cast<size_t>(n)), k.line) << size;
        }
    }
}

TEST(GetLine, ParsesMessageFields)
{
    parsed p = parse("12 signal03 3 / 2 1 ff");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.aseid, 12);
    EXPECT_STREQ(p.node, "signal03");
    EXPECT_EQ(p.len, 3);
    EXPECT_EQ(p.octets[0], 0x02);
    EXPECT_EQ(p.octets[1], 0x01);
    EXPECT_EQ(p.octets[2], 0xFF);
    // The 0xEE guard past the three octets is untouched.
    EXPECT_EQ(p.octets[3], 0xEE);  // nothing past the announced octets

    // "node5" comes back as NULL, as does the blank-holding node below, while "signal04" is kept
    // as sent.
    p = parse("12 node5 3 / 2 1 ff");
    ASSERT_EQ(p.rc, 0);
    EXPECT_STREQ(p.node, "NULL");

    p = parse("5 node with blanks 1 / 7");  // the node text may hold blanks
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.aseid, 5);
    EXPECT_STREQ(p.node, "NULL");
    EXPECT_EQ(p.len, 1);
    EXPECT_EQ(p.octets[0], 7);

    p = parse("9 signal04 0 /");
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.len, 0);
    EXPECT_STREQ(p.node, "signal04");
}

TEST(GetLine, HexOctetTokens)
{
    // Only the first two characters count ("abc" gives 0xAB), and a single digit is a whole octet.
    struct { const char *token; int value; } cases[] = {
        {"1f", 0x1F}, {"a", 0x0A}, {"abc", 0xAB}, {"AB", 0xAB}, {"F", 0x0F}, {"09", 0x09}, {"0", 0},
    };
    for (const auto &c : cases) {
        parsed p = parse(std::string("1 signal01 1 / ") + c.token);
        ASSERT_EQ(p.rc, 0) << c.token;
        EXPECT_EQ(p.octets[0], c.value) << c.token;
    }
    // A character outside the hex digits within the token, or a sign, fails the parse with
    // C_BADMSG.
    for (const char *bad : {"g", "1g", "x1", "-1", ":"}) {
        parsed p = parse(std::string("1 signal01 1 / ") + bad);
        EXPECT_EQ(p.rc, -1) << bad;
        EXPECT_EQ(lib_errno(), C_BADMSG) << bad;
    }
}

TEST(GetLine, MalformedLinesFail)
{
    const char *cases[] = {
        "",                        // no aseid
        "12 signal01 3 2 1 5",     // no "/"
        "12 signal01 3/ 2 1 5",    // "/" without a blank before it
        "12 3 / 2 1 5",            // empty node text
        "12 /",                    // nothing but the slash
        "12 signal01 3 / 2 1",     // fewer octets than announced
    };
    // Each case fails with -1 and C_BADMSG; lib_errno was cleared inside parse, so the check sees
    // only this parse.
    for (const char *c : cases) {
        parsed p = parse(c);
        EXPECT_EQ(p.rc, -1) << c;
        EXPECT_EQ(lib_errno(), C_BADMSG) << c;
    }
    // A token longer than the token buffer fails rather than overflow it.
    parsed p = parse("1 signal01 1 / " + std::string(MSG_TOKEN_SIZE + 10, 'a'));
    EXPECT_EQ(p.rc, -1);
}

TEST(GetLine, LengthBeyondTheBufferStoresOnlyWhatFits)
{
    std::string rest = "3 signal01 1500 /";
    for (int i = 0; i < 1500; ++i)
        rest += " 0";
    // len reports the announced 1500, but only maxlen (1010) octets are stored: octet 1009 is
    // written, octet 1010 keeps its 0xEE guard.
    parsed p = parse(rest, 1010);
    ASSERT_EQ(p.rc, 0);
    EXPECT_EQ(p.len, 1500);
    EXPECT_EQ(p.octets[1009], 0);
    EXPECT_EQ(p.octets[1010], 0xEE);
}
