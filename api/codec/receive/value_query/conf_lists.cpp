#include "codec/receive/malformed.h"
#include "codec/receive/value_query/conf_lists.h"

#include "codec/receive/shared_bodies.h"
#include "codec/receive/value_query/query_reads.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

// Item 22's entries: eleven elements each, none shorter than two octets.
constexpr int ITEM22_ELEMENTS = 11;
constexpr int SHORTEST_ELEMENT = 2;

// Item 18's entries are item-25 texts whose last octet is a flags octet.
constexpr int32_t FLAGGED_TEXT_ITEM = 25;

// The entries of a record filled from the last to the first: the first
// element of a group on the wire belongs to the last entry.
template <class E, class F> void last_to_first(E *entries, int32_t n, F read_one)
{
    for (int32_t i = n - 1; i >= 0; --i)
        read_one(entries[i]);
}

// An entry of item 18 from an element 0x49: it must be an item-25 text with
// its flags octet.
void flagged_text(const ie_item &it, vq_flagged_text_entry &e)
{
    if (it.code != FLAGGED_TEXT_ITEM || it.length < 1 || it.value.text == nullptr)
        malformed();
    char *t = it.value.text;
    const int flags = static_cast<uint8_t>(t[it.length - 1]);
    e.flags_low = flags & 0x1F;
    e.flags_high = (flags >> 5) & 3;
    t[it.length - 1] = '\0';
    e.text = t;
}

ie_item item(decode_frame &f, bool required)
{
    ie_item it{};
    frame_read(f, IE_ITEM, required, &it);
    return it;
}

} // namespace

int vq_conf8(decode_frame &f)
{
    auto *r = frame_record<vq_conf8_record>(f);
    const int32_t n = count_run(f.cur, f.data_end, IE_CALL_ID);
    r->count = n;
    r->entries = claim_entries<vq_party_event_entry>(f, n);
    last_to_first(r->entries, n, [&](vq_party_event_entry &e) { frame_read(f, IE_CALL_ID, REQUIRED, &e.run); });
    last_to_first(r->entries, n, [&](vq_party_event_entry &e) { frame_read(f, IE_PARTY, REQUIRED, &e.party); });
    last_to_first(r->entries, n, [&](vq_party_event_entry &e) {
        ie_word w{};
        frame_read(f, IE_EVENT_TYPE, REQUIRED, &w);
        e.event_kind = w.value;
    });
    return frame_result(f);
}

int vq_conf9(decode_frame &f)
{
    auto *r = frame_record<vq_conf9_record>(f);
    const int32_t n = count_run(f.cur, f.data_end, IE_NUMBER);
    r->count = n;
    r->entries = claim_entries<vq_party_number_entry>(f, n);
    last_to_first(r->entries, n, [&](vq_party_number_entry &e) { frame_read_digits(f, IE_NUMBER, &e.number); });
    last_to_first(r->entries, n, [&](vq_party_number_entry &e) { frame_read(f, IE_PARTY, REQUIRED, &e.party); });
    return frame_result(f);
}

int vq_conf18(decode_frame &f)
{
    auto *r = frame_record<vq_conf18_record>(f);
    const int32_t n = frame_value(f, IE_CODE_INTEGER, 0, REQUIRED).value;
    r->count = n;
    if (n > UBIX_VQ18_ENTRIES)
        malformed();  // the record holds no more
    ie_item it = item(f, REQUIRED);
    r->item_code = it.code;
    r->value = it.value;
    r->second_value = item(f, REQUIRED).value;
    it = item(f, REQUIRED);
    if (it.code == 7) {
        r->item7 = it.value.value;
        it = item(f, OPTIONAL);
        if (it.code == 24)
            r->item24 = it.value.value;
    }
    int32_t i = 0;
    if (it.code == FLAGGED_TEXT_ITEM && n > 0)
        flagged_text(it, r->entries[i++]);
    // Every further entry must come; a message with fewer than its count
    // cannot be read.
    for (; i < n; ++i)
        flagged_text(item(f, REQUIRED), r->entries[i]);
    return fixed_length(f, VQ_CONF18_LENGTH);
}

int vq_conf22(decode_frame &f)
{
    auto *r = frame_record<vq_conf22_record>(f);
    const int32_t n = frame_value(f, IE_CODE_INTEGER, 6, REQUIRED).value;
    r->count = n;
    r->item30 = frame_value(f, IE_ITEM, 30, REQUIRED).value;
    if (n > 0) {
        // A count that the received elements cannot fill is refused before
        // any array is taken for it.
        if (n > (f.data_end - f.cur) / (ITEM22_ELEMENTS * SHORTEST_ELEMENT))
            malformed();
        r->entries = claim_entries<vq_item22_entry>(f, n);
        const struct {
            int32_t code;
            int32_t vq_item22_entry::*field;
        } ints[] = {{38, &vq_item22_entry::item38}, {31, &vq_item22_entry::item31}, {33, &vq_item22_entry::item33},
                    {32, &vq_item22_entry::item32}, {34, &vq_item22_entry::item34}, {35, &vq_item22_entry::item35},
                    {36, &vq_item22_entry::item36}};
        for (const auto &g : ints)
            last_to_first(r->entries, n, [&](vq_item22_entry &e) {
                e.*g.field = frame_value(f, IE_ITEM, g.code, REQUIRED).value;
            });
        const struct {
            int32_t code;
            char *vq_item22_entry::*field;
        } texts[] = {{1, &vq_item22_entry::text1}, {2, &vq_item22_entry::text2}, {3, &vq_item22_entry::text3},
                     {4, &vq_item22_entry::text4}};
        for (const auto &g : texts)
            last_to_first(r->entries, n, [&](vq_item22_entry &e) {
                e.*g.field = frame_value(f, IE_LONG_TEXT, g.code, REQUIRED).text;
            });
    }
    return fixed_length(f, VQ_CONF22_LENGTH);
}
