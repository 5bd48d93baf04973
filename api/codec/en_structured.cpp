// Event types 14, 17, 30, 43, 80 and 83.
#include "codec/en_structured.h"

#include "core/call_frame.h"

namespace {

// The value octets of an element 0x52 joined as 7-bit groups, most
// significant first. Every octet counts, whatever its bit 7, and only the
// low 32 bits of a value longer than five octets remain.
int32_t joined_groups(const char *octets, int32_t n)
{
    uint32_t v = 0;
    for (int32_t i = 0; i < n; ++i)
        v = (v << 7) | (static_cast<uint8_t>(octets[i]) & 0x7Fu);
    return static_cast<int32_t>(v);
}

// The flag of an element 0x4f of type 43: 1 to 4 for the lowest of the bits
// 0x01, 0x02, 0x04, 0x08 that is set; 0 when none is.
int32_t lowest_flag(int f)
{
    for (int32_t i = 0; i < 4; ++i)
        if (f & (1 << i))
            return i + 1;
    return 0;
}

} // namespace

int en_type14(en_state &s)
{
    auto *r = en_record<en_type14_record>(s);
    r->item6 = en_value(s, 0x49, 6, true).value;
    r->item3_text = en_value(s, 0x49, 3, true).text;
    const list_row rows[] = {
        {19, &r->item19_text, LIST_TEXT},
        {46, &r->item46_rest, LIST_INT},
        {47, &r->item47, LIST_INT},
        {0, nullptr, 0},
    };
    en_list(s, 0x49, rows);
    split_item46(r->item46_rest, &r->item46_bit0, &r->item46_rest);
    return en_result(s);
}

int en_type17(en_state &s)
{
    auto *r = en_record<en_type17_record>(s);
    en_read(s, 0x10, true, &r->call_id);
    en_read(s, 0x6c, false, &r->number6c);
    en_read(s, 0x70, false, &r->number70);
    en_read(s, 0x74, false, &r->number74);
    en_read(s, 0x7e, false, &r->data7e);
    en_read(s, 0x01, false, &r->run01);
    en_read(s, 0x02, false, &r->prefixed);
    en_read(s, 0x0a, false, &r->texts);
    en_read(s, 0x48, false, &r->octet48);
    // An element 0x49 of item 1 or 12 is kept whole and the next one is
    // read; the value of the last one read is kept either way.
    ie_item it{};
    en_read(s, 0x49, false, &it);
    if (it.code == 1 || it.code == 12) {
        r->item = it;
        it = ie_item{};
        en_read(s, 0x49, false, &it);
    } else {
        r->item.code = UBIX_ABSENT;
        r->item.length = UBIX_ABSENT;
    }
    r->last_item = it.value;
    en_read(s, 0x7b, false, &r->display);
    wide_display_copy(s, r->display.text, &r->display_wide);
    en_read(s, 0x7c, false, &r->run7c);
    return en_result(s);
}

int en_type30(en_state &s)
{
    auto *r = en_record<en_type30_record>(s);
    ie_word cause{};
    en_read(s, 0x08, false, &cause);
    r->cause = cause.value;
    en_read(s, 0x10, true, &r->call_id);
    ie_number n{};
    en_read(s, 0x6c, true, &n);
    r->number6c_digits = n.digits;
    en_read(s, 0x70, true, &n);
    r->number70_digits = n.digits;
    en_read(s, 0x0a, true, &r->texts);
    en_read(s, 0x44, false, &r->party);
    ie_item v{};
    en_read(s, 0x52, true, &v);
    r->value_code = v.code;
    r->value = v.value.text != nullptr ? joined_groups(v.value.text, v.length) : 0;
    return en_result(s);
}

int en_type43(en_state &s)
{
    auto *r = en_record<en_type43_record>(s);
    const list_row rows[] = {
        {3, &r->item3_text, LIST_TEXT},
        {19, &r->item19_text, LIST_TEXT},
        {56, &r->item56, LIST_INT},
        {59, &r->item59, LIST_INT},
        {0, nullptr, 0},
    };
    en_list(s, 0x49, rows);
    ie_code_value cf{};
    en_read(s, 0x4f, true, &cf);
    if (cf.code != 33)
        unwind(C_BADPMATCH);
    const int f = cf.value & 0x7F;
    if (f == 0) {
        // No flag: the list's fields are withdrawn (their copies stay on
        // the heap).
        r->flag = 0;
        r->item3_text = nullptr;
        r->item19_text = nullptr;
        r->item56 = UBIX_ABSENT;
        r->item59 = UBIX_ABSENT;
        return en_result(s);
    }
    r->flag = lowest_flag(f);
    if (r->flag == 0 || r->item3_text == nullptr || r->item59 == 0)
        unwind(C_BADPMATCH);
    return en_result(s);
}

int en_type80(en_state &s)
{
    auto *r = en_record<en_type80_record>(s);
    en_read(s, 0x10, true, &r->body.call_id);
    item_choice_scratch sc;
    read_item_choice_rows(s, &r->body, sc);
    en_read(s, 0x7c, false, &r->run7c);
    apply_item_choice(&r->body, sc);
    return en_result(s);
}

int en_type83(en_state &s)
{
    read_code_entry_body(s, &en_record<en_type83_record>(s)->body);
    return en_result(s);
}
