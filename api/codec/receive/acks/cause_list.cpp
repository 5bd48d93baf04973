/*
 * Decodes the cause list in two passes over one array. take_entries counts the run of cause
 * elements and claims the array at the heap. The first pass reads each cause into entries 0 to
 * n-1. The second pass reads, in the same order, the item-1 text of each entry from the item
 * elements that follow the run.
 */
#include "codec/receive/acks/cause_list.h"

#include <cstddef>

#include "codec/receive/acks/entry_list.h"
#include "codec/receive/guarded_decode.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"

namespace {

constexpr int ITEM_TEXT = 1;

int cause_list(decode_frame &f)
{
    auto *r = frame_record<cause_list_record>(f);
    frame_begin(f, offsetof(cause_list_record, area));
    const entry_list l = take_entries(f, IE_CAUSE, sizeof(cause_entry));
    // With no causes nothing is claimed, so the result is the fixed part alone, and count and
    // entries keep the values of the cleared buffer.
    if (l.count == 0)
        return frame_result(f);  // count 0, a null pointer
    r->count = l.count;
    r->entries = reinterpret_cast<cause_entry *>(l.entries);
    for (int32_t i = 0; i < l.count; ++i) {
        ie_word cause{};
        frame_read(f, IE_CAUSE, REQUIRED, &cause);
        put_i32(entry_at(l, i), offsetof(cause_entry, cause), cause.value);
    }
    for (int32_t i = 0; i < l.count; ++i)
        put_field(entry_at(l, i), offsetof(cause_entry, item1_text), frame_value(f, IE_ITEM, ITEM_TEXT, REQUIRED).text);
    return frame_result(f);
}

} // namespace

int rcv_cause_list(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    if (data == data_end)
        return offsetof(cause_list_record, area);  // nothing received: no list
    return guarded_decode(nullptr, buf, buf_end, data, data_end, cause_list);
}
