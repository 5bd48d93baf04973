// The counted arrays of the acknowledgements: one entry for each element of
// the run of one element id that begins the element area, placed in the
// heap ahead of every copy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/receive/decoding_frame.h"

struct entry_list {
    uint8_t *entries;  // f.heap where the array begins; also when count is 0
    int32_t count;
    std::size_t size;  // octets of one entry
};

// Counts the run of elements `id` at the cursor (an element whose header or
// contents pass data_end ends the run and counts: reading it fails later)
// and claims count entries of `size` octets at the heap; unwinds C_BADLNG,
// claiming nothing, when they do not fit.
entry_list take_entries(decode_frame &f, uint8_t id, std::size_t size);

// Entry i of l.
uint8_t *entry_at(const entry_list &l, int32_t i);

// read_ie of the required element id at the cursor with further read_ie
// flags (IE_EMPTY_DIGITS); a reader failure unwinds C_BADPMATCH.
void read_entry_element(decode_frame &f, int id, int flags, void *out);
