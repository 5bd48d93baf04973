/*
 * Binds the builders' arguments for each element form a request body uses. Its own logic is
 * limited to clamping text lengths and the skip rules for optional elements: a zero or negative
 * count writes nothing, and so does an empty party sub-record.
 */
#include "codec/wire/element_forms.h"

#include <cstring>

#include "codec/wire/element_builders.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

int32_t text_length(const char *text)
{
    // Longer texts fail in the builders with C_TOOBIG (an element's length
    // is one octet), so the count never needs more than 32 bits.
    const std::size_t n = std::strlen(text);
    return n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(n);
}

} // namespace

void put_locking_shift(uint8_t *dp)
{
    put_octet(dp, IE_SHIFT_6);
}

void put_flag_element(uint8_t *dp, int id, int v)
{
    // With no copied octets the mask applies nowhere, so v goes out unchanged; the same holds for
    // b in put_two_octet_element.
    put_element_b(dp, id, v, 0, 0, nullptr);
}

void put_two_octet_element(uint8_t *dp, int id, int a, int b)
{
    put_element_bc_ext(dp, id, a, b, 0, nullptr);
}

void put_text_item(uint8_t *dp, int item, const char *text)
{
    // An empty text has no octet to mark, so the element ends with the item octet.
    put_element_b(dp, IE_ITEM, item, 0x80, text_length(text), text);
}

void put_int_item(uint8_t *dp, int item, uint32_t v)
{
    put_int_element(dp, IE_ITEM, item, v);
}

void put_number_element(uint8_t *dp, int id, const char *text)
{
    put_typed_number_element(dp, id, 0x80, text);
}

void put_typed_number_element(uint8_t *dp, int id, int type_plan, const char *text)
{
    put_element_b(dp, id, type_plan, 0, text_length(text), text);
}

void put_call_id_element(uint8_t *dp, const void *octets, int32_t count)
{
    // The count is tested before the pointer, so a zero count writes nothing even with octets set,
    // and counts such as 1 or 3 unwind before any builder runs.
    if (count == 0)
        return;
    if ((count != 2 && count != 4) || octets == nullptr)
        unwind(C_BADPMATCH);
    put_element(dp, IE_CALL_ID, 0, count, octets);
}

void put_user_data_element(uint8_t *dp, int32_t count, int discriminator, const void *octets)
{
    // A negative count is skipped here and so never reaches check_run's C_BADVALUE.
    if (count <= 0)
        return;
    put_element_b(dp, IE_USER_USER, discriminator, 0, count, octets);
}

void put_prefixed_text_element(uint8_t *dp, int b, const char *text)
{
    put_element_bc_ext(dp, IE_PREFIXED_TEXT, b, 0xC0, text_length(text), text);
}

bool party_is_empty(const party_sub *sub)
{
    return sub->value == 0 && (sub->octets == nullptr || sub->count == 0);
}

void put_party_element(uint8_t *dp, const party_sub *sub)
{
    if (!party_is_empty(sub))
        put_element_44(dp, sub);
}

void put_counted_element(uint8_t *dp, int32_t count, int octet, const void *octets)
{
    if (count <= 0)
        return;
    put_element_b(dp, IE_USER_DATA, octet, 0, count, octets);
}
