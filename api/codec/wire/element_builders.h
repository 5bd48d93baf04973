// Builders that append one information element to a data part under
// construction (see data_part.h). Each grows the content length first; an
// element that would take the content past its limit, or whose own length
// would not fit its one length octet, unwinds with C_TOOBIG. A null octet
// pointer with a positive count unwinds with C_BADPMATCH, a negative count
// with C_BADVALUE. Octet arguments are int32; only their low eight bits are
// written.
#pragma once

#include <cstdint>

#include "ubix.h"

// o
void put_octet(uint8_t *dp, int o);

// id, n, p[0..n-1] with the last of them ORed with mask
void put_element(uint8_t *dp, int id, int mask, int32_t n, const void *p);

// id, n+1, b, p[0..n-1] with the last of them ORed with mask
void put_element_b(uint8_t *dp, int id, int b, int mask, int32_t n, const void *p);

// id, n+2, b, c, p[0..n-1] unchanged
void put_element_bc(uint8_t *dp, int id, int b, int c, int32_t n, const void *p);

// id, n+2, b, c, p[0..n-1] with bit 7 of the last of them set
void put_element_bc_ext(uint8_t *dp, int id, int b, int c, int32_t n, const void *p);

// id, k+1, b, the k 7-bit groups of v (most significant first, bit 7 set on
// the last group only)
void put_int_element(uint8_t *dp, int id, int b, uint32_t v);

// The party element 0x44 of a party sub-record: its octets (count 1..5, else
// C_BADPMATCH) when pointer and count are set, else the 7-bit groups of its
// integer when that is non-zero, else nothing.
void put_element_44(uint8_t *dp, const party_sub *sub);

// The 7-bit groups of v, most significant first, into g[0..k-1]; returns k.
// The groups present are decided by `v > threshold` on the value taken
// signed or unsigned as the caller passes it.
int int_groups(int64_t v, uint8_t g[5]);
