// label: threads
// Switch display text in 16-bit characters: the shift, the two columns of
// the character map, and the locale name that chooses the column.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "codec/text/display_charmap.h"
#include "codec/text/display_text.h"
#include "codec/text/locale_group.h"
#include "platform/runtime_locale.h"

namespace {

// Sets the three locale variables; a null value unsets one.
void locale_env(const char *lc_all, const char *lc_ctype, const char *lang)
{
    const char *names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    const char *values[] = {lc_all, lc_ctype, lang};
    for (int i = 0; i < 3; ++i) {
        if (values[i])
            setenv(names[i], values[i], 1);
        else
            unsetenv(names[i]);
    }
}

constexpr uint16_t UNTOUCHED = 0xBEEF;

// Converts src into a buffer of exactly strlen(src) + 1 characters, the
// room the caller must give (a write past it is an overrun under
// AddressSanitizer), first filled with UNTOUCHED.
std::vector<uint16_t> wide(const char *src)
{
    std::vector<uint16_t> out(std::strlen(src) + 1, UNTOUCHED);
    display_to_wide(out.data(), src);
    return out;
}

// What that buffer must hold: the characters, a zero, and the rest untouched.
std::vector<uint16_t> buffer_of(std::vector<uint16_t> chars, const char *src)
{
    chars.push_back(0);
    chars.resize(std::strlen(src) + 1, UNTOUCHED);
    return chars;
}

using chars = std::vector<uint16_t>;

} // namespace

TEST(DisplayText, Conversions)
{
    struct conv_case {
        const char *lang;
        const char *src;
        chars expected;
    };
    const conv_case cases[] = {
        {"C", "abc", {0x61, 0x62, 0x63}},
        {"C", "", {}},
        {"C", "~c~", {0x2A}},
        {"C", "~c", {0x2A}},
        {"jpn", "~c", {0x2A}},  // never the Japanese 0x03B5 of code 0xE3
        {"C", "x~b", {0x78, 0xDF}},
        {"C", "~`", {0xEC}},
        {"jpn", "~`", {0x03B1}},
        {"C", "~!", {0xEF}},
        {"jpn", "~!", {0xFF61}},
        {"C", "a~`a~a", {0x61, 0xEC, 0xE4, 0x61}},  // the shift turns off again
        {"C", "~~", {}},
        {"C", "~\xE0", {0xEC}},              // a shifted octet with bit 7 already set
        {"C", "~\x7F~a", {0x0000, 0x61}},   // code 0xFF has no character: a 0 is written
        {"jpn", "~\x01", {0x0000}},          // nor has 0x81 in the Japanese column
        {"C", "\xE9\x80", {0x00E9, 0x0080}}, // unshifted octets with bit 7 widen unsigned
        {"jpn", "\xFF", {0x00FF}},
    };
    for (const conv_case &c : cases) {
        locale_env(nullptr, nullptr, c.lang);
        EXPECT_EQ(wide(c.src), buffer_of(c.expected, c.src)) << c.lang << " \"" << c.src << '"';
    }
}

TEST(DisplayText, NullTextGivesLoneZeroAndNullDestinationIsIgnored)
{
    uint16_t out[2] = {UNTOUCHED, UNTOUCHED};
    display_to_wide(out, nullptr);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], UNTOUCHED);
    display_to_wide(nullptr, "abc");
    display_to_wide(nullptr, nullptr);
}

TEST(DisplayText, LocaleGroups)
{
    struct group_case {
        const char *name;
        int group;
    };
    const group_case cases[] = {
        {nullptr, 0},
        {"", 0},
        {"C", 0},
        {"english", 0},  // a prefix of "english-american"
        {"u", 0},
        {"Japan", 3},    // case-sensitive
        {"esp", 1},
        {"german", 1},
        {"faroese", 1},
        {"japanese", 2},
        {"jpn", 2},
        {"ja", 2},
        {"j", 2},
        {"japanese2", 3},  // longer than every list name it begins with
        {"ja_JP.UTF-8", 3},
        {"en_US.UTF-8", 3},
        {"Japanese_Japan.932", 3},
        {"POSIX", 3},
    };
    for (const group_case &c : cases)
        EXPECT_EQ(locale_group(c.name), c.group) << (c.name ? c.name : "(null)");
}

TEST(DisplayText, LocaleNameFromTheEnvironment)
{
    struct env_case {
        const char *lc_all, *lc_ctype, *lang;
        const char *name;
    };
    const env_case cases[] = {
        {nullptr, nullptr, nullptr, "C"},
        {"", "", "", "C"},
        {nullptr, nullptr, "jpn", "jpn"},
        {"C", "jpn", "jpn", "C"},
        {"", "jpn", "C", "jpn"},
        {nullptr, "", "japanese", "japanese"},
    };
    for (const env_case &c : cases) {
        locale_env(c.lc_all, c.lc_ctype, c.lang);
        EXPECT_EQ(runtime_ctype_locale_name(), c.name)
            << (c.lc_all ? c.lc_all : "-") << '/' << (c.lc_ctype ? c.lc_ctype : "-") << '/' << (c.lang ? c.lang : "-");
    }
}

TEST(DisplayText, DetectionSetsTheColumnThatMapDisplayCharReads)
{
    struct detect_case {
        const char *lc_all, *lang;
        int group;
        int32_t column;
    };
    const detect_case cases[] = {
        {nullptr, "japanese", 2, DISPLAY_JAPANESE},
        {nullptr, "ja_JP.UTF-8", 3, DISPLAY_DEFAULT},
        {"jpn", "C", 2, DISPLAY_JAPANESE},
        {"C", "jpn", 0, DISPLAY_DEFAULT},
        {nullptr, "french", 1, DISPLAY_DEFAULT},
        {nullptr, nullptr, 0, DISPLAY_DEFAULT},
    };
    for (const detect_case &c : cases) {
        locale_env(c.lc_all, nullptr, c.lang);
        display_charset = 1 - c.column;
        EXPECT_EQ(detect_locale_group(), c.group) << c.lang;
        EXPECT_EQ(display_charset.load(), c.column) << c.lang;
        EXPECT_EQ(map_display_char(0xE0), c.column == DISPLAY_JAPANESE ? 0x03B1 : 0x00EC) << c.lang;
    }
}

TEST(DisplayText, CharacterMapColumns)
{
    struct map_case {
        uint8_t code;
        int japanese, deflt;
    };
    const map_case cases[] = {
        {0x41, 0x41, 0x41},  // below the table: the code itself
        {0x7F, 0x7F, 0x7F},
        {0x80, 0x0000, 0x0393},
        {0x9F, 0x0000, 0x040F},
        {0xA0, 0xFF60, 0x00ED},
        {0xDF, 0xFF9F, 0x00D4},
        {0xE3, 0x03B5, 0x0000},
        {0xE8, 0x221A, 0x01E7},
        {0xFD, 0x223B, 0x0147},
        {0xFE, 0x0000, 0x0000},
        {0xFF, 0x0000, 0x0000},
    };
    for (const map_case &c : cases) {
        display_charset = DISPLAY_JAPANESE;
        EXPECT_EQ(map_display_char(c.code), c.japanese) << std::hex << int(c.code);
        display_charset = DISPLAY_DEFAULT;
        EXPECT_EQ(map_display_char(c.code), c.deflt) << std::hex << int(c.code);
    }
}

// Receives on several threads convert texts at once; each conversion writes
// the process-wide column.
TEST(DisplayText, ConcurrentConversions)
{
    locale_env(nullptr, nullptr, "jpn");
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 200; ++i) {
                uint16_t out[3];
                display_to_wide(out, "~`");
                if (out[0] != 0x03B1 || out[1] != 0 || map_display_char(0xA1) != 0xFF61)
                    ++wrong[t];
            }
        });
    }
    for (std::thread &th : threads)
        th.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(wrong[t], 0) << "thread " << t;
}
