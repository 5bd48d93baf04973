// The decoder heap: the part of the caller's buffer behind a decoded
// record's fixed part, where the texts, octet runs and arrays that the
// record points to are copied. It grows upward from the fixed part and
// never passes the buffer's end.
#pragma once

#include <cstddef>
#include <cstdint>

// The octets from `from` up to `to` (from <= to), counted on the addresses:
// a caller's buffer may hold 2^31 octets or more, which a pointer difference
// of the 32-bit build cannot.
inline std::size_t octets_between(const void *from, const void *to)
{
    return reinterpret_cast<uintptr_t>(to) - reinterpret_cast<uintptr_t>(from);
}

// Unwinds C_BADLNG when n octets from heap would pass buf_end.
void heap_need(const uint8_t *heap, const uint8_t *buf_end, uint64_t n);

// Claims n octets at the first multiple of `align` at or after *heap and
// moves *heap past them; unwinds C_BADLNG, claiming nothing, when the
// padding and the n octets would pass buf_end.
uint8_t *heap_claim(uint8_t **heap, const uint8_t *buf_end, uint64_t n, std::size_t align = 1);

// An empty text claimed in the heap: one zero octet. It stands for a text
// that is present without characters, so that its pointer lies in the
// caller's buffer like every other; unwinds C_BADLNG when it does not fit.
char *heap_empty_text(uint8_t **heap, const uint8_t *buf_end);
