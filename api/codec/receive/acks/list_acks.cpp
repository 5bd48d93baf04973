#include "codec/receive/acks/list_acks.h"

#include <cstddef>
#include <cstring>

#include "codec/receive/acks/entry_list.h"
#include "codec/receive/guarded_decode.h"
#include "codec/wire/element_ids.h"
#include "codec/wire/record_fields.h"

namespace {

// The layouts a pass reads, one at a time.
union entry_element {
    ie_number number;
    ie_party party;
    ie_counted_run counted;
    ie_octet_run run;
    ie_word word;
};

// One pass over the entries: element id (required) into the entry at `at`,
// `size` octets of its layout.
struct entry_pass {
    uint8_t id;
    int flags;  // read_ie flags besides REQUIRED
    std::size_t at;
    std::size_t size;  // of one member of entry_element
};

constexpr entry_pass party_number_number = {IE_NUMBER, IE_EMPTY_DIGITS, offsetof(party_number_entry, number),
                                            sizeof(ie_number)};
constexpr entry_pass party_number_party = {IE_PARTY, 0, offsetof(party_number_entry, party), sizeof(ie_party)};
constexpr entry_pass numbers_number = {IE_NUMBER, IE_EMPTY_DIGITS, offsetof(number_entry, number), sizeof(ie_number)};
constexpr entry_pass numbers_counted = {IE_COUNTED_RUN, 0, offsetof(number_entry, counted), sizeof(ie_counted_run)};
constexpr entry_pass numbers_party = {IE_PARTY, 0, offsetof(number_entry, party), sizeof(ie_party)};
constexpr entry_pass cap37_call_id = {IE_CALL_ID, 0, offsetof(cap37_entry, call_id), sizeof(ie_octet_run)};
constexpr entry_pass cap37_party = {IE_PARTY, 0, offsetof(cap37_entry, party), sizeof(ie_party)};
constexpr entry_pass cap37_event_kind = {IE_EVENT_TYPE, 0, offsetof(cap37_entry, event_kind), sizeof(ie_word)};

// Reads the pass's element for entry n-1 down to entry 0.
void fill(decode_frame &f, const entry_list &l, const entry_pass &p)
{
    for (int32_t i = l.count - 1; i >= 0; --i) {
        entry_element out{};
        read_entry_element(f, p.id, p.flags, &out);
        std::memcpy(entry_at(l, i) + p.at, &out, p.size);
    }
}

// Starts the record R of a list of entries E counted over the elements id:
// the fixed part, then the array at the heap, with its count and pointer.
template <class R, class E> R *begin_list(decode_frame &f, uint8_t id, entry_list *l)
{
    auto *r = frame_record<R>(f);
    frame_begin(f, sizeof *r);
    *l = take_entries(f, id, sizeof(E));
    r->count = l->count;
    r->entries = reinterpret_cast<E *>(l->entries);
    return r;
}

// Parties and numbers: the numbers, then the record's call identity when it
// has one (it stands between the two runs on the wire), then the parties.
template <class R> R *party_numbers(decode_frame &f)
{
    entry_list l{};
    R *r = begin_list<R, party_number_entry>(f, IE_NUMBER, &l);
    fill(f, l, party_number_number);
    if constexpr (requires { r->call_id; })
        frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    fill(f, l, party_number_party);
    return r;
}

int c3ptc_conf(decode_frame &f)
{
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &party_numbers<c3ptc_conf_record>(f)->run7c);
    return frame_result(f);
}

int cap60_conf(decode_frame &f)
{
    party_numbers<cap60_conf_record>(f);
    return frame_result(f);
}

int cap58_conf(decode_frame &f)
{
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &party_numbers<cap58_conf_record>(f)->run7c);
    return frame_result(f);
}

// An entry whose number begins "####" takes the next element 0x0a.
bool takes_texts(const uint8_t *e)
{
    const auto *digits = get_field<const char *>(e, offsetof(number_entry, number) + offsetof(ie_number, digits));
    return digits != nullptr && std::strncmp(digits, "####", 4) == 0;
}

int c3pm_conf(decode_frame &f)
{
    entry_list l{};
    auto *r = begin_list<c3pm_conf_record, number_entry>(f, IE_NUMBER, &l);
    fill(f, l, numbers_number);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    for (int32_t i = l.count - 1; i >= 0; --i) {
        ie_two_texts t{nullptr, nullptr, UBIX_ABSENT, UBIX_ABSENT, 0};
        if (takes_texts(entry_at(l, i)))
            frame_read(f, IE_TWO_TEXTS, OPTIONAL, &t);
        put_field(entry_at(l, i), offsetof(number_entry, texts), t);
    }
    fill(f, l, numbers_counted);
    fill(f, l, numbers_party);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return frame_result(f);
}

int cap37_conf(decode_frame &f)
{
    entry_list l{};
    begin_list<cap37_conf_record, cap37_entry>(f, IE_CALL_ID, &l);
    fill(f, l, cap37_call_id);
    fill(f, l, cap37_party);
    fill(f, l, cap37_event_kind);
    return frame_result(f);
}

} // namespace

int rcv_3ptc_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, c3ptc_conf);
}

int rcv_cap60_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, cap60_conf);
}

int rcv_cap58_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, cap58_conf);
}

int rcv_3pm_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, c3pm_conf);
}

int rcv_cap37_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, cap37_conf);
}
