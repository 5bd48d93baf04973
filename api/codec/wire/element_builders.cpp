/*
 * Every element goes through append, which validates the copied run with check_run, grows the data
 * part once for the whole element, then writes the id, the length, the fixed head octets and the
 * run. int_groups splits an integer into 7-bit groups, which put_int_element and put_element_44
 * then write with bit 7 set on the last group.
 */
#include "codec/wire/element_builders.h"

#include <cstring>

#include "codec/wire/data_part.h"
#include "core/call_frame.h"

namespace {

// Checks a copied run of n octets for an element whose length octet holds
// n + over; the element must fit that octet.
void check_run(int32_t n, const void *p, int over)
{
    // The checks run in this order, so a negative count reports C_BADVALUE even with a null
    // pointer.
    if (n < 0)
        unwind(C_BADVALUE);
    if (n > 255 - over)  // n + over could pass INT32_MAX
        unwind(C_TOOBIG);
    if (n > 0 && p == nullptr)
        unwind(C_BADPMATCH);
}

// id, length octet, the fixed octets head[0..h-1], then the n copied octets
// with the last of them ORed with mask.
void append(uint8_t *dp, int id, const uint8_t *head, int h, int mask, int32_t n, const void *p)
{
    check_run(n, p, h);
    uint8_t *at = data_grow(dp, n + h + 2);
    at[0] = static_cast<uint8_t>(id);
    at[1] = static_cast<uint8_t>(n + h);
    if (h > 0)
        std::memcpy(at + 2, head, static_cast<size_t>(h));
    if (n > 0) {
        std::memcpy(at + 2 + h, p, static_cast<size_t>(n));
        // The mask reaches only the last copied octet; with n = 0 nothing is masked and the head
        // octets go out as given.
        at[2 + h + n - 1] |= static_cast<uint8_t>(mask);
    }
}

} // namespace

void put_octet(uint8_t *dp, int o)
{
    *data_grow(dp, 1) = static_cast<uint8_t>(o);
}

void put_element(uint8_t *dp, int id, int mask, int32_t n, const void *p)
{
    append(dp, id, nullptr, 0, mask, n, p);
}

void put_element_b(uint8_t *dp, int id, int b, int mask, int32_t n, const void *p)
{
    const uint8_t head[1] = {static_cast<uint8_t>(b)};
    append(dp, id, head, 1, mask, n, p);
}

void put_element_bc(uint8_t *dp, int id, int b, int c, int32_t n, const void *p)
{
    const uint8_t head[2] = {static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
    append(dp, id, head, 2, 0, n, p);
}

void put_element_bc_ext(uint8_t *dp, int id, int b, int c, int32_t n, const void *p)
{
    const uint8_t head[2] = {static_cast<uint8_t>(b), static_cast<uint8_t>(c)};
    append(dp, id, head, 2, 0x80, n, p);
}

int int_groups(int64_t v, uint8_t g[5])
{
    int k = 0;
    // Example: v = 300 passes only the 0x7F test, giving g = {2, 44} and k = 2, written with mask
    // 0x80 as 0x02 0xAC. A negative v passes no test and yields one group, its low seven bits; a
    // uint32 above 0x0FFFFFFF yields five, the first holding its top four bits.
    if (v > 0x0FFFFFFF)
        g[k++] = static_cast<uint8_t>((v >> 28) & 0x0F);
    if (v > 0x1FFFFF)
        g[k++] = static_cast<uint8_t>((v >> 21) & 0x7F);
    if (v > 0x3FFF)
        g[k++] = static_cast<uint8_t>((v >> 14) & 0x7F);
    if (v > 0x7F)
        g[k++] = static_cast<uint8_t>((v >> 7) & 0x7F);
    g[k++] = static_cast<uint8_t>(v & 0x7F);
    return k;
}

void put_int_element(uint8_t *dp, int id, int b, uint32_t v)
{
    uint8_t g[5];
    const int k = int_groups(v, g);
    put_element_b(dp, id, b, 0x80, k, g);
}

void put_element_44(uint8_t *dp, const party_sub *sub)
{
    if (sub->octets != nullptr && sub->count != 0) {
        // A count that is set but outside 1..5, negatives included, refuses the octet form; a zero
        // count falls through to the integer form.
        if (sub->count < 1 || sub->count > 5)
            unwind(C_BADPMATCH);
        put_element(dp, 0x44, 0x80, sub->count, sub->octets);
        return;
    }
    if (sub->value != 0) {
        uint8_t g[5];
        const int k = int_groups(sub->value, g);
        put_element(dp, 0x44, 0x80, k, g);
    }
}
