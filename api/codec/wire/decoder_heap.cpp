/*
 * Bump allocation in the decoder heap: heap_claim works out the padding, checks padding and size
 * with heap_need, and only then moves *heap.
 */
#include "codec/wire/decoder_heap.h"

#include "core/call_frame.h"

void heap_need(const uint8_t *heap, const uint8_t *buf_end, uint64_t n)
{
    if (heap > buf_end || n > octets_between(heap, buf_end))
        unwind(C_BADLNG);
}

uint8_t *heap_claim(uint8_t **heap, const uint8_t *buf_end, uint64_t n, std::size_t align)
{
    const auto v = reinterpret_cast<uintptr_t>(*heap);
    // Example: an address ending in 3 with align 4 pads 1; an aligned one gives (4 - 0) % 4 = 0.
    const std::size_t pad = (align - v % align) % align;
    heap_need(*heap, buf_end, pad + n);
    uint8_t *at = *heap + pad;
    *heap = at + static_cast<std::size_t>(n);
    return at;
}

char *heap_empty_text(uint8_t **heap, const uint8_t *buf_end)
{
    uint8_t *at = heap_claim(heap, buf_end, 1);
    *at = 0;
    return reinterpret_cast<char *>(at);
}
