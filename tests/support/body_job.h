// A request body run on its own: the send job of a record whose
// association exists on a linked descriptor without a connection, with a
// data part that a test reads back. The body is the one the capability
// table gives for the record's capability and type, so the table's wiring
// is tested with it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "codec/send/capability_table.h"
#include "support/data_part_buf.h"
#include "support/held_message.h"

constexpr int BODY_FD = 90100;       // a descriptor number no socket has
constexpr int32_t BODY_SAO = 2;
constexpr int32_t BODY_ASEID = 40;

struct body_job {
    held_fd h{BODY_FD};
    cluster *cl;
    ctl_part ctl{};
    data_part_buf dp;
    bool bare = false;  // the body asked for 0x02 0x01 op alone

    explicit body_job(int32_t pending = PENDING_NONE) : cl(h.add_cluster(BODY_SAO, BODY_ASEID, pending)) {}

    // The code the body unwound with, 0 when it returned; len is the
    // caller's buffer length (the record's size unless given).
    template <class R> int run(const R &rec, uint32_t len = sizeof(R))
    {
        const auto *r = reinterpret_cast<const cap_record *>(&rec);
        const send_row *row = find_send_row(static_cast<uint32_t>(r->capability));
        const send_type *t = row ? find_send_type(*row, r->primitive_type) : nullptr;
        if (t == nullptr || t->encode == nullptr) {
            ADD_FAILURE() << "no body for capability " << r->capability;
            return 1;
        }
        send_job job{h.d, r, len, cl, &ctl, dp.b};
        const int code = unwound([&] { t->encode(job); });
        bare = job.bare;
        return code;
    }
    std::vector<uint8_t> content() { return dp.content(); }
};

// A record of capability `cap`, type C_REQUEST, on the job's association.
template <class R> R request(int32_t cap)
{
    R r{};
    r.hdr = {cap, C_REQUEST, BODY_SAO, 0};
    return r;
}
