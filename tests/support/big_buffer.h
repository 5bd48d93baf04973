// A receive decoder called directly on a caller buffer of 2^31 + 64 octets:
// more than a record length (an int) can count, and in the 32-bit build
// more than a pointer difference can hold. The buffer is mapped without
// reserving memory, so only the pages that are written take any.
#pragma once

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "support/direct_decode.h"

constexpr std::size_t BIG_BUFFER_LEN = (std::size_t{1} << 31) + 64;

// Calls dec on data in a buffer of 4096 octets, then in one of
// BIG_BUFFER_LEN, each cleared with DIRECT_SAO in its header as
// direct_decode has it; dec must return, and check(buf, len, n) judges its
// result n. Skips the test when the big buffer cannot be mapped (a 32-bit
// process without 2 GiB of free address space in one piece).
template <class Check> void in_big_buffer(rcv_decoder dec, const bytes &data, Check check)
{
    std::unique_ptr<uint8_t[]> d(new uint8_t[data.size()]);
    std::memcpy(d.get(), data.data(), data.size());
    for (const std::size_t len : {std::size_t{4096}, BIG_BUFFER_LEN}) {
        SCOPED_TRACE(len);
        void *m = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m == MAP_FAILED)
            GTEST_SKIP() << "no mapping of " << len << " octets";
        auto *buf = static_cast<uint8_t *>(m);
        const cap_record hdr{0, 0, DIRECT_SAO, 0};
        std::memcpy(buf, &hdr, sizeof hdr);
        int n = 0;
        int code = 0;
        try {
            n = dec(nullptr, buf, buf + len, d.get(), d.get() + data.size());
        } catch (const unwind_code &u) {
            code = u.code;
        }
        EXPECT_EQ(code, 0);
        check(static_cast<const uint8_t *>(buf), len, n);
        munmap(m, len);
    }
}
