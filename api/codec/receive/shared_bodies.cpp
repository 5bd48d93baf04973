#include "codec/receive/shared_bodies.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/receive/malformed.h"
#include "codec/text/display_text.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

// How a field of every entry is read.
enum class pick : uint8_t {
    required,  // value of the next element, which must carry `code`
    any,       // value of the next element whatever its code; absent: its default
    only,      // the next element is taken; its value counts only when it carries `code`
};

struct entry_read {
    uint8_t id;
    uint8_t code;
    pick how;
    int8_t kind;  // LIST_TEXT: a text pointer field; LIST_INT: an int32
    uint16_t at;
};

constexpr entry_read reads_before_item12[] = {
    {IE_CODE_INTEGER, 3, pick::required, LIST_INT, offsetof(code_entry, code3)},
    {IE_CODE_INTEGER, 9, pick::any, LIST_INT, offsetof(code_entry, code9)},
    {IE_CODE_INTEGER, 10, pick::any, LIST_INT, offsetof(code_entry, code10)},
    {IE_CODE_INTEGER, 11, pick::any, LIST_INT, offsetof(code_entry, code11)},
    {IE_CODE_INTEGER, 12, pick::any, LIST_INT, offsetof(code_entry, code12)},
    {IE_CODE_INTEGER, 13, pick::any, LIST_INT, offsetof(code_entry, code13)},
    {IE_CODE_INTEGER, 14, pick::any, LIST_INT, offsetof(code_entry, code14)},
    {IE_ITEM, 1, pick::required, LIST_TEXT, offsetof(code_entry, item1_text)},
};

constexpr entry_read reads_after_item12[] = {
    {IE_ITEM, 40, pick::required, LIST_INT, offsetof(code_entry, item40)},
    {IE_ITEM, 41, pick::required, LIST_INT, offsetof(code_entry, item41)},
    {IE_ITEM, 42, pick::required, LIST_INT, offsetof(code_entry, item42)},
    {IE_ITEM, 57, pick::only, LIST_INT, offsetof(code_entry, item57)},
    {IE_ITEM, 58, pick::only, LIST_INT, offsetof(code_entry, item58)},
};

ie_value read_one(decode_frame &f, const entry_read &r)
{
    if (r.how != pick::only)
        return frame_value(f, r.id, r.code, r.how == pick::required);
    ie_item it{};
    frame_read(f, r.id, OPTIONAL, &it);
    ie_value v{};
    v.value = it.code == r.code ? it.value.value : UBIX_ABSENT;
    return v;
}

// Reads each field in turn for all n entries of the array at `entries`.
template <std::size_t N> void read_entries(decode_frame &f, uint8_t *entries, int32_t n, const entry_read (&reads)[N])
{
    for (const entry_read &r : reads)
        for (int32_t i = 0; i < n; ++i) {
            const ie_value v = read_one(f, r);
            uint8_t *field = entries + static_cast<std::size_t>(i) * sizeof(code_entry) + r.at;
            if (r.kind == LIST_TEXT)
                put_field(field, 0, v.text);
            else
                put_field(field, 0, v.value);
        }
}

// The octets an entry takes at the least: its element 0x46 with a code and
// one integer octet.
constexpr uint64_t SHORTEST_ENTRY = 4;

} // namespace

void read_code_entry_body(decode_frame &f, code_entry_body *b)
{
    frame_read(f, IE_CALL_ID, REQUIRED, &b->call_id);
    frame_read(f, IE_CALLING_NUMBER, OPTIONAL, &b->number6c);
    frame_read(f, IE_CALLED_NUMBER, REQUIRED, &b->number70);
    frame_read(f, IE_USER_USER, OPTIONAL, &b->data7e);
    frame_read(f, IE_PREFIXED_TEXT, OPTIONAL, &b->prefixed);
    frame_read(f, IE_TWO_TEXTS, OPTIONAL, &b->texts);
    const int32_t n = frame_value(f, IE_CODE_INTEGER, 0, REQUIRED).value;
    b->count = n;
    // Every entry starts with an element 0x46 of at least four octets: a
    // count the rest of the data part cannot carry is malformed at once,
    // rather than a claim that no buffer could satisfy (which would keep
    // the message held for ever).
    if (n > 0 && static_cast<uint64_t>(n) * SHORTEST_ENTRY > static_cast<uint64_t>(f.data_end - f.cur))
        malformed();
    uint8_t *entries = nullptr;
    if (n > 0) {
        entries = heap_claim(&f.heap, f.buf_end, static_cast<uint64_t>(n) * sizeof(code_entry), ENTRY_ALIGN);
        b->entries = reinterpret_cast<code_entry *>(entries);
        read_entries(f, entries, n, reads_before_item12);
    }
    b->item12_text = frame_value(f, IE_ITEM, 12, REQUIRED).text;
    if (n > 0)
        read_entries(f, entries, n, reads_after_item12);
    frame_read(f, IE_USER_DATA, OPTIONAL, &b->data57);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &b->run7c);
}

void read_item_choice_rows(decode_frame &f, item_choice_body *b, item_choice_scratch &sc)
{
    // Items 1 and 12 decide the choice by being there, value octets or not.
    constexpr int32_t DECIDING_TEXT = LIST_TEXT | LIST_KEEP_EMPTY;
    const list_row rows[] = {
        {1, &sc.item1, DECIDING_TEXT}, {12, &b->item12_text, DECIDING_TEXT}, {40, &sc.item40, LIST_INT},
        {41, &b->item41, LIST_INT},    {46, &sc.item46, LIST_INT},           {49, &b->item49, LIST_INT},
        {50, &b->item50, LIST_INT},    {51, &b->item51, LIST_INT},           {52, &b->item52, LIST_INT},
        {53, &b->item53, LIST_INT},    {54, &sc.item54, LIST_INT},           {55, &sc.item55, LIST_INT},
        {56, &sc.item56, LIST_INT},    {0, nullptr, 0},
    };
    frame_list(f, IE_ITEM, rows);
}

void apply_item_choice(item_choice_body *b, const item_choice_scratch &sc)
{
    if (b->item12_text == nullptr)
        unwind(C_BADPMATCH);
    item_choice &c = b->choice;
    if (sc.item1 != nullptr) {
        if (sc.item40 == 0)
            unwind(C_BADPMATCH);
        c.tag = 0;
        c.u.by_item1.item1_text = sc.item1;
        c.u.by_item1.item40 = sc.item40;
        split_item46(sc.item46, &c.u.by_item1.item46_bit0, &c.u.by_item1.item46_rest);
        return;
    }
    if (sc.item55 == 0 || sc.item56 == 0)
        unwind(C_BADPMATCH);
    c.tag = 1;
    c.u.by_items55_56.item55 = sc.item55;
    c.u.by_items55_56.item56 = sc.item56;
    c.u.by_items55_56.item54 = sc.item54;
    c.u.by_items55_56.reserved = 0;
}

void wide_display_copy(decode_frame &f, const char *text, uint16_t **target)
{
    if (text == nullptr) {
        *target = nullptr;
        return;
    }
    uint8_t *at = heap_claim(&f.heap, f.buf_end, 2 * static_cast<uint64_t>(std::strlen(text)) + 2, 4);
    auto *wide = reinterpret_cast<uint16_t *>(at);
    display_to_wide(wide, text);
    *target = wide;
}

int32_t joined_groups(const char *octets, int32_t n)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i)
        v = (v << 7) | (static_cast<uint8_t>(octets[i]) & 0x7Fu);
    return static_cast<int32_t>(v);
}

namespace {

// The lowest of the bits 0x01, 0x02, 0x04, 0x08 of f that is set, 1 to 4;
// 0 when none is.
int32_t lowest_flag(int f)
{
    for (int32_t i = 0; i < 4; ++i)
        if (f & (1 << i))
            return i + 1;
    return 0;
}

} // namespace

void read_selection_body(decode_frame &f, const selection_fields &d)
{
    const list_row rows[] = {
        {3, d.item3_text, LIST_TEXT | LIST_KEEP_EMPTY},  // decides by being there
        {19, d.item19_text, LIST_TEXT},
        {56, d.item56, LIST_INT},
        {59, d.item59, LIST_INT},
        {0, nullptr, 0},
    };
    frame_list(f, IE_ITEM, rows);
    ie_code_value cf{};
    frame_read(f, IE_CODE_OCTET, REQUIRED, &cf);
    if (cf.code != 33)
        unwind(C_BADPMATCH);
    const int flags = cf.value & 0x7F;
    if (flags == 0) {
        *d.selection = 0;
        *d.item3_text = nullptr;
        *d.item19_text = nullptr;
        *d.item56 = UBIX_ABSENT;
        *d.item59 = UBIX_ABSENT;
        return;
    }
    *d.selection = lowest_flag(flags);
    if (*d.selection == 0 || *d.item3_text == nullptr || *d.item59 == 0)
        unwind(C_BADPMATCH);
}
