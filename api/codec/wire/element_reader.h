// The information element reader of the receive decoders. It works on the
// element area of a received data part, [cursor, data_end), and never reads
// outside it; texts and octet runs go to the decoder's heap inside the
// caller's buffer, [heap, buf_end). A copy that does not fit unwinds the
// running call with C_BADLNG.
//
// Element headers: 0x54 id, two length octets (most significant first);
// 0x96 the locking shift alone; every other id, one length octet.
#pragma once

#include <cstdint>

#include "ubix.h"

// read_ie flags
constexpr int IE_OPTIONAL = 1;      // an absent element gives the layout's defaults
constexpr int IE_EMPTY_DIGITS = 2;  // a number without digits gives an empty text

// The header of the element at p (p < data_end): its contents length and
// header length. False when the header or the contents pass data_end.
bool ie_header(const uint8_t *p, const uint8_t *data_end, int *length, int *header_length);

// The 7-bit group integer at *p, its octets' low seven bits joined most
// significant first, ending with the first octet that has bit 7 set; only
// the low 32 bits of a longer one remain. *p moves past the octets read.
// False when end comes before the ending octet.
bool get_ext_int(const uint8_t **p, const uint8_t *end, int32_t *value);

// The 14-bit field at *p: one octet a with bit 7 set gives a & 0x7F; else
// two octets a, b give ((b & 0x0F) << 10) | ((a & 0x7F) << 3) | ((b >> 4) & 7).
// *p moves past it. False when the field passes end.
bool get_ext_short(const uint8_t **p, const uint8_t *end, int32_t *value);

// Reads the next element id with contents at or after *cursor into the
// layout structure out (ie_* of ubix.h, chosen by id). 0 when decoded, or
// absent under IE_OPTIONAL (defaults written); 1 when required and absent,
// when its header passes data_end (cursor unchanged in both cases), or when
// the element is malformed (cursor already past it, heap unchanged). An id
// without a layout is consumed and writes nothing.
int read_ie(int id, int flags, const uint8_t **cursor, const uint8_t *data_end, void *out, uint8_t **heap,
            const uint8_t *buf_end);

// Whether element 0x49 carries item `code` as an integer (else as a text).
bool ie_integer_item(int code);

// Whether an item element read into `it` stands without value octets with
// the value word 0x80000000: any item but 19, which keeps its word. The
// element is there; a text item among them reads as a null text all the
// same.
bool ie_item_bare(const ie_item &it);

// One destination of read_ie_list: its kind, LIST_INT or LIST_TEXT. A text
// row may add LIST_KEEP_EMPTY: matched by a bare element (ie_item_bare),
// which is there all the same, it receives an empty text in the heap where
// a plain text row receives a null text.
enum : int32_t { LIST_INT = 1, LIST_TEXT = 2, LIST_KEEP_EMPTY = 0x100 };
struct list_row {
    int32_t item;  // item code
    void *dest;    // LIST_INT: an int32_t; LIST_TEXT: a char *; null ends the table
    int32_t kind;
};

// Reads successive elements id (0x49 or 0x54) into the rows, in table
// order: a row whose item is the current element's receives its value and
// the next element is read; any other row receives 0 (null). The list reads
// one element ahead. 0, or 1 on a malformed element or a row of an unknown
// kind (rows before it are stored). An empty text of a LIST_KEEP_EMPTY row
// that does not fit unwinds C_BADLNG.
int read_ie_list(int id, const list_row *rows, const uint8_t **cursor, const uint8_t *data_end, uint8_t **heap,
                 const uint8_t *buf_end);
