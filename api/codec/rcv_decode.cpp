/*
 * Finds where the information elements of a received data part begin, and turns an unreadable
 * message into an abort record, also aborting the association toward the switch when one is given;
 * put_i32 writes the record's int32 fields at any offset.
 */
#include "codec/rcv_decode.h"

#include <cstddef>
#include <cstring>

#include "codec/framing.h"
#include "core/call_frame.h"

namespace {

constexpr int32_t ORIGIN_BELOW = 164;
constexpr int32_t CAUSE_MALFORMED = 6;
constexpr int32_t ABORT_PRIMITIVE = 69;
constexpr int32_t ABORT_OP = 0xBE;

// Steps over a length field at p: 0x81 and one octet, 0x82 and two, else
// the one octet.
const uint8_t *skip_length(const uint8_t *p, const uint8_t *end)
{
    if (p >= end)
        return end;
    const int extra = *p == 0x81 ? 1 : *p == 0x82 ? 2 : 0;
    // A length field is stepped over only when at least one octet follows it; for example, 0x82
    // with exactly three octets left gives end.
    return end - p > 1 + extra ? p + 1 + extra : end;
}

const uint8_t *skip(const uint8_t *p, const uint8_t *end, long n)
{
    return end - p > n ? p + n : end;
}

} // namespace

const uint8_t *skip_to_ies(const uint8_t *data, const uint8_t *data_end)
{
    const uint8_t *p = data;
    if (p < data_end && *p == 0x30)
        p = skip_length(p + 1, data_end);
    // The four header octets are skipped without being checked.
    p = skip(p, data_end, 4);
    p = skip_length(p, data_end);
    if (p < data_end && *p == 0x96)
        ++p;
    return p;
}

void put_i32(void *buf, std::size_t at, int32_t v)
{
    std::memcpy(static_cast<uint8_t *>(buf) + at, &v, sizeof v);
}

int rcv_malformed(const cluster *c, void *buf, void *buf_end)
{
    // These header fields are written before the length check, relying on the driver having
    // checked the row's minimum length.
    put_i32(buf, offsetof(cap_record, capability), C_ABORT);
    put_i32(buf, offsetof(cap_record, primitive_type), C_REQUEST);
    if (static_cast<uint8_t *>(buf_end) - static_cast<uint8_t *>(buf) < static_cast<long>(sizeof(abort_record)))
        unwind(C_BADLNG);
    put_i32(buf, offsetof(abort_record, abort_origin), ORIGIN_BELOW);
    put_i32(buf, offsetof(abort_record, cause), CAUSE_MALFORMED);
    // Without an association only the record is built; nothing goes to the switch.
    if (c != nullptr) {
        // The association's table bucket lies inside its descriptor record.
        fd_record *d = list_record<fd_record>(c->appcl_link.head);
        send_cause_message(c->aseid, c->sao_id, d, ABORT_PRIMITIVE, ABORT_OP, CAUSE_MALFORMED);
    }
    return sizeof(abort_record);
}
