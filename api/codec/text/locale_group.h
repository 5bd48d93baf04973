// The locale group that chooses the column of the display text conversion.
#pragma once

#include <cstdint>

#include "codec/text/display_text.h"

// The group of the Japanese locale names, which selects DISPLAY_JAPANESE.
constexpr int JAPANESE_LOCALE_GROUP = 2;

inline int32_t column_of_group(int group)
{
    return group == JAPANESE_LOCALE_GROUP ? DISPLAY_JAPANESE : DISPLAY_DEFAULT;
}

// The locale group of a locale name: 0 (the C and US English names),
// 1 (other European names), 2 (Japanese names) or 3 (no match). A name
// matches a list name of which it is a prefix (case-sensitive), so the empty
// name matches group 0; a null name is group 0.
int locale_group(const char *name);

// The group of the library's character-type locale name
// (runtime_ctype_locale_name); sets display_charset to the Japanese column
// for group 2, to the default column otherwise.
int detect_locale_group();
