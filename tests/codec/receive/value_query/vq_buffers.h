// Value query records decoded directly on buffers: the decoder runs on a
// data part and a caller buffer exactly as long as the test gives, cleared
// and with the header the receive driver writes, so that AddressSanitizer
// sees any access past either.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/receive/decoder.h"
#include "support/data_part_buf.h"
#include "support/event_parts.h"
#include "ubix.h"

constexpr int32_t VQ_SAO = 6;

struct vq_decoded {
    std::vector<uint8_t> mem;  // exactly the caller's length
    int n = 0;                 // the result, or the code unwound with (negative)

    template <class T> const T &as() const { return *reinterpret_cast<const T *>(mem.data()); }
    bool inside(const void *p) const
    {
        const auto *q = static_cast<const uint8_t *>(p);
        return q >= mem.data() && q < mem.data() + mem.size();
    }
    // The malformed record: {C_ABORT, C_REQUEST, sao, 0, 164, 6}.
    bool is_malformed() const
    {
        const auto &a = as<abort_record>();
        return n == 24 && a.hdr.capability == C_ABORT && a.hdr.primitive_type == C_REQUEST &&
               a.hdr.sao_id == VQ_SAO && a.abort_origin == 164 && a.cause == 6;
    }
};

// Runs decoder on data into a buffer of len octets whose header is
// {capability, type, VQ_SAO} and whose int32 at 16 is `item` (when it fits).
inline vq_decoded vq_decode(rcv_decoder decoder, const cluster *c, int32_t capability, int32_t type, int32_t item,
                            const bytes &data, unsigned len)
{
    vq_decoded r;
    r.mem.assign(len, 0);
    const int32_t head[5] = {capability, type, VQ_SAO, 0, item};
    std::memcpy(r.mem.data(), head, len < sizeof head ? len : sizeof head);
    const std::vector<uint8_t> d(data);  // exactly its length
    const int code = unwound([&] {
        r.n = decoder(c, r.mem.data(), r.mem.data() + len, d.data(), d.data() + d.size());
    });
    if (code != 0)
        r.n = code;
    return r;
}

// Elements of value query messages.
inline bytes code_octet(uint8_t code, uint8_t octet)
{
    return element(0x4f, {static_cast<uint8_t>(0x80 | code), octet});
}
inline bytes value52(uint8_t code, const bytes &octets)
{
    return element(0x52, cat({{static_cast<uint8_t>(0x80 | code)}, octets}));
}
inline bytes vq_data(std::initializer_list<bytes> elements)
{
    return data_part(elements, 0x8C);
}
