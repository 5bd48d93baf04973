#include "codec/receive/malformed.h"
#include "codec/receive/value_query/vq_conf.h"

#include <cstddef>
#include <cstring>

#include "codec/receive/decoding_frame.h"
#include "codec/receive/shared_bodies.h"
#include "codec/receive/value_query/conf_lists.h"
#include "codec/receive/value_query/query_reads.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

// Whole lengths of the records whose length is fixed beyond their fields.
constexpr int CONF10_LENGTH = 2084;
constexpr int CONF13_LENGTH = 2080;
constexpr int CONF15_LENGTH = 2084;
constexpr int CONF16_LENGTH = 2076;
constexpr int CONF19_LENGTH = 2084;
constexpr int CONF23_LENGTH = 2100;

constexpr int STATE_ON = 0x90;   // the octet of a 0x4f element that reports "on"
constexpr int STATE_OFF = 0x80;

// A required element 0x4f of `code`; its octet.
int code_octet(decode_frame &f, int code, bool required)
{
    ie_code_value cv{};
    frame_read(f, IE_CODE_OCTET, required, &cv);
    if (cv.code != code)
        malformed();
    return cv.value;
}

// An element 0x49 read into a word cleared first.
ie_item item(decode_frame &f, bool required)
{
    ie_item it{};
    frame_read(f, IE_ITEM, required, &it);
    return it;
}

// ---- items without a heap: their texts go to a scratch area ----

int conf0(decode_frame &f)
{
    auto *r = frame_record<vq_conf0_record>(f);
    r->code3 = frame_value(f, IE_CODE_INTEGER, 3, REQUIRED).value;
    r->code4 = frame_value(f, IE_CODE_INTEGER, 4, REQUIRED).value;
    r->code5 = frame_value(f, IE_CODE_INTEGER, 5, REQUIRED).value;
    return sizeof *r;
}

int flags(decode_frame &f, int id)
{
    auto *r = frame_record<vq_flags_conf>(f);
    ie_flagged_values v{};
    frame_read(f, id, REQUIRED, &v);
    r->flag20 = v.flag20;
    r->flag40 = v.flag40;
    return sizeof *r;
}
int conf1(decode_frame &f) { return flags(f, IE_SELECTED_FLAGS); }
int conf2(decode_frame &f) { return flags(f, IE_FLAGGED_VALUES); }

int conf3(decode_frame &f)
{
    auto *r = frame_record<vq_conf3_record>(f);
    r->item6 = frame_value(f, IE_ITEM, 6, REQUIRED).value;
    r->item7 = frame_value(f, IE_ITEM, 7, REQUIRED).value;
    ie_item it = item(f, OPTIONAL);
    if (it.code == 24)
        r->item24 = it.value.value;
    else if (it.code == 28)
        r->item28 = it.value.value;
    it = item(f, OPTIONAL);
    if (it.code == 29) {
        r->item29 = it.value.value;
        return sizeof *r;
    }
    if (it.code == 28)
        r->item28 = it.value.value;
    // The last word is taken whatever its item; a text there has nowhere
    // to go in this record.
    const uint8_t *heap = f.heap;
    it = item(f, OPTIONAL);
    if (f.heap != heap)
        malformed();
    r->item29 = item_word(it);
    return sizeof *r;
}

int conf4(decode_frame &f)
{
    auto *r = frame_record<vq_conf4_record>(f);
    r->item7 = frame_value(f, IE_ITEM, 7, REQUIRED).value;
    const ie_item it = item(f, OPTIONAL);
    r->item30 = it.code == 30 ? it.value.value : UBIX_ABSENT;
    return sizeof *r;
}

int nothing_read(decode_frame &)
{
    return sizeof(vq_record);
}

int conf7(decode_frame &f)
{
    auto *r = frame_record<vq_conf7_record>(f);
    frame_read(f, IE_SIX_VALUES, REQUIRED, &r->values);
    return sizeof *r;
}

int conf11(decode_frame &f)
{
    frame_record<vq_state_conf>(f)->state = (code_octet(f, 2, REQUIRED) & 0x7F) != 0 ? 16 : 0;
    return sizeof(vq_state_conf);
}

int conf12(decode_frame &f)
{
    const int o = code_octet(f, 4, REQUIRED);
    if (o != STATE_ON && o != STATE_OFF)
        malformed();
    frame_record<vq_state_conf>(f)->state = o == STATE_ON ? 0x81 : 0x80;
    return sizeof(vq_state_conf);
}

// Item 17: a number written as decimal digits, the last of them with bit 7
// set, and a text. Every digit octet counts as its low seven bits less
// 0x30, whatever its value: every one before the last is folded as a
// decimal digit; the last one is added without moving the number up a
// place (the switch's closing octet). The sum runs on 32 unsigned bits, so
// neither a long run of digits nor an octet below '0' can overflow.
int conf17(decode_frame &f)
{
    auto *r = frame_record<vq_conf17_record>(f);
    ie_inline_octets e{};
    frame_read(f, IE_INLINE_OCTETS, REQUIRED, &e);
    if (e.code != 96)
        malformed();
    const int n = e.length - 1;
    int i = 0;
    uint32_t number = 0;
    for (;; ++i) {
        if (i == n)
            malformed();  // the digits do not end inside the element
        const uint32_t digit = (e.octets[i] & 0x7Fu) - 0x30u;
        if (e.octets[i] & 0x80) {
            number += digit;
            break;
        }
        number = number * 10u + digit;
    }
    const int k = n - (i + 1);
    if (k >= static_cast<int>(sizeof r->text))
        malformed();  // the text and its zero octet must fit the record
    r->number = static_cast<int32_t>(number);
    if (k > 0) {
        std::memcpy(r->text, e.octets + i + 1, static_cast<std::size_t>(k));
        r->text[k - 1] = static_cast<char>(r->text[k - 1] & 0x7F);
    }
    r->text[k] = '\0';
    return sizeof *r;
}

int conf19(decode_frame &f)
{
    auto *r = frame_record<vq_conf19_record>(f);
    const struct {
        int code;
        int base;
        int32_t *dest;
    } states[] = {{4, 0x80, &r->state4}, {8, 0x90, &r->state8}, {16, 0xA0, &r->state16}, {32, 0xB0, &r->state32}};
    for (const auto &s : states) {
        const int o = code_octet(f, s.code, OPTIONAL);
        if (o != STATE_ON && o != STATE_OFF)
            malformed();
        *s.dest = s.base | (o == STATE_ON ? 1 : 0);
    }
    return CONF19_LENGTH;
}

int conf20(decode_frame &f)
{
    auto *r = frame_record<vq_conf20_record>(f);
    frame_read(f, IE_SIX_VALUES, REQUIRED, &r->values);
    r->code8 = frame_value(f, IE_CODE_INTEGER, 8, REQUIRED).value;
    return sizeof *r;
}

// ---- items with a heap ----

int conf10(decode_frame &f)
{
    auto *r = frame_record<vq_conf10_record>(f);
    const ie_item it = item(f, OPTIONAL);
    r->item_code = it.code;
    r->item17 = UBIX_ABSENT;
    if (it.code == 19) {
        r->value = it.value;
    } else if (it.code == 17) {
        const ie_item next = item(f, OPTIONAL);
        r->item17 = it.value.value;
        if (ie_item_bare(next)) {
            // There without value octets: its item counts. Its value word
            // would be 0x80000000, which a text item cannot hold as a
            // pointer into the buffer: it gets an empty text there.
            r->second_code = next.code;
            if (ie_integer_item(next.code))
                r->value.value = UBIX_ABSENT;
            else
                r->value.text = heap_empty_text(&f.heap, f.buf_end);
        } else {
            r->value = next.value;
            r->second_code = next.value.text != nullptr ? next.code : 0;
        }
    }
    return fixed_length(f, CONF10_LENGTH);
}

int conf13(decode_frame &f)
{
    auto *r = frame_record<vq_conf13_record>(f);
    if (f.cur < f.data_end && *f.cur == IE_REDIRECTION_NUMBER) {
        frame_read_digits(f, IE_REDIRECTION_NUMBER, &r->number);
        if (code_octet(f, 8, REQUIRED) != STATE_ON)
            malformed();
        r->state = 0x91;
        return frame_result(f);
    }
    if (code_octet(f, 8, REQUIRED) != STATE_OFF)
        malformed();
    frame_need(f, CONF13_LENGTH);  // known to be this form only now
    r->state = 0x90;
    return fixed_length(f, CONF13_LENGTH);
}

// A text slot at the heap's position, its first octet zero: after a read
// it holds a text only when the read copied one there.
char *text_slot(decode_frame &f)
{
    if (f.heap >= f.buf_end)
        unwind(C_BADLNG);
    *f.heap = 0;
    return reinterpret_cast<char *>(f.heap);
}

int conf15(decode_frame &f)
{
    auto *r = frame_record<vq_conf15_record>(f);
    char *slot = text_slot(f);
    const ie_item it = item(f, OPTIONAL);
    r->item_code = it.code;
    r->item_text = *slot != 0 ? slot : nullptr;
    slot = text_slot(f);
    ie_item v{};
    frame_read(f, IE_VALUE_ITEM, OPTIONAL, &v);
    r->value_text = *slot != 0 ? slot : nullptr;
    wide_display_copy(f, r->value_text, &r->value_wide);
    return fixed_length(f, CONF15_LENGTH);
}

int conf16(decode_frame &f)
{
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &frame_record<vq_conf16_record>(f)->run);
    return fixed_length(f, CONF16_LENGTH);
}

int conf23(decode_frame &f)
{
    auto *r = frame_record<vq_conf23_record>(f);
    frame_read(f, IE_CALL_ID, OPTIONAL, &r->run);
    read_selection_body(f, {&r->selection, &r->item3_text, &r->item19_text, &r->item56, &r->item59});
    return fixed_length(f, CONF23_LENGTH);
}

// ---- the table ----

struct conf_form {
    uint32_t need;   // the buffer must reach it: the fixed part, or the whole
                     // record where its length is fixed
    uint32_t heap;   // the heap's start (the record's sizeof); 0: the item has
                     // no heap and its reads copy to a scratch area
    int (*decode)(decode_frame &f);
};

template <class R> constexpr conf_form no_heap(int (*fn)(decode_frame &), uint32_t need = sizeof(R))
{
    return {need, 0, fn};
}
template <class R> constexpr conf_form with_heap(int (*fn)(decode_frame &), uint32_t need = sizeof(R))
{
    return {need, sizeof(R), fn};
}

constexpr int LAST_ITEM = 23;

constexpr conf_form forms[LAST_ITEM + 1] = {
    /* 0 */ no_heap<vq_conf0_record>(conf0),
    /* 1 */ no_heap<vq_flags_conf>(conf1),
    /* 2 */ no_heap<vq_flags_conf>(conf2),
    /* 3 */ no_heap<vq_conf3_record>(conf3),
    /* 4 */ no_heap<vq_conf4_record>(conf4),
    /* 5 */ no_heap<vq_record>(nothing_read),
    /* 6 */ no_heap<vq_record>(nothing_read),
    /* 7 */ no_heap<vq_conf7_record>(conf7),
    /* 8 */ with_heap<vq_conf8_record>(vq_conf8),
    /* 9 */ with_heap<vq_conf9_record>(vq_conf9),
    /* 10 */ with_heap<vq_conf10_record>(conf10, CONF10_LENGTH),
    /* 11 */ no_heap<vq_state_conf>(conf11),
    /* 12 */ no_heap<vq_state_conf>(conf12),
    /* 13 */ with_heap<vq_conf13_record>(conf13),
    /* 14 */ no_heap<vq_record>(nothing_read),
    /* 15 */ with_heap<vq_conf15_record>(conf15, CONF15_LENGTH),
    /* 16 */ with_heap<vq_conf16_record>(conf16, CONF16_LENGTH),
    /* 17 */ no_heap<vq_conf17_record>(conf17),
    /* 18 */ with_heap<vq_conf18_record>(vq_conf18, VQ_CONF18_LENGTH),
    /* 19 */ no_heap<vq_conf19_record>(conf19, CONF19_LENGTH),
    /* 20 */ no_heap<vq_conf20_record>(conf20),
    /* 21 */ {0, 0, nullptr},
    /* 22 */ with_heap<vq_conf22_record>(vq_conf22, VQ_CONF22_LENGTH),
    /* 23 */ with_heap<vq_conf23_record>(conf23, CONF23_LENGTH),
};

// The scratch heap of the items without one: room for the texts of the
// most element 0x49 reads such an item makes (item 3: five), each at most
// an element's 254 value octets and a zero octet.
constexpr std::size_t SCRATCH_READS = 5;
constexpr std::size_t SCRATCH_SIZE = SCRATCH_READS * 256;

} // namespace

int rcv_vq_conf(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    decode_frame f = frame_start(buf, buf_end, data, data_end);
    frame_need(f, sizeof(vq_record));  // the item, written by the driver
    const auto item = static_cast<uint32_t>(frame_record<vq_record>(f)->item);
    if (item > static_cast<uint32_t>(LAST_ITEM) || forms[item].decode == nullptr)
        return rcv_malformed(nullptr, buf, buf_end);
    const conf_form &form = forms[item];
    frame_need(f, form.need);
    uint8_t scratch[SCRATCH_SIZE];
    if (form.heap != 0) {
        frame_begin(f, form.heap);
    } else {
        f.heap = scratch;
        f.buf_end = scratch + sizeof scratch;
    }
    try {
        return form.decode(f);
    } catch (const unwind_code &u) {
        if (u.code != C_BADPMATCH)
            throw;
        return rcv_malformed(nullptr, buf, buf_end);
    }
}
