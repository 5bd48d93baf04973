// The data part of a message as the library builds it: 0x02 0x01 op 0x40,
// a content length in the shortest definite form, then the content (the
// information elements). The buffer is fixed; the content never passes
// DATA_MAX_CONTENT octets.
#pragma once

#include <cstdint>

constexpr int DATA_HEADER = 5;           // 0x02 0x01 op 0x40 and the first length octet
constexpr int DATA_MAX_CONTENT = 1005;   // largest content length
constexpr int DATA_PART_SIZE = DATA_HEADER + 2 + DATA_MAX_CONTENT;  // 1012

// Writes the header 0x02 0x01 op 0x40 and a content length of 0.
void data_part_start(uint8_t *dp, int op);

// Content length L read from the length field.
int32_t get_data_length(const uint8_t *dp);

// Octets the length field needs beyond its first one for a length n.
int length_extra_bytes(int32_t n);

// Sets the content length to n, moving the content when the length field
// changes size. 1 (nothing changed) when n is above DATA_MAX_CONTENT, else 0.
int set_data_length(uint8_t *dp, uint32_t n);

// L plus the extra length octets: the data part's length less 5.
int32_t data_length_total(const uint8_t *dp);

// The first content octet.
uint8_t *data_content(uint8_t *dp);

// Grows the content by size octets and returns where they go; unwinds
// C_TOOBIG, changing nothing, when the content would pass its limit.
uint8_t *data_grow(uint8_t *dp, int32_t size);

// Turns a one-octet length with bit 7 set into the two-octet form 0x81, n by
// moving it and the n octets behind it one place right. The move must end
// at or before `end`; when it would not, or the length is below 128, nothing
// changes and the result is 0. 1 when rewritten.
int length_to_long_form(uint8_t *len, const uint8_t *end);
