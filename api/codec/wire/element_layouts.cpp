/*
 * Decodes the contents of each received information element into its record. The layouts table
 * pairs an element id with a decoder and with an absent filler that sets the record when the
 * element is missing; find_ie_layout looks the id up. A decoder returns 1 when the contents do not
 * fit its layout and 0 after filling the record. Texts and runs go into the decoder heap through
 * copy_out, whose claim unwinds C_BADLNG when the caller's buffer is too small. Several ids share
 * one decoder, such as the five number elements.
 */
#include "codec/wire/element_layouts.h"

#include <cstring>

#include "codec/wire/cause_codes.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/element_reader.h"
#include "codec/wire/event_kinds.h"

namespace {

constexpr int32_t ABSENT = UBIX_ABSENT;

template <class T> T *as(void *out) { return static_cast<T *>(out); }

uint32_t u(int n) { return static_cast<uint32_t>(n); }

// Copies n octets to the heap; with clear_last, bit 7 of the last one is
// cleared; with terminate, a zero octet follows. Claims n (+1) octets.
uint8_t *copy_out(uint8_t **heap, const uint8_t *buf_end, const uint8_t *src, int n, bool clear_last, bool terminate)
{
    // Example: n = 3 with terminate claims 4 octets; n = 0 with terminate claims one zero octet,
    // so an empty text still gets a pointer into the heap.
    uint8_t *at = heap_claim(heap, buf_end, u(n) + (terminate ? 1 : 0));
    if (n > 0) {
        std::memcpy(at, src, u(n));
        if (clear_last)
            at[n - 1] &= 0x7F;
    }
    if (terminate)
        at[n] = 0;
    return at;
}

// True when the 7-bit group integer of o[from..len-1] ends exactly with the
// element's last octet.
bool int_to_end(const ie_contents &e, int from, int32_t *value)
{
    const uint8_t *p = e.o + from;
    const uint8_t *end = e.o + e.len;
    // Octets left over after the integer fail the element; code_int and integer, by contrast,
    // accept them.
    return get_ext_int(&p, end, value) && p == end;
}

// ---- octet run: 0x01, 0x10, 0x7c ----
int octet_run(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    auto *r = as<ie_octet_run>(out);
    // Every octet keeps bit 7 and nothing is appended, so the run is exactly count octets.
    r->octets = copy_out(heap, buf_end, e.o, e.len, false, false);
    r->count = e.len;
    return 0;
}
int octet_run_absent(void *out)
{
    *as<ie_octet_run>(out) = ie_octet_run{nullptr, 0};
    return 0;
}

// ---- prefixed text: 0x02 ----
int prefixed_text(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    // Example: 0x85 0x41 'A' 'B'|0x80 gives code 5, indicator (0x41 >> 5) & 3 = 2, subfield 1,
    // text "AB" and length 2.
    if (e.len < 3 || !(e.o[0] & 0x80))
        return 1;
    auto *r = as<ie_prefixed_text>(out);
    r->length = e.len - 2;
    r->code = e.o[0] & 0x7F;
    r->indicator = (e.o[1] >> 5) & 3;
    r->subfield = e.o[1] & 0x1F;
    r->text = reinterpret_cast<char *>(copy_out(heap, buf_end, e.o + 2, e.len - 2, true, true));
    return 0;
}
int prefixed_text_absent(void *out)
{
    auto *r = as<ie_prefixed_text>(out);
    // indicator and subfield are left as they were.
    r->length = ABSENT;
    r->code = ABSENT;
    r->text = nullptr;
    return 0;
}

// ---- flagged values: 0x0b (flags o0), 0x03 (o0 = 1, flags o1) ----
// The 14-bit fields follow the flags octet in the order of the bits 0x40,
// 0x20, 0x10, 0x08 and must lie within the element.
int flagged_from(const ie_contents &e, int at, ie_flagged_values *r)
{
    *r = ie_flagged_values{ABSENT, ABSENT, ABSENT, ABSENT};
    // Example: flags 0x48 reads flag40 and then flag08 from consecutive fields, and the clear bits
    // stay ABSENT. A failed read returns 1, keeping the fields already read.
    const int flags = e.o[at];
    const uint8_t *p = e.o + at + 1;
    const uint8_t *end = e.o + e.len;
    int32_t *const dest[4] = {&r->flag40, &r->flag20, &r->flag10, &r->flag08};
    const int bit[4] = {0x40, 0x20, 0x10, 0x08};
    for (int i = 0; i < 4; ++i)
        if ((flags & bit[i]) && !get_ext_short(&p, end, dest[i]))
            return 1;
    return 0;
}
int flagged_values(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    return flagged_from(e, 0, as<ie_flagged_values>(out));
}
int selected_flagged_values(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    // The selector's low seven bits must be 1, and a flags octet must follow it.
    if ((e.o[0] & 0x7F) != 1 || e.len < 2)
        return 1;
    return flagged_from(e, 1, as<ie_flagged_values>(out));
}
int flagged_values_absent(void *out)
{
    *as<ie_flagged_values>(out) = ie_flagged_values{ABSENT, ABSENT, ABSENT, ABSENT};
    return 0;
}

// ---- inline octets: 0x05 (into the structure, which has room for 254) ----
int inline_octets(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    auto *r = as<ie_inline_octets>(out);
    static_assert(sizeof r->octets >= 254, "room for every element");
    r->code = e.o[0] & 0x7F;
    r->length = e.len;
    // length counts the code octet, so octets receives length - 1 octets; this layout has no
    // absent filler.
    std::memcpy(r->octets, e.o + 1, u(e.len - 1));
    return 0;
}

// ---- cause: 0x08 ----
int cause(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    if (e.len != 2)
        return 1;
    // The octets go through map_cause, so the running call's raw-cause flag applies here too.
    as<ie_word>(out)->value = map_cause(e.o[0], e.o[1]);
    return 0;
}
int word_absent(void *out)
{
    as<ie_word>(out)->value = ABSENT;
    return 0;
}

// ---- two texts: 0x0a ----
// The end (one past) of a text that begins at from and ends with the first
// octet with bit 7 set; 0 when the element ends first.
int text_end(const ie_contents &e, int from)
{
    for (int i = from; i < e.len; ++i)
        if (e.o[i] & 0x80)
            return i + 1;
    return 0;
}
int two_texts(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    if (!(e.o[0] & 0x80))
        return 1;
    int end1 = 1;
    int end2 = 1;
    if (e.len > 1) {
        // Each text ends at the first octet with bit 7 set. When the first text ends at the
        // element's end, end2 stays end1 and the second text is empty; octets after the second
        // text are ignored.
        end1 = end2 = text_end(e, 1);
        if (end1 == 0)
            return 1;
        if (end1 < e.len && (end2 = text_end(e, end1)) == 0)
            return 1;
    }
    auto *r = as<ie_two_texts>(out);
    // Example: 0x88 'a' 'b'|0x80 'c'|0x80 gives value 1, count1 = 2 and count2 = 1.
    r->value = (e.o[0] >> 3) & 0x0F;
    r->count1 = end1 - 1;
    r->count2 = end2 - end1;
    // This reserves len + 1 octets up front, more than the two copies claim together, so neither
    // copy can unwind once text1 is being written.
    heap_need(*heap, buf_end, u(e.len) + 1);  // the room this layout asks for
    // The texts are not terminated, and a zero count gives a null pointer rather than a heap
    // octet.
    r->text1 = r->count1 ? copy_out(heap, buf_end, e.o + 1, r->count1, true, false) : nullptr;
    r->text2 = r->count2 ? copy_out(heap, buf_end, e.o + end1, r->count2, true, false) : nullptr;
    return 0;
}
int two_texts_absent(void *out)
{
    *as<ie_two_texts>(out) = ie_two_texts{nullptr, nullptr, ABSENT, ABSENT, ABSENT};
    return 0;
}

// ---- number: 0x0c, 0x6c, 0x70, 0x74, 0x76 ----
int number(const ie_contents &e, int flags, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    auto *r = as<ie_number>(out);
    if (e.len == 1) {
        if (!(flags & (IE_EMPTY_DIGITS | IE_OPTIONAL)))
            return 1;
        // One heap octet either way; the empty text is that octet, zeroed,
        // so that the pointer lies in the caller's buffer like every other.
        uint8_t *at = heap_claim(heap, buf_end, 1);
        *at = 0;
        // Without IE_EMPTY_DIGITS the claimed octet goes unused and digits is null; type and plan
        // are set to 0 instead of being read from the first octet.
        r->digits = (flags & IE_EMPTY_DIGITS) ? reinterpret_cast<char *>(at) : nullptr;
        r->type = 0;
        r->plan = 0;
        return 0;
    }
    r->digits = reinterpret_cast<char *>(copy_out(heap, buf_end, e.o + 1, e.len - 1, true, true));
    // Example: a first octet of 0xA1 gives type 2 and plan 1.
    r->type = static_cast<int16_t>((e.o[0] >> 4) & 7);
    r->plan = static_cast<int16_t>(e.o[0] & 0x0F);
    return 0;
}
int number_absent(void *out)
{
    *as<ie_number>(out) = ie_number{nullptr, 0, 0};
    return 0;
}

// ---- counted run with integer: 0x17 ----
int counted_run(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    int32_t v = 0;
    if (e.len < 2 || !int_to_end(e, 1, &v))
        return 1;
    auto *r = as<ie_counted_run>(out);
    // The copied run is the integer's own octets, from the second octet on, with bit 7 of the last
    // cleared; the first octet survives only as code.
    r->octets = copy_out(heap, buf_end, e.o + 1, e.len - 1, true, false);
    r->code = e.o[0] & 0x7F;
    r->count = e.len - 1;
    r->value = v;
    return 0;
}
int counted_run_absent(void *out)
{
    // code is left as it was.
    auto *r = as<ie_counted_run>(out);
    r->octets = nullptr;
    r->count = 0;
    r->value = 0;
    return 0;
}

// ---- two small fields: 0x1e ----
int small_fields(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    // Both octets need bit 7; any octets past the second are ignored.
    if (e.len < 2 || !(e.o[0] & e.o[1] & 0x80))
        return 1;
    *as<ie_code_value>(out) = ie_code_value{e.o[0] & 0x0F, e.o[1] & 0x7F};
    return 0;
}
int code_value_absent(void *out)
{
    *as<ie_code_value>(out) = ie_code_value{ABSENT, ABSENT};
    return 0;
}

// ---- six values: 0x29 ----
int six_values(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    if (e.len != 6)
        return 1;
    auto *r = as<ie_six_values>(out);
    // The element must hold exactly six octets, each stripped to its low seven bits.
    for (int i = 0; i < 6; ++i)
        r->value[i] = e.o[i] & 0x7F;
    return 0;
}

// ---- party: 0x44 ----
int party(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    int32_t v = 0;
    // The whole element must form one 7-bit group integer; both the octets and the value are kept.
    if (!int_to_end(e, 0, &v))
        return 1;
    auto *r = as<ie_party>(out);
    r->octets = copy_out(heap, buf_end, e.o, e.len, true, false);
    r->count = e.len;
    r->value = v;
    return 0;
}
int party_absent(void *out)
{
    *as<ie_party>(out) = ie_party{nullptr, 0, 0};
    return 0;
}

// ---- code and integer: 0x46 (the integer must end within the element) ----
int code_int(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    const uint8_t *p = e.o + 1;
    int32_t v = 0;
    // Unlike int_to_end, octets after the integer are allowed.
    if (e.len < 2 || !get_ext_int(&p, e.o + e.len, &v))
        return 1;
    *as<ie_code_value>(out) = ie_code_value{e.o[0] & 0x7F, v};
    return 0;
}

// ---- event type: 0x47 ----
int event_type(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    if (e.len != 1)
        return 1;
    // The 7-bit code is translated by ie_event_kind rather than stored as it arrives.
    as<ie_word>(out)->value = ie_event_kind(e.o[0] & 0x7F);
    return 0;
}

// ---- octet: 0x48 ----
int octet(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    if (e.len != 1)
        return 1;
    // Bit 7 is kept, and octet_absent writes 0 rather than ABSENT.
    as<ie_word>(out)->value = e.o[0];
    return 0;
}
int octet_absent(void *out)
{
    as<ie_word>(out)->value = 0;
    return 0;
}

// ---- item: 0x49, 0x52 ----
int item(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    if (!(e.o[0] & 0x80))
        return 1;
    auto *r = as<ie_item>(out);
    const int code = e.o[0] & 0x7F;
    // Only id 0x49 can carry an integer; 0x52 items are always kept as text.
    const bool is_int = e.id == IE_ITEM && ie_integer_item(code);
    r->code = code;
    r->length = e.len - 1;
    if (e.len == 1) {
        // No value: item 19 keeps the word; a text item has no text (a null
        // pointer), an integer item is absent.
        if (code == 19)
            return 0;
        if (is_int)
            r->value.value = ABSENT;
        else
            r->value.text = nullptr;
        return 0;
    }
    if (is_int) {
        int32_t v = 0;
        if (!int_to_end(e, 1, &v))
            return 1;
        // Example: 0 becomes 9, 1 becomes 8, 2 becomes 10, and any other value becomes ABSENT.
        if (code == 30)
            v = v == 0 ? 9 : v == 1 ? 8 : v == 2 ? 10 : ABSENT;
        r->value.value = v;
        return 0;
    }
    uint8_t *at = copy_out(heap, buf_end, e.o + 1, e.len - 1, false, true);
    const int n = e.len - 1;
    // Bit 7 is cleared on the last octet, or for code 25 on the one before it; a one-octet text
    // under code 25 keeps its bit 7.
    if (code != 25)
        at[n - 1] &= 0x7F;
    else if (n >= 2)
        at[n - 2] &= 0x7F;
    r->value.text = reinterpret_cast<char *>(at);
    return 0;
}
int item_absent(void *out)
{
    auto *r = as<ie_item>(out);
    r->code = ABSENT;
    r->length = ABSENT;
    r->value.text = nullptr;
    return 0;
}

// ---- integer: 0x4d (must end within the element) ----
int integer(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    // The integer starts at the first octet and may end before the element does.
    const uint8_t *p = e.o;
    int32_t v = 0;
    if (!get_ext_int(&p, e.o + e.len, &v))
        return 1;
    as<ie_word>(out)->value = v;
    return 0;
}

// ---- code and octet: 0x4f ----
int code_octet(const ie_contents &e, int, void *out, uint8_t **, const uint8_t *)
{
    if (e.len != 2)
        return 1;
    *as<ie_code_value>(out) = ie_code_value{e.o[0] & 0x7F, e.o[1]};
    return 0;
}
int code_octet_absent(void *out)
{
    // Only code is set; the value field keeps whatever it held.
    as<ie_code_value>(out)->code = ABSENT;
    return 0;
}

// ---- long text: 0x54 ----
int long_text(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    auto *r = as<ie_item>(out);
    // The code keeps bit 7, and the text is copied with every bit 7 kept and then terminated.
    r->code = e.o[0];
    r->length = e.len - 1;
    r->value.text = reinterpret_cast<char *>(copy_out(heap, buf_end, e.o + 1, e.len - 1, false, true));
    return 0;
}
// ---- user data: 0x57, 0x7e ----
int user_data(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    auto *r = as<ie_user_data>(out);
    r->length = e.len - 1;
    // The discriminator is the whole first octet; the rest is copied unchanged and terminated, so
    // length excludes the discriminator.
    r->discriminator = e.o[0];
    r->octets = copy_out(heap, buf_end, e.o + 1, e.len - 1, false, true);
    return 0;
}
int user_data_absent(void *out)
{
    *as<ie_user_data>(out) = ie_user_data{0, ABSENT, nullptr};
    return 0;
}

// ---- display: 0x7b ----
int display(const ie_contents &e, int, void *out, uint8_t **heap, const uint8_t *buf_end)
{
    // All four lead octets need bit 7. Example: a first octet of 0x9A gives mode (0x9A >> 3) &
    // 0x0F = 3 and attribute 2, and exactly four octets give an empty text.
    if (e.len < 4 || !(e.o[0] & e.o[1] & e.o[2] & e.o[3] & 0x80))
        return 1;
    auto *r = as<ie_display>(out);
    r->mode = (e.o[0] >> 3) & 0x0F;
    r->attribute = e.o[0] & 7;
    r->param1 = e.o[1] & 0x7F;
    r->param2 = e.o[2] & 0x7F;
    r->param3 = e.o[3] & 0x7F;
    r->text = reinterpret_cast<char *>(copy_out(heap, buf_end, e.o + 4, e.len - 4, true, true));
    return 0;
}
int display_absent(void *out)
{
    *as<ie_display>(out) = ie_display{ABSENT, ABSENT, ABSENT, ABSENT, ABSENT, nullptr};
    return 0;
}

// 0x05 and 0x29 have no absent filler.
const ie_layout layouts[] = {
    {IE_OCTET_RUN, octet_run, octet_run_absent},
    {IE_PREFIXED_TEXT, prefixed_text, prefixed_text_absent},
    {IE_SELECTED_FLAGS, selected_flagged_values, flagged_values_absent},
    {IE_INLINE_OCTETS, inline_octets, nullptr},
    {IE_CAUSE, cause, word_absent},
    {IE_TWO_TEXTS, two_texts, two_texts_absent},
    {IE_FLAGGED_VALUES, flagged_values, flagged_values_absent},
    {IE_NUMBER, number, number_absent},
    {IE_CALL_ID, octet_run, octet_run_absent},
    {IE_COUNTED_RUN, counted_run, counted_run_absent},
    {IE_TWO_FIELDS, small_fields, code_value_absent},
    {IE_SIX_VALUES, six_values, nullptr},
    {IE_PARTY, party, party_absent},
    {IE_CODE_INTEGER, code_int, code_value_absent},
    {IE_EVENT_TYPE, event_type, word_absent},
    {IE_OCTET, octet, octet_absent},
    {IE_ITEM, item, item_absent},
    {IE_INTEGER, integer, word_absent},
    {IE_CODE_OCTET, code_octet, code_octet_absent},
    {IE_VALUE_ITEM, item, item_absent},
    {IE_LONG_TEXT, long_text, item_absent},
    {IE_USER_DATA, user_data, user_data_absent},
    {IE_CALLING_NUMBER, number, number_absent},
    {IE_CALLED_NUMBER, number, number_absent},
    {IE_REDIRECTING_NUMBER, number, number_absent},
    {IE_REDIRECTION_NUMBER, number, number_absent},
    {IE_DISPLAY, display, display_absent},
    {IE_OCTET_RUN_7C, octet_run, octet_run_absent},
    {IE_USER_USER, user_data, user_data_absent},
};

} // namespace

const ie_layout *find_ie_layout(int id)
{
    // This is a linear search over the table; an id without a row, such as 0x4a, gives null.
    for (const ie_layout &l : layouts)
        if (l.id == id)
            return &l;
    return nullptr;
}
