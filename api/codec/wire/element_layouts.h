// The layouts by which read_ie decodes an element into its ie_* structure,
// one row per identifier.
#pragma once

#include <cstdint>

// The contents of a found element: o[0 .. len-1], len >= 1.
struct ie_contents {
    int id;
    const uint8_t *o;
    int len;
};

struct ie_layout {
    int id;
    // Decodes e into out: 0, or 1 when e fails the layout's acceptance
    // condition (nothing is copied to the heap then).
    int (*decode)(const ie_contents &e, int flags, void *out, uint8_t **heap, const uint8_t *buf_end);
    // Writes the defaults of an absent optional element and returns 0; null
    // for a layout without defaults (result 1).
    int (*absent)(void *out);
};

// The layout of identifier id, or null.
const ie_layout *find_ie_layout(int id);
