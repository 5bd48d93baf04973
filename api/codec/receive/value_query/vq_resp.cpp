#include "codec/receive/malformed.h"
#include "codec/receive/value_query/vq_resp.h"

#include <cstddef>
#include <cstring>

#include "codec/receive/decoding_frame.h"
#include "codec/receive/shared_bodies.h"
#include "codec/receive/value_query/query_reads.h"
#include "codec/receive/value_query/value_kinds.h"
#include "codec/text/display_text.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

constexpr int32_t VALUE_LIST = 14;
constexpr int32_t ITEM_LIST = 6;
constexpr int32_t CALL_ID_LIST = 5;

constexpr int32_t ITEM_TEXT = 3;
constexpr int32_t ITEM_SECOND_TEXT = 19;
constexpr int32_t ITEM_BITS = 46;
constexpr int32_t ITEM_LAST = 47;

// A value's octets are read into this scratch area, its heap. An element
// has one length octet, so a value holds at most 254 octets: with its zero
// octet it always fits.
constexpr std::size_t SCRATCH_SIZE = 512;
static_assert(SCRATCH_SIZE > 255, "every value fits the scratch area with its zero octet");

// A value without octets: item 19 has the value 0, every other is absent.
constexpr int32_t ITEM_WITHOUT_VALUE_19 = 19;

// The text value of scratch element v, copied to the heap with its zero
// octet, and its 16-bit copy at the next multiple of 4 behind it.
void copy_text(decode_frame &f, const ie_item &v, ie_value *value, uint16_t **wide)
{
    const char *src = v.value.text != nullptr ? v.value.text : "";
    const std::size_t n = std::strlen(src);
    uint8_t *at = heap_claim(&f.heap, f.buf_end, n + 1);
    std::memcpy(at, src, n + 1);
    value->text = reinterpret_cast<char *>(at);
    auto *w = reinterpret_cast<uint16_t *>(heap_claim(&f.heap, f.buf_end, 2 * static_cast<uint64_t>(n) + 4, 4));
    display_to_wide(w, value->text);
    *wide = w;
}

int value_list(decode_frame &f, const cluster *c)
{
    frame_begin(f, sizeof(vq_value_list));
    auto *r = frame_record<vq_value_list>(f);
    r->item = VALUE_LIST;
    r->item_row = c->item_row;
    r->codes = claim_entries<uint8_t>(f, UBIX_VQ_VALUES);
    r->values = claim_entries<ie_value>(f, UBIX_VQ_VALUES);
    r->texts = claim_entries<uint16_t *>(f, UBIX_VQ_VALUES);
    for (int32_t i = 0;; ++i) {
        uint8_t scratch[SCRATCH_SIZE] = {};
        uint8_t *sh = scratch;
        ie_item v{};
        if (read_ie(IE_VALUE_ITEM, IE_OPTIONAL, &f.cur, f.data_end, &v, &sh, scratch + sizeof scratch) != 0)
            malformed();
        if (v.code == UBIX_ABSENT) {
            r->count = i;
            return frame_result(f);
        }
        if (i == UBIX_VQ_VALUES)
            malformed();  // more values than the record holds
        r->codes[i] = static_cast<uint8_t>(v.code);
        // An index outside the table reads the value as a text, which keeps it.
        if (vq_value_kind(static_cast<int64_t>(r->item_row) + v.code) == VQ_KIND_NUMBER) {
            if (v.length > 0)
                r->values[i].value = joined_groups(v.value.text, v.length);
            else
                r->values[i].value = v.code == ITEM_WITHOUT_VALUE_19 ? 0 : UBIX_ABSENT;
        } else {
            copy_text(f, v, &r->values[i], &r->texts[i]);
        }
    }
}

// True when an element 0x49 of item `code` begins at p: its identifier,
// its length and its first contents octet, the item, lie before end. Its
// further contents may run past end; reading it then fails.
bool item_at(const uint8_t *p, const uint8_t *end, int32_t code)
{
    return end - p >= 3 && p[0] == IE_ITEM && p[1] >= 1 && (p[2] & 0x7F) == code;
}

// The number of consecutive elements 0x49 of item `code` from p on, as
// item_at finds them; the count never steps past end.
int32_t count_items(const uint8_t *p, const uint8_t *end, int32_t code)
{
    int32_t n = 0;
    for (; item_at(p, end, code); p = step_over(p, end))
        ++n;
    return n;
}

template <class F> void each_entry(vq_item_entry *e, int32_t n, F read_one)
{
    for (int32_t i = 0; i < n; ++i)
        read_one(e[i]);
}

int item_list(decode_frame &f)
{
    frame_begin(f, sizeof(vq_item_list));
    auto *r = frame_record<vq_item_list>(f);
    const int32_t n = count_items(f.cur, f.data_end, ITEM_TEXT);
    if (n == 0)
        malformed();
    r->item = ITEM_LIST;
    r->count = n;
    r->entries = claim_entries<vq_item_entry>(f, n);
    each_entry(r->entries, n, [&](vq_item_entry &e) { e.item3_text = frame_value(f, IE_ITEM, ITEM_TEXT, REQUIRED).text; });
    r->first_text = r->entries[0].item3_text;
    if (!item_at(f.cur, f.data_end, ITEM_SECOND_TEXT)) {
        each_entry(r->entries, n, [](vq_item_entry &e) { e.item46_bit0 = UBIX_ABSENT; });
        return frame_result(f);
    }
    each_entry(r->entries, n, [&](vq_item_entry &e) {
        e.item19_text = frame_value(f, IE_ITEM, ITEM_SECOND_TEXT, REQUIRED).text;
    });
    each_entry(r->entries, n, [&](vq_item_entry &e) {
        split_item46(frame_value(f, IE_ITEM, ITEM_BITS, REQUIRED).value, &e.item46_bit0, &e.item46_rest);
    });
    each_entry(r->entries, n, [&](vq_item_entry &e) { e.item47 = frame_value(f, IE_ITEM, ITEM_LAST, REQUIRED).value; });
    return frame_result(f);
}

int call_id_list(decode_frame &f)
{
    frame_begin(f, sizeof(vq_call_id_list));
    auto *r = frame_record<vq_call_id_list>(f);
    const int32_t n = count_run(f.cur, f.data_end, IE_CALL_ID);
    r->item = CALL_ID_LIST;
    r->count = n;
    r->entries = claim_entries<vq_call_id_entry>(f, n);
    for (int32_t i = n - 1; i >= 0; --i)
        frame_read(f, IE_CALL_ID, REQUIRED, &r->entries[i].run);
    return frame_result(f);
}

} // namespace

int rcv_vq_resp(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    decode_frame f = frame_start(buf, buf_end, data, data_end);
    const uint8_t *elements = skip_data_header(data, data_end);
    const bool shifted = elements < data_end && *elements == IE_SHIFT_6;
    try {
        if (!shifted)
            return call_id_list(f);
        return f.cur < data_end && *f.cur == IE_VALUE_ITEM ? value_list(f, c) : item_list(f);
    } catch (const unwind_code &u) {
        if (u.code != C_BADPMATCH)
            throw;
        return rcv_malformed(c, buf, buf_end);
    }
}
