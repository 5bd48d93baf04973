/*
 * Builds the counted arrays of the acknowledgements. count_run walks element headers from the
 * cursor without moving it. take_entries claims count times size octets at the heap. entry_at
 * indexes the array by the entry size. read_entry_element reads one entry's element and moves the
 * cursor and heap.
 */
#include "codec/receive/acks/entry_list.h"

#include "codec/receive/shared_bodies.h"
#include "codec/wire/decoder_heap.h"
#include "core/call_frame.h"

namespace {

int32_t count_run(const uint8_t *p, const uint8_t *end, uint8_t id)
{
    int32_t n = 0;
    while (p < end && *p == id) {
        ++n;
        const long left = end - p;
        // An element that ends at or past end is counted and stops the run. For example, with 5
        // octets left and a length of 3, 5 <= 5 breaks after counting it.
        if (left < 2 || left <= 2L + p[1])
            break;
        p += 2 + p[1];
    }
    return n;
}

} // namespace

entry_list take_entries(decode_frame &f, uint8_t id, std::size_t size)
{
    entry_list l{nullptr, count_run(f.cur, f.data_end, id), size};
    // n is at most the data part's length, so the product cannot wrap.
    l.entries = heap_claim(&f.heap, f.buf_end, static_cast<uint64_t>(l.count) * size, ENTRY_ALIGN);
    return l;
}

uint8_t *entry_at(const entry_list &l, int32_t i)
{
    return l.entries + static_cast<std::size_t>(i) * l.size;
}

void read_entry_element(decode_frame &f, int id, int flags, void *out)
{
    if (read_ie(id, flags, &f.cur, f.data_end, out, &f.heap, f.buf_end) != 0)
        unwind(C_BADPMATCH);
}
