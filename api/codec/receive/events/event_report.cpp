// rcv_en_rep: the special event form, the search for the event type, and
// the dispatch on it.
#include "codec/receive/events/event_report.h"

#include <cstddef>

#include "codec/receive/decoding_frame.h"
#include "codec/receive/events/event_types.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

namespace {

constexpr std::size_t OP_AT = 2;  // the operation octet, as the data part arrives
constexpr uint8_t SPECIAL_OP = 0xBB;

// The first element 0x47 at or after p: the event type it carries (its
// octet's low seven bits), or -1 when its length is not 1. An area without
// one, or an element that passes data_end before one is found (the event
// type element itself included), fails the report with C_BADPMATCH: the
// report cannot be read.
int find_event_type(const uint8_t *p, const uint8_t *data_end)
{
    while (p < data_end) {
        int len = 0;
        int hl = 0;
        if (!ie_header(p, data_end, &len, &hl))
            break;
        if (p[0] == IE_EVENT_TYPE)
            return len == 1 ? p[hl] & 0x7F : -1;
        p += hl + len;
    }
    unwind(C_BADPMATCH);
}

// Writes event_kind and starts the heap behind the type's record (its
// sizeof); unwinds C_BADLNG when the buffer does not reach either.
void begin_event(decode_frame &f, int32_t kind, std::size_t fixed)
{
    if (octets_between(f.buf, f.buf_end) < offsetof(event_report, event_kind) + sizeof(int32_t))
        unwind(C_BADLNG);
    frame_record<event_report>(f)->event_kind = kind;
    frame_begin(f, fixed);
}

int decode(decode_frame &f, const en_type &t)
{
    begin_event(f, t.kind, t.fixed);
    if (t.decode != nullptr)
        return t.decode(f);
    en_run(f, t.steps);
    return frame_result(f);
}

} // namespace

int rcv_en_rep(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    decode_frame f = frame_start(buf, buf_end, data, data_end);
    // A data part too short to hold an operation octet is not the special
    // form; it holds no event type either.
    if (data_end - data > static_cast<long>(OP_AT) && data[OP_AT] == SPECIAL_OP)
        return decode(f, en_special_form);
    const int type = find_event_type(f.cur, data_end);
    if (type < 1 || type > EN_LAST_TYPE)
        return 0;
    const en_type *t = en_type_of(type);
    return t == nullptr ? 0 : decode(f, *t);
}
