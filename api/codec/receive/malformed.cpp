#include "codec/receive/malformed.h"

#include <cstddef>

#include "codec/send/framing.h"
#include "codec/wire/decoder_heap.h"
#include "codec/wire/record_fields.h"
#include "core/call_frame.h"

namespace {

constexpr int32_t ORIGIN_BELOW = 164;
constexpr int32_t CAUSE_MALFORMED = 6;
constexpr int32_t ABORT_PRIMITIVE = 69;
constexpr int32_t ABORT_OP = 0xBE;

} // namespace

int rcv_malformed(const cluster *c, void *buf, void *buf_end)
{
    // Only the abort record's own words are written: what the decoder wrote
    // before it gave up stays behind them, and a buffer too short for the
    // record keeps everything the call wrote.
    const std::size_t room = octets_between(buf, buf_end);
    put_i32(buf, offsetof(cap_record, capability), C_ABORT);
    put_i32(buf, offsetof(cap_record, primitive_type), C_REQUEST);
    if (room < sizeof(abort_record))
        unwind(C_BADLNG);
    put_i32(buf, offsetof(abort_record, abort_origin), ORIGIN_BELOW);
    put_i32(buf, offsetof(abort_record, cause), CAUSE_MALFORMED);
    if (c != nullptr) {
        // The association's table bucket lies inside its descriptor record.
        fd_record *d = list_record<fd_record>(c->appcl_link.head);
        send_cause_message(c->aseid, c->sao_id, d, ABORT_PRIMITIVE, ABORT_OP, CAUSE_MALFORMED);
    }
    return sizeof(abort_record);
}
