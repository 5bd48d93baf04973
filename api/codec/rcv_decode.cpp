#include "codec/rcv_decode.h"

namespace {

// Steps over a length field at p: 0x81 and one octet, 0x82 and two, else
// the one octet.
const uint8_t *skip_length(const uint8_t *p, const uint8_t *end)
{
    if (p >= end)
        return end;
    const int extra = *p == 0x81 ? 1 : *p == 0x82 ? 2 : 0;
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
    p = skip(p, data_end, 4);
    p = skip_length(p, data_end);
    if (p < data_end && *p == 0x96)
        ++p;
    return p;
}
