/*
 * Helpers for the value query decoders: stepping over and counting runs of one-octet-length
 * elements, heap claims, digit reads and fixed record lengths, with failures unwinding C_BADPMATCH
 * or C_BADLNG.
 */
#include "codec/receive/value_query/query_reads.h"

#include <cstring>

#include "codec/receive/malformed.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_reader.h"
#include "core/call_frame.h"

const uint8_t *step_over(const uint8_t *p, const uint8_t *end)
{
    const long step = 2L + p[1];
    // Example: p[1] = 5 with four octets left gives step 7, so end comes back and count_run stops
    // there.
    return step >= end - p ? end : p + step;
}

int32_t count_run(const uint8_t *p, const uint8_t *end, uint8_t id)
{
    int32_t n = 0;
    for (; end - p >= 2 && *p == id; p = step_over(p, end))
        ++n;
    return n;
}

uint8_t *heap_entries(decode_frame &f, uint64_t size, std::size_t align)
{
    return heap_claim(&f.heap, f.buf_end, size, align);
}

void frame_read_digits(decode_frame &f, int id, ie_number *out)
{
    if (read_ie(id, IE_EMPTY_DIGITS, &f.cur, f.data_end, out, &f.heap, f.buf_end) != 0)
        unwind(C_BADPMATCH);
}

void frame_need(const decode_frame &f, std::size_t n)
{
    if (octets_between(f.buf, f.buf_end) < n)
        unwind(C_BADLNG);
}

int fixed_length(const decode_frame &f, int n)
{
    const int used = frame_result(f);
    return used > n ? used : n;
}

