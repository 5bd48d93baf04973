// Switch display text in 16-bit characters.
//
// The switch's display texts use 7-bit character codes plus 128 shifted
// characters: the tilde 0x7E toggles the shift, and a shifted octet c stands
// for the display code c | 0x80, whose character comes from display_charmap
// in one of two columns. The Japanese column is used when the library runs
// under a Japanese locale name (detect_locale_group), the default column
// otherwise.
//
// An unshifted octet with bit 7 set (texts normally have bit 7 clear; the
// element reader clears it only in a text's last octet) is widened as an
// unsigned octet: 0x80..0xFF give 0x0080..0x00FF, as 0x00..0x7F keep their
// value.
#pragma once

#include <atomic>
#include <cstdint>

constexpr int32_t DISPLAY_JAPANESE = 0;
constexpr int32_t DISPLAY_DEFAULT = 1;

// The column of the last conversion (or detect_locale_group call) of the
// process: DISPLAY_JAPANESE or DISPLAY_DEFAULT. Conversions on several
// threads write it at once, hence atomic.
extern std::atomic<int32_t> display_charset;

// The 16-bit character of a display code in the column display_charset
// selects (0 where that column has none); a code below 0x80 is returned as
// it is.
int map_display_char(uint8_t code);

// Writes the 16-bit form of the zero-terminated display text src to dst,
// followed by a 16-bit zero. dst must have room for strlen(src) + 1
// characters; a tilde writes nothing, and a shifted 'c' is an asterisk.
// The shift state starts off at every call. A null src writes a lone zero;
// a null dst writes nothing.
void display_to_wide(uint16_t *dst, const char *src);
