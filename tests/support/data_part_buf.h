// A data part under construction for codec tests, and a way to see which
// code a builder unwound with.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/wire/data_part.h"
#include "core/call_frame.h"

struct data_part_buf {
    uint8_t b[DATA_PART_SIZE];

    explicit data_part_buf(int op = 0x8C)
    {
        std::memset(b, 0xEE, sizeof b);  // stale octets must never show through
        data_part_start(b, op);
    }
    // The content octets as the length field gives them.
    std::vector<uint8_t> content() { return {data_content(b), data_content(b) + get_data_length(b)}; }
    // The whole data part as sent: header, length field and content.
    std::vector<uint8_t> sent() { return {b, b + data_length_total(b) + DATA_HEADER}; }
};

// The code f unwound with, or 0 when it returned normally.
template <class F> int unwound(F f)
{
    try {
        f();
    } catch (const unwind_code &u) {
        return u.code;
    }
    return 0;
}
