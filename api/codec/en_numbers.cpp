// Event types 19 and 21: a record that fills the caller's whole buffer,
// with one number_entry per element 0x0c claimed from the buffer's end
// downward.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "codec/en_structured.h"
#include "core/call_frame.h"

namespace {

template <class T> void put(uint8_t *entry, std::size_t at, const T &v)
{
    std::memcpy(entry + at, &v, sizeof v);
}

template <class T> T get(const uint8_t *entry, std::size_t at)
{
    T v;
    std::memcpy(&v, entry + at, sizeof v);
    return v;
}

// Entry i (0: the lowest, the last element 0x0c on the wire).
uint8_t *entry(uint8_t *low, int32_t i)
{
    return low + static_cast<std::size_t>(i) * sizeof(number_entry);
}

// Claims one entry below `low` for each further element 0x0c; the digits of
// each go to the heap, which must stay below the entry. Returns the lowest
// entry (low itself when there is none) and the count.
uint8_t *claim_numbers(en_state &s, uint8_t *low, int32_t *count)
{
    *count = 0;
    for (;;) {
        const bool room = low >= s.heap && static_cast<std::size_t>(low - s.heap) >= sizeof(number_entry);
        // Without room, a further element 0x0c fails to copy its digits (or
        // the one octet that stands for none) and unwinds C_BADLNG.
        const uint8_t *limit = room ? low - sizeof(number_entry) : s.heap;
        const uint8_t *before = s.cur;
        ie_number n{};
        if (read_ie(0x0c, IE_OPTIONAL, &s.cur, s.data_end, &n, &s.heap, limit) != 0)
            unwind(C_BADPMATCH);
        if (s.cur == before)
            return low;  // no further element 0x0c
        if (!room)
            unwind(C_BADLNG);
        low -= sizeof(number_entry);
        number_entry e{};
        e.number = n;
        std::memcpy(low, &e, sizeof e);
        ++*count;
    }
}

// True for an entry whose number is absent or begins "##": it takes an
// element 0x0a.
bool takes_texts(const uint8_t *e)
{
    const auto *digits = get<const char *>(e, offsetof(number_entry, number) + offsetof(ie_number, digits));
    return digits == nullptr || (digits[0] == '#' && digits[1] == '#');
}

int numbers(en_state &s)
{
    auto *r = en_record<en_numbers_record>(s);
    const int whole = static_cast<int>(s.buf_end - s.buf);
    // the end the entries are claimed down from: the buffer's end, in the
    // 64-bit build its last pointer-aligned address
    uint8_t *top = s.buf + (whole - reinterpret_cast<uintptr_t>(s.buf_end) % EN_ENTRY_ALIGN);
    int32_t count = 0;
    uint8_t *low = claim_numbers(s, top, &count);
    if (s.heap >= low)
        unwind(C_BADLNG);
    if (count == 0)
        unwind(C_BADPMATCH);
    r->count = count;
    r->entries = reinterpret_cast<number_entry *>(low);
    s.buf_end = low;  // every further copy ends below the entries

    en_read(s, 0x10, true, &r->call_id);
    en_read(s, 0x10, false, &r->call_id2);
    en_read(s, 0x6c, false, &r->number6c);
    en_read(s, 0x70, false, &r->number70);
    // Entries in wire order, from the highest down.
    for (int32_t i = count - 1; i >= 0; --i)
        if (takes_texts(entry(low, i))) {
            ie_two_texts t{};
            en_read(s, 0x0a, false, &t);
            put(entry(low, i), offsetof(number_entry, texts), t);
        }
    for (int32_t i = count - 1; i >= 0; --i) {
        ie_counted_run c{};
        en_read(s, 0x17, true, &c);
        put(entry(low, i), offsetof(number_entry, counted), c);
    }
    for (int32_t i = count - 1; i >= 0; --i) {
        ie_party p{};
        en_read(s, 0x44, true, &p);
        put(entry(low, i), offsetof(number_entry, party), p);
    }
    en_read(s, 0x7c, false, &r->run7c);
    return whole;
}

} // namespace

int en_type19(en_state &s)
{
    return numbers(s);
}

int en_type21(en_state &s)
{
    return numbers(s);
}
