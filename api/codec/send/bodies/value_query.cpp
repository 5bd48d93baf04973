#include "codec/send/bodies/value_query.h"

#include <cstddef>
#include <cstdio>

#include "codec/wire/element_builders.h"
#include "codec/wire/element_forms.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

// One element of a query body; `at` and `at2` are field offsets in the
// record.
enum step_kind : uint8_t {
    S_END,
    S_SHIFT,           // the locking shift
    S_TEXT,            // text item `id`, the text at `at` (required)
    S_TEXT_NONEMPTY,   // the same, and the text must not be empty
    S_EMPTY_TEXT,      // text item `id` without a text
    S_FLAG,            // flag element `id`, octet `v`
    S_MARKER_FLAG,     // flag element `id`, `v` only when the int32 at `at` is the marker
    S_NUMBER,          // number element `id`, the text at `at` (required)
    S_CALL_ID,         // the call identity at `at`
    S_CODE_TEXT,       // a text item whose item is the int32 at `at2` with bit 7 set, text at `at`
    S_CHOSEN_TEXT,     // text item 0x83 (code 3) or 0x93 (code 19) by the int32 at `at2`, text at `at`
};

struct step {
    step_kind kind;
    uint8_t id;
    uint8_t v;
    uint16_t at;
    uint16_t at2;
};

constexpr int MAX_STEPS = 4;

struct query_form {
    uint32_t min_len;  // the record's form; the send driver has checked 20
    step steps[MAX_STEPS];
};

constexpr uint16_t TEXT = offsetof(vq_text_req, text);
constexpr uint16_t TEXT1 = offsetof(vq_two_texts_req, text1);
constexpr uint16_t TEXT2 = offsetof(vq_two_texts_req, text2);
constexpr uint16_t MARKER_TEXT = offsetof(vq_text_marker_req, text);
constexpr uint16_t MARKER = offsetof(vq_text_marker_req, marker);
constexpr uint16_t CODE = offsetof(vq_code_text_req, code);
constexpr uint16_t CODE_TEXT = offsetof(vq_code_text_req, text);
constexpr uint16_t CALL_ID = offsetof(vq_call_id_req, call_id);

constexpr uint32_t BARE = sizeof(vq_record);
constexpr uint32_t ONE_TEXT = sizeof(vq_text_req);

constexpr step shift{S_SHIFT, 0, 0, 0, 0};
constexpr step text(uint8_t item, uint16_t at = TEXT) { return {S_TEXT, item, 0, at, 0}; }
constexpr step flag(uint8_t id, uint8_t v) { return {S_FLAG, id, v, 0, 0}; }
constexpr step number6c() { return {S_NUMBER, IE_CALLING_NUMBER, 0, TEXT, 0}; }
constexpr step call_id() { return {S_CALL_ID, 0, 0, CALL_ID, 0}; }
constexpr step empty_text(uint8_t item) { return {S_EMPTY_TEXT, item, 0, 0, 0}; }

// By query item; item 14 has its own steps (item14 below) and item 21 is
// refused.
constexpr query_form forms[VQ_LAST_ITEM + 1] = {
    /* 0 */ {ONE_TEXT, {shift, text(0x81)}},
    /* 1 */ {BARE, {shift, flag(IE_SELECTOR, 0x81)}},
    /* 2 */ {ONE_TEXT, {shift, text(0x89)}},
    /* 3 */ {sizeof(vq_two_texts_req), {shift, text(0x81, TEXT1), text(0x83, TEXT2)}},
    /* 4 */ {sizeof(vq_text_marker_req),
             {shift, text(0x83, MARKER_TEXT), {S_MARKER_FLAG, IE_INTEGER, 0xA3, MARKER, 0}}},
    /* 5 */ {BARE, {shift, empty_text(0x80)}},
    /* 6 */ {ONE_TEXT, {shift, text(0x81), flag(IE_INTEGER, 0x8D)}},
    /* 7 */ {BARE, {shift, flag(IE_INTEGER, 0x81)}},
    /* 8 */ {ONE_TEXT, {shift, text(0x83), flag(IE_INTEGER, 0x9C)}},
    /* 9 */ {sizeof(vq_call_id_req), {call_id(), shift, flag(IE_INTEGER, 0x9B)}},
    /* 10 */ {ONE_TEXT, {number6c(), shift, flag(IE_INTEGER, 0x9D)}},
    /* 11 */ {ONE_TEXT, {number6c(), shift, flag(IE_INTEGER, 0x83)}},
    /* 12 */ {ONE_TEXT, {number6c(), shift, flag(IE_OCTET, 0x8C)}},
    /* 13 */ {ONE_TEXT, {number6c(), shift, flag(IE_OCTET, 0x8A)}},
    /* 14 */ {sizeof(vq_item14_req), {}},
    /* 15 */ {sizeof(vq_code_text_req), {shift, empty_text(0x95), {S_CODE_TEXT, 0, 0, CODE_TEXT, CODE}}},
    /* 16 */ {sizeof(vq_call_id_req), {call_id(), shift, flag(IE_INTEGER, 0xA0)}},
    /* 17 */ {BARE, {shift, flag(IE_INTEGER, 0x85)}},
    /* 18 */ {sizeof(vq_code_text_req), {shift, {S_CHOSEN_TEXT, 0, 0, CODE_TEXT, CODE}, flag(IE_INTEGER, 0x82)}},
    /* 19 */ {ONE_TEXT, {shift, text(0x83), flag(IE_INTEGER, 0xA1)}},
    /* 20 */ {BARE, {shift, flag(IE_INTEGER, 0xA2)}},
    /* 21 */ {0, {}},
    /* 22 */ {ONE_TEXT, {shift, text(0x83), flag(IE_INTEGER, 0xA4)}},
    /* 23 */ {ONE_TEXT, {shift, {S_TEXT_NONEMPTY, 0x83, 0, TEXT, 0}, flag(IE_INTEGER, 0xA6)}},
};

constexpr int32_t ITEM_14 = 14;
constexpr int32_t ITEM_21 = 21;

// A required text of the record: null unwinds C_BADPMATCH.
const char *required_text(const cap_record *rec, std::size_t at)
{
    const char *t = get_field<const char *>(rec, at);
    if (t == nullptr)
        unwind(C_BADPMATCH);
    return t;
}

void run_step(uint8_t *dp, const cap_record *rec, const step &s)
{
    switch (s.kind) {
    case S_END:
        return;
    case S_SHIFT:
        put_locking_shift(dp);
        return;
    case S_TEXT:
        put_text_item(dp, s.id, required_text(rec, s.at));
        return;
    case S_TEXT_NONEMPTY: {
        const char *t = required_text(rec, s.at);
        if (*t == '\0')
            unwind(C_BADPMATCH);
        put_text_item(dp, s.id, t);
        return;
    }
    case S_EMPTY_TEXT:
        put_text_item(dp, s.id, "");
        return;
    case S_FLAG:
        put_flag_element(dp, s.id, s.v);
        return;
    case S_MARKER_FLAG:
        if (get_field<int32_t>(rec, s.at) == UBIX_VQ4_MARKER)
            put_flag_element(dp, s.id, s.v);
        return;
    case S_NUMBER:
        put_number_element(dp, s.id, required_text(rec, s.at));
        return;
    case S_CALL_ID: {
        const auto run = get_field<ie_octet_run>(rec, s.at);
        put_call_id_element(dp, run.octets, run.count);
        return;
    }
    case S_CODE_TEXT:
        put_text_item(dp, get_field<int32_t>(rec, s.at2) | 0x80, required_text(rec, s.at));
        return;
    case S_CHOSEN_TEXT: {
        const char *t = required_text(rec, s.at);
        const int32_t code = get_field<int32_t>(rec, s.at2);
        if (code != 3 && code != 19)
            unwind(C_BADPMATCH);
        put_text_item(dp, code | 0x80, t);
        return;
    }
    }
}

// ---- item 14 ----

constexpr int BITMAP_OCTETS = 11;
constexpr int NO_BIT = 7;  // bit number 7 of a bitmap octet is its extension bit

// The bitmap's extent and the row of value kinds, by the second code.
struct bitmap_extent {
    int32_t second_code;
    int last_octet;
    int last_bit;  // highest usable bit of the last octet
    int32_t row;
};
constexpr bitmap_extent extents[] = {
    {1, 5, 3, 88},
    {3, 10, 6, 0},
    {19, 10, 6, 0},
    {9, 2, 0, 160},
    {12, 2, 1, 136},
};

const bitmap_extent *extent_of(int32_t second_code)
{
    for (const bitmap_extent &e : extents)
        if (e.second_code == second_code)
            return &e;
    return nullptr;
}

bool first_code_ok(int32_t c)
{
    return c == 1 || c == 3 || c == 9 || c == 12;
}

// Appends the bitmap element of the bit list and returns nothing; a bit
// outside the extent unwinds C_BADVALUE.
void put_bitmap(uint8_t *dp, const vq_item14_req &r, const bitmap_extent &e)
{
    uint8_t map[BITMAP_OCTETS] = {};
    if (r.bit_count > 0 && r.bits == nullptr)
        unwind(C_BADPMATCH);
    for (int32_t i = 0; i < r.bit_count; ++i) {
        const int index = (r.bits[i] >> 3) & 0x0F;
        const int bit = r.bits[i] & 0x07;
        if (index > e.last_octet || (index == e.last_octet && bit > e.last_bit))
            unwind(C_BADVALUE);
        if (bit != NO_BIT)
            map[index] = static_cast<uint8_t>(map[index] | (1u << bit));
    }
    int kept = e.last_octet + 1;
    while (kept > 1 && map[kept - 1] == 0)
        --kept;
    put_element(dp, IE_BITMAP, 0x80, kept, map);
}

int32_t encode_item14(uint8_t *dp, const cap_record *rec)
{
    const auto r = get_field<vq_item14_req>(rec, 0);
    put_locking_shift(dp);
    if (!first_code_ok(r.first_code))
        unwind(C_BADPMATCH);
    put_int_item(dp, 0x94, static_cast<uint32_t>(r.first_code));
    if (r.text == nullptr)
        unwind(C_BADPMATCH);
    const bitmap_extent *e = extent_of(r.second_code);
    if (e == nullptr)
        unwind(C_BADPMATCH);
    put_text_item(dp, r.second_code | 0x80, r.text);
    if (r.number != UBIX_ABSENT) {
        const int32_t top = r.wide_range != 0 ? 30 : 4;
        if (r.number < 0 || r.number > top)
            unwind(C_BADPMATCH);
        char digits[4];
        std::snprintf(digits, sizeof digits, "%d", static_cast<int>(r.number));
        put_text_item(dp, 0x97, digits);
    }
    if (r.octet_value != UBIX_ABSENT) {
        if ((r.octet_value & ~0xFF) != 0)
            unwind(C_BADPMATCH);
        put_int_item(dp, 0x96, static_cast<uint32_t>(r.octet_value));
    }
    put_bitmap(dp, r, *e);
    return e->row;
}

} // namespace

int32_t encode_value_query(uint8_t *dp, const cap_record *rec, uint32_t len)
{
    const auto item = static_cast<uint32_t>(get_field<int32_t>(rec, offsetof(vq_record, item)));
    if (item > static_cast<uint32_t>(VQ_LAST_ITEM) || item == ITEM_21)
        unwind(C_BADVALUE);
    const query_form &form = forms[item];
    if (len < form.min_len)
        unwind(C_BADLNG);
    if (item == ITEM_14)
        return encode_item14(dp, rec);
    for (const step &s : form.steps)
        run_step(dp, rec, s);
    return 0;
}

void value_query_body(send_job &job)
{
    job.cl->pending = get_field<int32_t>(job.rec, offsetof(vq_record, item));
    job.cl->item_row = encode_value_query(job.dp, job.rec, job.len);
}
