// A receive decoder called directly on a data part: the data part and the
// caller's buffer are each allocated exactly as long as given, so that
// AddressSanitizer reports any read or write past either.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "codec/receive/decoder.h"
#include "core/call_frame.h"
#include "support/event_parts.h"
#include "ubix.h"

constexpr int32_t DIRECT_SAO = 6;

struct direct_record {
    std::unique_ptr<uint8_t[]> mem;  // exactly len octets, aligned as a record
    std::size_t len = 0;
    int n = 0;     // the decoder's result
    int code = 0;  // the code it unwound with, 0 when it returned

    template <class T> const T &as() const { return *reinterpret_cast<const T *>(mem.get()); }
    bool inside(const void *p) const
    {
        const auto *q = static_cast<const uint8_t *>(p);
        return q >= mem.get() && q < mem.get() + len;
    }
    // A text of the record: "(null)", "(outside)" when it is not in the buffer.
    std::string text(const void *p) const
    {
        return p == nullptr ? "(null)" : inside(p) ? static_cast<const char *>(p) : "(outside)";
    }
    std::string octets(const uint8_t *p, int32_t count) const
    {
        return p == nullptr ? "(null)" : inside(p) ? std::string(p, p + count) : "(outside)";
    }
    std::vector<int32_t> words(std::size_t k) const
    {
        std::vector<int32_t> w(k);
        std::memcpy(w.data(), mem.get(), k * 4);
        return w;
    }
};

// Calls dec on data with a cleared buffer of len octets whose header holds
// DIRECT_SAO (and `status` at 16 when given, as the driver writes it for
// capability 85), without an association.
inline direct_record direct_decode(rcv_decoder dec, const bytes &data, std::size_t len, const int32_t *status = nullptr)
{
    direct_record r;
    r.len = len;
    r.mem.reset(new uint8_t[len]());
    const cap_record hdr{0, 0, DIRECT_SAO, 0};
    std::memcpy(r.mem.get(), &hdr, len < sizeof hdr ? len : sizeof hdr);
    if (status != nullptr)
        std::memcpy(r.mem.get() + 16, status, 4);
    std::unique_ptr<uint8_t[]> d(new uint8_t[data.size()]);
    if (!data.empty())
        std::memcpy(d.get(), data.data(), data.size());
    try {
        r.n = dec(nullptr, r.mem.get(), r.mem.get() + len, d.get(), d.get() + data.size());
    } catch (const unwind_code &u) {
        r.code = u.code;
    }
    return r;
}

// The record length dec needs for data (decoded into a large buffer first),
// then the record decoded into a buffer exactly that long. One octet less
// must fail with C_BADLNG: returns false when it does not.
inline bool decode_exactly(rcv_decoder dec, const bytes &data, direct_record *out, const int32_t *status = nullptr)
{
    const direct_record big = direct_decode(dec, data, 4096, status);
    if (big.code != 0 || big.n <= 0)
        return false;
    *out = direct_decode(dec, data, static_cast<std::size_t>(big.n), status);
    return out->code == 0 && out->n == big.n &&
           direct_decode(dec, data, static_cast<std::size_t>(big.n) - 1, status).code == C_BADLNG;
}
