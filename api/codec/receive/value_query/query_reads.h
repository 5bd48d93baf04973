// Reads that the value query decoders share: runs of like elements, entry
// arrays in the heap, numbers that may come without digits, fixed record
// lengths that never understate the heap.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/receive/decoding_frame.h"
#include "core/records.h"

// The element behind the one at p (an id with a one-octet length, whose
// identifier and length octet lie before end), or end when its contents
// reach or pass end.
const uint8_t *step_over(const uint8_t *p, const uint8_t *end);

// The number of consecutive elements id (an id with a one-octet length)
// from p on, each stepped over by its identifier, length and contents. An
// element whose identifier and length octet lie before end counts even when
// its contents run past end: reading it then fails. The count never steps
// past end.
int32_t count_run(const uint8_t *p, const uint8_t *end, uint8_t id);

// size octets claimed in the heap at the alignment align; unwinds
// C_BADLNG, claiming nothing, when they do not fit.
uint8_t *heap_entries(decode_frame &f, uint64_t size, std::size_t align);

// An array of n entries of T claimed in the heap at T's alignment (in the
// 32-bit build that is where the record format puts them). n is not
// negative and at most 2^31, so the size cannot wrap.
template <class T> T *claim_entries(decode_frame &f, int64_t n)
{
    return reinterpret_cast<T *>(heap_entries(f, static_cast<uint64_t>(n) * sizeof(T), alignof(T)));
}

// A required number element id under which an element without digits gives
// an empty text; a failure unwinds C_BADPMATCH.
void frame_read_digits(decode_frame &f, int id, ie_number *out);

// Unwinds C_BADLNG unless the caller's buffer reaches n octets: a record
// whose length is fixed never claims more than the buffer holds.
void frame_need(const decode_frame &f, std::size_t n);

// The length of a record whose length is n: n, or the heap's end when the
// heap has grown past it.
int fixed_length(const decode_frame &f, int n);

