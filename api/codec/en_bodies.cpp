// The bodies that event reports share with the switch request decoders:
// the code-entry body, the item choice and the 16-bit display copy.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/display_text.h"
#include "codec/en_structured.h"
#include "core/call_frame.h"

namespace {

uint8_t *align_up(uint8_t *p, std::size_t a)
{
    const auto v = reinterpret_cast<uintptr_t>(p);
    return p + ((a - v % a) % a);
}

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
    bool text;  // a text pointer field, else an int32
    uint16_t at;
};

constexpr entry_read reads_before_item12[] = {
    {0x46, 3, pick::required, false, offsetof(code_entry, code3)},
    {0x46, 9, pick::any, false, offsetof(code_entry, code9)},
    {0x46, 10, pick::any, false, offsetof(code_entry, code10)},
    {0x46, 11, pick::any, false, offsetof(code_entry, code11)},
    {0x46, 12, pick::any, false, offsetof(code_entry, code12)},
    {0x46, 13, pick::any, false, offsetof(code_entry, code13)},
    {0x46, 14, pick::any, false, offsetof(code_entry, code14)},
    {0x49, 1, pick::required, true, offsetof(code_entry, item1_text)},
};

constexpr entry_read reads_after_item12[] = {
    {0x49, 40, pick::required, false, offsetof(code_entry, item40)},
    {0x49, 41, pick::required, false, offsetof(code_entry, item41)},
    {0x49, 42, pick::required, false, offsetof(code_entry, item42)},
    {0x49, 57, pick::only, false, offsetof(code_entry, item57)},
    {0x49, 58, pick::only, false, offsetof(code_entry, item58)},
};

ie_value read_one(en_state &s, const entry_read &r)
{
    if (r.how != pick::only)
        return en_value(s, r.id, r.code, r.how == pick::required);
    ie_item it{};
    en_read(s, r.id, false, &it);
    ie_value v{};
    v.value = it.code == r.code ? it.value.value : UBIX_ABSENT;
    return v;
}

// Reads each field in turn for all n entries of the array at `entries`.
template <std::size_t N> void read_entries(en_state &s, uint8_t *entries, int32_t n, const entry_read (&reads)[N])
{
    for (const entry_read &r : reads)
        for (int32_t i = 0; i < n; ++i) {
            const ie_value v = read_one(s, r);
            uint8_t *field = entries + static_cast<std::size_t>(i) * sizeof(code_entry) + r.at;
            if (r.text)
                std::memcpy(field, &v.text, sizeof v.text);
            else
                std::memcpy(field, &v.value, sizeof v.value);
        }
}

// Claims n octets of the heap from the next multiple of a; unwinds C_BADLNG,
// claiming nothing, when they do not fit.
uint8_t *heap_claim(en_state &s, std::size_t a, uint64_t n)
{
    uint8_t *at = align_up(s.heap, a);
    const uint64_t need = static_cast<uint64_t>(at - s.heap) + n;
    if (s.heap > s.buf_end || need > static_cast<uint64_t>(s.buf_end - s.heap))
        unwind(C_BADLNG);
    s.heap = at + static_cast<std::size_t>(n);
    return at;
}

} // namespace

void read_code_entry_body(en_state &s, code_entry_body *b)
{
    en_read(s, 0x10, true, &b->call_id);
    en_read(s, 0x6c, false, &b->number6c);
    en_read(s, 0x70, true, &b->number70);
    en_read(s, 0x7e, false, &b->data7e);
    en_read(s, 0x02, false, &b->prefixed);
    en_read(s, 0x0a, false, &b->texts);
    const int32_t n = en_value(s, 0x46, 0, true).value;
    b->count = n;
    uint8_t *entries = nullptr;
    if (n > 0) {
        entries = heap_claim(s, EN_ENTRY_ALIGN, static_cast<uint64_t>(n) * sizeof(code_entry));
        b->entries = reinterpret_cast<code_entry *>(entries);
        read_entries(s, entries, n, reads_before_item12);
    }
    b->item12_text = en_value(s, 0x49, 12, true).text;
    if (n > 0)
        read_entries(s, entries, n, reads_after_item12);
    en_read(s, 0x57, false, &b->data57);
    en_read(s, 0x7c, false, &b->run7c);
}

void read_item_choice_rows(en_state &s, item_choice_body *b, item_choice_scratch &sc)
{
    const list_row rows[] = {
        {1, &sc.item1, LIST_TEXT},    {12, &b->item12_text, LIST_TEXT}, {40, &sc.item40, LIST_INT},
        {41, &b->item41, LIST_INT},   {46, &sc.item46, LIST_INT},       {49, &b->item49, LIST_INT},
        {50, &b->item50, LIST_INT},   {51, &b->item51, LIST_INT},       {52, &b->item52, LIST_INT},
        {53, &b->item53, LIST_INT},   {54, &sc.item54, LIST_INT},       {55, &sc.item55, LIST_INT},
        {56, &sc.item56, LIST_INT},   {0, nullptr, 0},
    };
    en_list(s, 0x49, rows);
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

void wide_display_copy(en_state &s, const char *text, uint16_t **target)
{
    if (text == nullptr) {
        *target = nullptr;
        return;
    }
    uint8_t *at = heap_claim(s, 4, 2 * static_cast<uint64_t>(std::strlen(text)) + 2);
    auto *wide = reinterpret_cast<uint16_t *>(at);
    display_to_wide(wide, text);
    *target = wide;
}
