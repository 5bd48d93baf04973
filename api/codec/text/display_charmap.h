// The 128 shifted display codes 0x80..0xFF and their 16-bit characters in
// the two columns of the display text conversion.
#pragma once

#include <cstdint>

struct display_charmap_row {
    uint8_t code;            // display code, 0x80..0xFF
    uint32_t jp_value;       // 16-bit character in the Japanese column, 0 for none
    uint32_t default_value;  // 16-bit character in the default column, 0 for none
};

// One row per display code 0x80..0xFF, in ascending order.
extern const display_charmap_row display_charmap[128];
