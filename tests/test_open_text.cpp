// The texts ubix_open and the identification items are made of: the split
// of the open argument, the pidname cut and the system text.
#include <gtest/gtest.h>

#include <string>

#include "descriptor/ident_items.h"
#include "descriptor/node_text.h"

TEST(NodeText, SplitsHostAndPort)
{
    // Each row gives a node text and the host and port split_node_text makes of it; without a port
    // the result is 9999.
    struct {
        const char *node;
        const char *host;
        int port;
    } cases[] = {
        {"host", "host", 9999},
        {"host:9999", "host", 9999},
        {"host:09999", "host", 9999},
        {"host:10000", "host", 10000},
        {"host:", "host", 0},
        {"host:70000", "host", 4464},
        {"host:abc", "host", 0},
        {"host: +12x", "host", 12},
        {"host:-1", "host", 65535},
        {"host:99999999999999", "host", static_cast<uint16_t>(99999999999999ull)},
        {"127.0.0.1:9000", "127.0.0.1", 9000},
        {"[fe80::1]:9000", "fe80::1", 9000},
        {"[::1]:", "::1", 0},
        {"::1", "::1", 9999},           // more colons, no brackets: all host
        {"[::1]", "[::1]", 9999},       // no port after the brackets
        {"fe80::1]:80", "fe80::1]:80", 9999},
        {":9999", "", 9999},
    };
    for (auto &c : cases) {
        node_target t;
        split_node_text(c.node, &t);
        EXPECT_STREQ(t.host, c.host) << c.node;
        // The port is kept to 16 bits: "70000" gives 70000 - 65536 = 4464 and "-1" gives 65535; an
        // empty or non-numeric port gives 0, and " +12x" reads 12. Brackets split only in the form
        // "[host]:port"; a text with more than one colon and no such form stays whole as the host.
        EXPECT_EQ(t.port, c.port) << c.node;
    }
}

TEST(NodeText, OnlyTheFirst255CharactersCount)
{
    // the port lies beyond character 255 and is not seen
    const std::string node = std::string(255, 'h') + ":10000";
    // Only the first 255 characters are split, so the ":10000" after them is never seen and the
    // port stays 9999.
    node_target t;
    split_node_text(node.c_str(), &t);
    EXPECT_EQ(std::string(t.host), std::string(255, 'h'));
    EXPECT_EQ(t.port, 9999);
}

TEST(IdentItems, PidnameIsTheFirstWordOfTheCommandLine)
{
    struct {
        const char *line;
        const char *pidname;
    } cases[] = {
        {"prog -x -y", "prog"},
        {"\"/opt/my app/prog\" -v", "\"/opt/my"},  // a quoted path is cut at its blank
        {"  \tprog arg", "  \tprog"},
        {"prog\targ", "prog"},
        {"prog", "prog"},
        {"", ""},
    };
    char out[ITEM_VALUE_SIZE];
    for (auto &c : cases) {
        // The pidname ends at the first blank or tab after the word, keeping any leading blanks
        // and tabs, and is cut to 255 characters.
        pidname_from_command_line(c.line, out);
        EXPECT_STREQ(out, c.pidname) << c.line;
    }
    const std::string longword(300, 'w');
    pidname_from_command_line(longword.c_str(), out);
    EXPECT_EQ(std::string(out), std::string(255, 'w'));
}

TEST(IdentItems, SystemTextByFamily)
{
    struct {
        uint32_t packed;
        const char *text;
    } cases[] = {
        {6u | 8u << 8 | 12u << 16, "Windows NT/2000 6.8.12"},
        {5u | 1u << 8 | 2600u << 16, "Windows NT/2000 5.1.2600"},
        {0x80000000u | 3u | 10u << 8 | 0x7123u << 16, "Win32s 3.10.28963"},
        {0x80000000u | 4u | 10u << 8 | 0x0222u << 16, "Windows 95/98(No build number) 4.10.0"},
    };
    char out[ITEM_VALUE_SIZE];
    for (auto &c : cases) {
        // The packed value holds the major version in the low byte, the minor in the next and the
        // build in bits 16 to 30; with the top bit set, major 3 prints as Win32s with build 0x7123
        // = 28963, and major 4 as Windows 95/98 with build 0.
        system_from_version(c.packed, out);
        EXPECT_STREQ(out, c.text);
    }
}
