/*
 * Keeps a data part's length field in the shortest definite form as content is appended: data_grow
 * asks set_data_length for the larger length, which shifts the content when the field gains or
 * loses an octet, then returns the place behind the old content. The length and content start are
 * re-read from the field on every call, so a content pointer taken before a growth may no longer
 * hold after it.
 */
#include "codec/wire/data_part.h"

#include <cstring>

#include "core/call_frame.h"

void data_part_start(uint8_t *dp, int op)
{
    dp[0] = 0x02;
    dp[1] = 0x01;
    dp[2] = static_cast<uint8_t>(op);
    dp[3] = 0x40;
    dp[4] = 0;
}

int32_t get_data_length(const uint8_t *dp)
{
    // Any first octet other than 0x00..0x7F and 0x81 is read as two following octets, high first.
    if (dp[4] <= 0x7F)
        return dp[4];
    if (dp[4] == 0x81)
        return dp[5];
    return dp[5] * 256 + dp[6];
}

int length_extra_bytes(int32_t n)
{
    if (n <= 127)
        return 0;
    return n <= 255 ? 1 : 2;
}

int set_data_length(uint8_t *dp, uint32_t n)
{
    if (n > static_cast<uint32_t>(DATA_MAX_CONTENT))
        return 1;
    const int32_t old_len = get_data_length(dp);
    const int old_extra = length_extra_bytes(old_len);
    const int new_extra = length_extra_bytes(static_cast<int32_t>(n));
    // Example: growing from 127 to 128 moves the 127 content octets from offset 5 to 6 so that
    // 0x81 0x80 fits; DATA_PART_SIZE leaves room for both extra octets.
    if (new_extra != old_extra)
        std::memmove(dp + DATA_HEADER + new_extra, dp + DATA_HEADER + old_extra, static_cast<size_t>(old_len));
    switch (new_extra) {
    case 0:
        dp[4] = static_cast<uint8_t>(n);
        break;
    case 1:
        dp[4] = 0x81;
        dp[5] = static_cast<uint8_t>(n);
        break;
    default:
        dp[4] = 0x82;
        dp[5] = static_cast<uint8_t>(n / 256);
        dp[6] = static_cast<uint8_t>(n % 256);
        break;
    }
    return 0;
}

int32_t data_length_total(const uint8_t *dp)
{
    const int32_t n = get_data_length(dp);
    return n + length_extra_bytes(n);
}

uint8_t *data_content(uint8_t *dp)
{
    return dp + DATA_HEADER + length_extra_bytes(get_data_length(dp));
}

uint8_t *data_grow(uint8_t *dp, int32_t size)
{
    const int32_t old_len = get_data_length(dp);
    if (set_data_length(dp, static_cast<uint32_t>(old_len + size)) != 0)
        unwind(C_TOOBIG);
    // The content start is taken after the change, since the content may just have moved.
    return data_content(dp) + old_len;
}

int length_to_long_form(uint8_t *len, const uint8_t *end)
{
    const int n = *len;
    // The move covers len up to len + n + 1, n + 2 octets: for n = 200, end must lie at least 202
    // past len.
    if (n < 128 || end - len < n + 2)
        return 0;
    std::memmove(len + 1, len, static_cast<size_t>(n) + 1);
    *len = 0x81;
    return 1;
}
