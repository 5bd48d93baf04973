// The bodies that event reports share with the switch request decoders,
// whose records hold them at other offsets: the code-entry body, the item
// choice and the 16-bit display copy. They read through a decoding frame
// whose heap already starts behind the caller's record; a malformed element
// or a broken rule unwinds C_BADPMATCH (a switch request decoder turns that
// into its malformed-message response), a copy that does not fit C_BADLNG.
#pragma once

#include <cstddef>
#include <cstdint>

#include "codec/receive/decoding_frame.h"
#include "core/records.h"

// Arrays of entries hold pointers: in the 64-bit build they start at pointer
// alignment in the caller's buffer; in the 32-bit build exactly where the
// record format puts them, aligned or not, and they are written octet-wise.
constexpr std::size_t ENTRY_ALIGN = sizeof(void *) == 4 ? 1 : alignof(void *);

// Item 46 split into its bit 0 (UBIX_ABSENT when the item is 0) and the
// rest, shifted right by one bit.
inline void split_item46(int32_t v, int32_t *bit0, int32_t *rest)
{
    *bit0 = v != 0 ? v & 1 : UBIX_ABSENT;
    *rest = v >> 1;
}

// Reads a code-entry body into b: its elements, the entry count, the array
// of code_entry records in the heap (filled field by field over all
// entries, as the wire carries them) and item 12. A count that is not
// positive gives no array; an array that does not fit unwinds C_BADLNG
// before any entry is written.
void read_code_entry_body(decode_frame &f, code_entry_body *b);

// The item values that decide an item choice; they are not part of the
// record.
struct item_choice_scratch {
    char *item1 = nullptr;
    int32_t item40 = 0;
    int32_t item46 = 0;
    int32_t item54 = 0;
    int32_t item55 = 0;
    int32_t item56 = 0;
};

// Reads the list of elements 0x49 that an item choice comes from: items 12,
// 41 and 49 to 53 into b, items 1, 40, 46 and 54 to 56 into sc. An item 1
// or 12 without value octets is present: it gets an empty text in the heap.
void read_item_choice_rows(decode_frame &f, item_choice_body *b, item_choice_scratch &sc);

// Builds b->choice from sc: by item 1 (tag 0) when it is present, else by
// items 55 and 56 (tag 1). Unwinds C_BADPMATCH when item 12 is missing, or
// item 40 (tag 0) or item 55 or 56 (tag 1) is missing or 0.
void apply_item_choice(item_choice_body *b, const item_choice_scratch &sc);

// The value octets of an element 0x52 joined as 7-bit groups, most
// significant first. Every octet counts, whatever its bit 7, and only the
// low 32 bits of a value longer than five octets remain.
int32_t joined_groups(const char *octets, int32_t n);

// Where a selection body goes: the record fields of its values.
struct selection_fields {
    int32_t *selection;
    char **item3_text;
    char **item19_text;
    int32_t *item56;
    int32_t *item59;
};

// Reads a selection body: the list of elements 0x49 of items 3, 19, 56 and
// 59, then a required element 0x4f of code 33 whose octet selects 1 to 4
// (the lowest of its bits 0 to 3 that is set). With none of its low seven
// bits set, the selection is 0 and the list's values are withdrawn (texts
// null, integers UBIX_ABSENT; their copies stay on the heap). Unwinds
// C_BADPMATCH for another code, a selection by bits 4 to 6 alone, or a
// selection without item 3 or with item 59 missing or 0. An item 3 without
// value octets is present: it gets an empty text in the heap.
void read_selection_body(decode_frame &f, const selection_fields &d);

// Copies the display text `text` as 16-bit characters to the heap, at the
// next multiple of 4, and points *target at the copy; a null text gives a
// null target and leaves the heap alone. Unwinds C_BADLNG, writing nothing,
// when the copy does not fit.
void wide_display_copy(decode_frame &f, const char *text, uint16_t **target);
