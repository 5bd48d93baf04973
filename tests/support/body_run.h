// Running a request body encoder on its own, as the send driver would: the
// caller's record copied into a heap buffer of exactly the length given (so
// AddressSanitizer catches a read past it), a fresh data part, an
// association and a control part. What the encoder left behind is returned.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "codec/send/send_job.h"
#include "support/data_part_buf.h"

struct body_result {
    int code;                   // what the encoder unwound with, 0 if none
    std::vector<uint8_t> content;
    int32_t pending;            // the association's, -1 when untouched
    int32_t primitive;          // the control part's, -1 when untouched
    uint32_t flags_before_write;
};

// The octets of a record, as a table of cases holds it.
template <class R> std::vector<uint8_t> record_octets(const R &r)
{
    std::vector<uint8_t> v(sizeof r);
    std::memcpy(v.data(), &r, sizeof r);
    return v;
}

// Runs fn on the first len octets of rec (all of them when len is 0).
inline body_result run_body(body_encoder fn, const std::vector<uint8_t> &rec, uint32_t len = 0)
{
    if (len == 0)
        len = static_cast<uint32_t>(rec.size());
    std::vector<uint8_t> caller(rec.begin(), rec.begin() + len);
    data_part_buf d;
    cluster cl{};
    cl.pending = -1;
    ctl_part ctl{};
    ctl.primitive = -1;
    send_job job{nullptr, reinterpret_cast<const cap_record *>(caller.data()), len, &cl, &ctl, d.b};
    const int code = unwound([&] { fn(job); });
    return {code, d.content(), cl.pending, ctl.primitive, job.flags_before_write};
}
