#include "codec/text/display_text.h"

#include "codec/text/display_charmap.h"
#include "codec/text/locale_group.h"

std::atomic<int32_t> display_charset{DISPLAY_DEFAULT};

namespace {

constexpr unsigned char SHIFT = 0x7E;      // tilde: toggles the shifted set
constexpr unsigned char SHIFTED_C = 0x63;  // a shifted 'c' is shown as '*'

int char_in_column(uint8_t code, int32_t column)
{
    if (code < 0x80)
        return code;
    const display_charmap_row &row = display_charmap[code - 0x80];
    return static_cast<int>(column == DISPLAY_JAPANESE ? row.jp_value : row.default_value);
}

} // namespace

int map_display_char(uint8_t code)
{
    return char_in_column(code, display_charset.load(std::memory_order_relaxed));
}

void display_to_wide(uint16_t *dst, const char *src)
{
    if (!dst)
        return;
    // The column this conversion chose, kept locally so that a conversion on
    // another thread cannot switch columns in the middle of this text.
    const int32_t column = column_of_group(detect_locale_group());
    bool shifted = false;
    for (const char *p = src; p && *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == SHIFT)
            shifted = !shifted;
        else if (!shifted)
            *dst++ = c;
        else if (c == SHIFTED_C)
            *dst++ = '*';
        else
            *dst++ = static_cast<uint16_t>(char_in_column(static_cast<uint8_t>(c | 0x80), column));
    }
    *dst = 0;
}
