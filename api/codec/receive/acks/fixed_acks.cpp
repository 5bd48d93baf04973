/*
 * Decodes the acknowledgements whose records are fixed sets of fields. Each decoder starts the
 * heap behind its record's fixed part, then reads its elements in wire order, optional ones
 * included, through frame_read or frame_value. Copied parts such as texts land at the heap, so
 * frame_result reports the heap's end. Each rcv_ wrapper runs its decoder under guarded_decode,
 * and only rcv_3pmc_conf passes the association on.
 */
#include "codec/receive/acks/fixed_acks.h"

#include <cstddef>

#include "codec/receive/guarded_decode.h"
#include "codec/wire/element_ids.h"

namespace {

constexpr int ITEM_TEXT_19 = 19;

int c3pmc_conf(decode_frame &f)
{
    auto *r = frame_record<c3pmc_conf_record>(f);
    frame_begin(f, sizeof *r);
    frame_read(f, IE_NUMBER, OPTIONAL, &r->number);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    frame_read(f, IE_PARTY, OPTIONAL, &r->party);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return frame_result(f);
}

int cap40_conf(decode_frame &f)
{
    auto *r = frame_record<cap40_conf_record>(f);
    frame_begin(f, sizeof *r);
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    frame_read(f, IE_PARTY, OPTIONAL, &r->party);
    frame_read(f, IE_OCTET_RUN_7C, OPTIONAL, &r->run7c);
    return frame_result(f);
}

int c3pce(decode_frame &f)
{
    auto *r = frame_record<c3pce_record>(f);
    frame_begin(f, sizeof *r);
    ie_word cause{};
    // The cause is read into a local word, and only its value word is stored in the record's
    // int32.
    frame_read(f, IE_CAUSE, OPTIONAL, &cause);
    r->cause = cause.value;
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    return frame_result(f);
}

int cap72(decode_frame &f)
{
    auto *r = frame_record<cap72_record>(f);
    // cap72 and cap73 start the heap at the record's area member rather than at sizeof, so copies
    // begin at area.
    frame_begin(f, offsetof(cap72_record, area));
    ie_word cause{};
    frame_read(f, IE_CAUSE, REQUIRED, &cause);
    r->cause = cause.value;
    frame_read(f, IE_CALL_ID, REQUIRED, &r->call_id);
    return frame_result(f);
}

int cap73(decode_frame &f)
{
    auto *r = frame_record<cap73_record>(f);
    frame_begin(f, offsetof(cap73_record, area));
    r->item19_text = frame_value(f, IE_ITEM, ITEM_TEXT_19, REQUIRED).text;
    return frame_result(f);
}

// The value word of the first element 0x49, whatever its item; 0 without
// one. The record has no heap and no room for a text: a text item's text
// is read into scratch room of its own and its value is 0.
int rf_conf(decode_frame &f)
{
    auto *r = frame_record<rf_conf_record>(f);
    frame_begin(f, sizeof *r);
    uint8_t scratch[256];  // an element's value is at most 254 octets and a terminator
    // Reading through a copy of the frame keeps its cursor and heap moves off f. f.heap stays at
    // sizeof the record, which is the result.
    decode_frame text_room = f;
    text_room.heap = scratch;
    text_room.buf_end = scratch + sizeof scratch;
    ie_item it{};
    frame_read(text_room, IE_ITEM, OPTIONAL, &it);
    // An unmoved scratch heap means no text was copied: the item was an integer, bare or absent,
    // and item_word gives its word. A copied text moves the heap, and the value is 0.
    r->value = text_room.heap == scratch ? item_word(it) : 0;
    return frame_result(f);
}

} // namespace

int rcv_3pmc_conf(const cluster *c, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(c, buf, buf_end, data, data_end, c3pmc_conf);
}

int rcv_cap40_conf(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, cap40_conf);
}

int rcv_3pce(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, c3pce);
}

int rcv_cap72(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, cap72);
}

int rcv_cap73(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, cap73);
}

int rcv_rf_conf(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    return guarded_decode(nullptr, buf, buf_end, data, data_end, rf_conf);
}
