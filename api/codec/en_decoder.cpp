// rcv_en_rep: the special event form, the search for the event type, and
// the dispatch on it.
#include <cstddef>

#include "codec/en_report.h"
#include "codec/en_types.h"
#include "codec/rcv_decode.h"
#include "core/call_frame.h"

namespace {

constexpr std::size_t OP_AT = 2;  // the operation octet, as the data part arrives
constexpr uint8_t SPECIAL_OP = 0xBB;
constexpr uint8_t EVENT_TYPE_ID = 0x47;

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
        if (p[0] == EVENT_TYPE_ID)
            return len == 1 ? p[hl] & 0x7F : -1;
        p += hl + len;
    }
    unwind(C_BADPMATCH);
}

int decode(en_state &s, const en_type &t)
{
    en_begin(s, t.kind, t.fixed);
    if (t.decode != nullptr)
        return t.decode(s);
    en_run(s, t.steps);
    return en_result(s);
}

} // namespace

int rcv_en_rep(const cluster *, void *buf, void *buf_end, const uint8_t *data, const uint8_t *data_end)
{
    en_state s{static_cast<uint8_t *>(buf), static_cast<const uint8_t *>(buf_end), skip_to_ies(data, data_end),
               data_end, static_cast<uint8_t *>(buf)};
    // A data part too short to hold an operation octet is not the special
    // form; it holds no event type either.
    if (data_end - data > static_cast<long>(OP_AT) && data[OP_AT] == SPECIAL_OP)
        return decode(s, en_special_form);
    const int type = find_event_type(s.cur, data_end);
    if (type < 1 || type > EN_LAST_TYPE)
        return 0;
    const en_type *t = en_type_of(type);
    return t == nullptr ? 0 : decode(s, *t);
}
