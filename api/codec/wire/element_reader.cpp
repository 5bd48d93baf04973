/*
 * Finds information elements in a received element area and decodes them through per-identifier
 * layouts. ie_header measures each element, and read_ie steps from header to header until it meets
 * the wanted id with non-empty contents, then hands those contents to the layout found by
 * find_ie_layout. read_ie_list calls read_ie repeatedly under IE_OPTIONAL to fill a table of rows.
 * get_ext_int and get_ext_short decode variable-length integer fields.
 */
#include "codec/wire/element_reader.h"

#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/element_layouts.h"

bool ie_header(const uint8_t *p, const uint8_t *data_end, int *length, int *header_length)
{
    const long available = data_end - p;
    if (available < 1)
        return false;
    if (p[0] == IE_LONG_TEXT) {
        *header_length = 3;
        if (available < 3)
            return false;
        *length = p[1] * 256 + p[2];
    } else if (p[0] == IE_SHIFT_6) {
        *header_length = 1;
        *length = 0;
    } else {
        *header_length = 2;
        if (available < 2)
            return false;
        *length = p[1];
    }
    // The check also covers the contents, so a caller may read all length octets after the header;
    // e.g. id 0x20 with length 5 needs 7 octets available.
    return *header_length + *length <= available;
}

bool get_ext_int(const uint8_t **p, const uint8_t *end, int32_t *value)
{
    uint32_t v = 0;
    const uint8_t *q = *p;
    while (q < end) {
        const uint8_t o = *q++;
        // Octets 0x01 0x82 give (1 << 7) | 2 = 130; earlier bits shift out past 32.
        v = (v << 7) | (o & 0x7Fu);
        if (o & 0x80) {
            *p = q;
            *value = static_cast<int32_t>(v);
            return true;
        }
    }
    *p = q;
    return false;
}

bool get_ext_short(const uint8_t **p, const uint8_t *end, int32_t *value)
{
    const uint8_t *q = *p;
    if (q >= end)
        return false;
    const int a = q[0];
    if (a & 0x80) {
        *value = a & 0x7F;
        *p = q + 1;
        return true;
    }
    if (end - q < 2)
        return false;
    const int b = q[1];
    *value = ((b & 0x0F) << 10) | ((a & 0x7F) << 3) | ((b >> 4) & 0x07);
    *p = q + 2;
    return true;
}

int read_ie(int id, int flags, const uint8_t **cursor, const uint8_t *data_end, void *out, uint8_t **heap,
            const uint8_t *buf_end)
{
    const ie_layout *layout = find_ie_layout(id);
    for (const uint8_t *p = *cursor; p < data_end;) {
        int len = 0;
        int hl = 0;
        if (!ie_header(p, data_end, &len, &hl))
            return 1;
        // A zero-length element, such as the one-octet locking shift, never matches and is stepped
        // over like any other id.
        if (p[0] == id && len != 0) {
            *cursor = p + hl + len;  // consumed even when malformed
            if (layout == nullptr)
                return 0;
            return layout->decode(ie_contents{id, p + hl, len}, flags, out, heap, buf_end);
        }
        p += hl + len;
    }
    // The area ended without a match, so the cursor is left where it was.
    if (!(flags & IE_OPTIONAL))
        return 1;
    if (layout == nullptr)
        return 0;
    // A layout without defaults turns an optional absence into a failure.
    return layout->absent ? layout->absent(out) : 1;
}

bool ie_integer_item(int code)
{
    return code == 6 || code == 7 || code == 16 || code == 17 || code == 24 || (code >= 28 && code <= 42) ||
           (code >= 46 && code <= 59);
}

bool ie_item_bare(const ie_item &it)
{
    return it.code != UBIX_ABSENT && it.length == 0 && it.code != 19;
}

int read_ie_list(int id, const list_row *rows, const uint8_t **cursor, const uint8_t *data_end, uint8_t **heap,
                 const uint8_t *buf_end)
{
    ie_item cur{};
    auto next = [&] {
        // Cleared before each read, so a text pointer from the previous element cannot carry over
        // unless the decode writes a new one.
        cur.value.text = nullptr;
        return read_ie(id, IE_OPTIONAL, cursor, data_end, &cur, heap, buf_end);
    };
    // The first element is read before any row, so each row compares against the element already
    // in hand.
    if (next() != 0)
        return 1;
    for (const list_row *r = rows; r->dest != nullptr; ++r) {
        const int32_t kind = r->kind & ~LIST_KEEP_EMPTY;
        if (kind != LIST_INT && kind != LIST_TEXT)
            return 1;
        const bool match = r->item == cur.code;
        if (kind == LIST_INT)
            *static_cast<int32_t *>(r->dest) = match ? cur.value.value : 0;
        else if (match && (r->kind & LIST_KEEP_EMPTY) && ie_item_bare(cur))
            *static_cast<char **>(r->dest) = heap_empty_text(heap, buf_end);
        else
            *static_cast<char **>(r->dest) = match ? cur.value.text : nullptr;
        // Only a matched row consumes the element. An unmatched row leaves it for the later rows,
        // which is why the table must follow element order.
        if (match && next() != 0)
            return 1;
    }
    return 0;
}
