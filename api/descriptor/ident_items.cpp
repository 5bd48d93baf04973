/*
 * Builds the values of identification items, each written into a 256-octet buffer that always ends
 * in a zero octet.
 */
#include "descriptor/ident_items.h"

#include <cstdio>

void pidname_from_command_line(const char *line, char out[ITEM_VALUE_SIZE])
{
    int n = 0;
    bool in_word = false;
    for (; n < ITEM_VALUE_SIZE - 1 && line[n] != '\0'; ++n) {
        const bool blank = line[n] == ' ' || line[n] == '\t';
        if (blank && in_word)
            break;
        // Once a non-blank character has been copied, the next blank or tab ends the word; blanks
        // before it are copied. Example: "  ab c" gives "  ab".
        in_word = in_word || !blank;
        out[n] = line[n];
    }
    out[n] = '\0';
}

void system_from_version(uint32_t packed, char out[ITEM_VALUE_SIZE])
{
    const int major = static_cast<int>(packed & 0xFFu);
    const int minor = static_cast<int>(packed >> 8 & 0xFFu);
    const char *family;
    int build;
    // The high bit of packed picks the family; with it set, a major below 4 keeps a 15-bit build,
    // any other gives build 0.
    if ((packed & 0x80000000u) == 0) {
        family = "Windows NT/2000";
        build = static_cast<int>(packed >> 16);
    } else if (major < 4) {
        family = "Win32s";
        build = static_cast<int>(packed >> 16 & 0x7FFFu);
    } else {
        family = "Windows 95/98(No build number)";
        build = 0;
    }
    std::snprintf(out, ITEM_VALUE_SIZE, "%s %d.%d.%d", family, major, minor, build);
}
