// The element forms that request bodies are written in: each is one
// builder call with fixed arguments (element_builders.h), so every body
// names its elements the same way. Failures unwind like the builders':
// C_TOOBIG for an element past the content limit or its length octet,
// C_BADPMATCH for a null octet pointer with a positive count.
#pragma once

#include <cstdint>

#include "ubix.h"

// 0x96: the locking shift to codeset 6.
void put_locking_shift(uint8_t *dp);

// id, 0x01, v.
void put_flag_element(uint8_t *dp, int id, int v);

// id, 0x02, a, b (b carries its own bit 7).
void put_two_octet_element(uint8_t *dp, int id, int a, int b);

// 0x49, n + 1, item, the n characters of text with bit 7 of the last set;
// an empty text gives 0x49, 0x01, item. text is not null.
void put_text_item(uint8_t *dp, int item, const char *text);

// 0x49, k + 1, item, the k 7-bit groups of v.
void put_int_item(uint8_t *dp, int item, uint32_t v);

// id, n + 1, 0x80, the n characters of text unchanged. text is not null.
void put_number_element(uint8_t *dp, int id, const char *text);

// id, n + 1, the type and plan octet, the n characters of text unchanged.
// text is not null.
void put_typed_number_element(uint8_t *dp, int id, int type_plan, const char *text);

// 0x10, count, the octets unchanged, from a call identity of a record: a
// count of 0 writes nothing; any count but 2 or 4, or a null pointer with
// a count, unwinds C_BADPMATCH.
void put_call_id_element(uint8_t *dp, const void *octets, int32_t count);

// 0x7e, count + 1, discriminator, the octets unchanged, from the user data
// of a record; written only when count is above 0 (a null pointer then
// unwinds C_BADPMATCH).
void put_user_data_element(uint8_t *dp, int32_t count, int discriminator, const void *octets);

// 0x02, n + 2, b, 0xC0, the n characters of text with bit 7 of the last
// set. text is not null.
void put_prefixed_text_element(uint8_t *dp, int b, const char *text);

// True when a party sub-record writes no party element: its integer is 0
// and its pointer is null or its count 0. The octets are read only through
// a pointer that is set, so a null pointer with a count is the integer form
// (the count is left over from another use) and is not refused.
bool party_is_empty(const party_sub *sub);

// The party element 0x44 of a party sub-record (put_element_44), unless the
// sub-record is empty.
void put_party_element(uint8_t *dp, const party_sub *sub);

// 0x57, count + 1, the low octet of `octet`, the octets unchanged; written
// only when count is above 0 (a null pointer then unwinds C_BADPMATCH).
void put_counted_element(uint8_t *dp, int32_t count, int octet, const void *octets);
