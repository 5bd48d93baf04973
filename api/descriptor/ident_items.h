// The values of the identification items a descriptor sends at open.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int ITEM_VALUE_SIZE = 256;

// The "pidname" value from a command line: its first 255 characters, cut at
// the end of the first word (the first blank or tab that follows a character
// that is neither); blanks and tabs before the word stay.
void pidname_from_command_line(const char *line, char out[ITEM_VALUE_SIZE]);

// The "system" value from a packed system version: family text, major,
// minor and build number, "%s %d.%d.%d".
void system_from_version(uint32_t packed, char out[ITEM_VALUE_SIZE]);
