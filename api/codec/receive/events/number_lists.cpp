#include "codec/receive/events/number_lists.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/receive/shared_bodies.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

// Entry i (0: the lowest, the last element 0x0c on the wire).
uint8_t *entry(uint8_t *low, int32_t i)
{
    return low + static_cast<std::size_t>(i) * sizeof(number_entry);
}

// Claims one entry below `low` for each further element 0x0c; the digits of
// each go to the heap, which must stay below the entry. Returns the lowest
// entry (low itself when there is none) and the count.
uint8_t *claim_numbers(decode_frame &f, uint8_t *low, int32_t *count)
{
    *count = 0;
    for (;;) {
        const bool room = low >= f.heap && static_cast<std::size_t>(low - f.heap) >= sizeof(number_entry);
        // Without room, a further element 0x0c fails to copy its digits (or
        // the one octet that stands for none) and unwinds C_BADLNG.
        const uint8_t *limit = room ? low - sizeof(number_entry) : f.heap;
        const uint8_t *before = f.cur;
        ie_number n{};
        if (read_ie(IE_NUMBER, IE_OPTIONAL, &f.cur, f.data_end, &n, &f.heap, limit) != 0)
            unwind(C_BADPMATCH);
        if (f.cur == before)
            return low;  // no further element 0x0c
        if (!room)
            unwind(C_BADLNG);
        low -= sizeof(number_entry);
        number_entry e{};
        e.number = n;
        put_field(low, 0, e);
        ++*count;
    }
}

// True for an entry whose number is absent or begins "##": it takes an
// element 0x0a.
bool takes_texts(const uint8_t *e)
{
    const auto *digits = get_field<const char *>(e, offsetof(number_entry, number) + offsetof(ie_number, digits));
    return digits == nullptr || (digits[0] == '#' && digits[1] == '#');
}

int numbers(decode_frame &f)
{
    auto *r = frame_record<en_numbers_record>(f);
    // The record is the whole buffer, but its length is returned as an int:
    // past INT32_MAX octets it ends there.
    const std::size_t whole = std::min<std::size_t>(octets_between(f.buf, f.buf_end), INT32_MAX);
    uint8_t *end = f.buf + whole;
    // the end the entries are claimed down from: the record's end, in the
    // 64-bit build its last pointer-aligned address
    uint8_t *top = end - reinterpret_cast<uintptr_t>(end) % ENTRY_ALIGN;
    int32_t count = 0;
    uint8_t *low = claim_numbers(f, top, &count);
    if (f.heap >= low)
        unwind(C_BADLNG);
    if (count == 0)
        unwind(C_BADPMATCH);
    r->count = count;
    r->entries = reinterpret_cast<number_entry *>(low);
    f.buf_end = low;  // every further copy ends below the entries

    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    frame_read(f, IE_CALL_ID, OPTIONAL, &r->call_id2);
    frame_read(f, IE_CALLING_NUMBER, OPTIONAL, &r->number6c);
    frame_read(f, IE_CALLED_NUMBER, OPTIONAL, &r->number70);
    // Entries in wire order, from the highest down.
    for (int32_t i = count - 1; i >= 0; --i)
        if (takes_texts(entry(low, i))) {
            ie_two_texts t{};
            frame_read(f, IE_TWO_TEXTS, OPTIONAL, &t);
            put_field(entry(low, i), offsetof(number_entry, texts), t);
        }
    for (int32_t i = count - 1; i >= 0; --i) {
        ie_counted_run c{};
        frame_read(f, IE_COUNTED_RUN, REQUIRED, &c);
        put_field(entry(low, i), offsetof(number_entry, counted), c);
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        ie_party p{};
        frame_read(f, IE_PARTY, REQUIRED, &p);
        put_field(entry(low, i), offsetof(number_entry, party), p);
    }
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return static_cast<int>(whole);
}

} // namespace

int en_type19(decode_frame &f)
{
    return numbers(f);
}

int en_type21(decode_frame &f)
{
    return numbers(f);
}
