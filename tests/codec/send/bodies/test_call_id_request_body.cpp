// The body of the requests that carry a call identity alone (C_3PTC_REQ,
// capabilities 41 and 59), run on the send job.
#include <gtest/gtest.h>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
uint8_t cid[4] = {0x11, 0x22, 0x33, 0x44};

} // namespace

TEST(CallIdRequestBody, CallIdentityAloneForEveryCapabilityThatUsesIt)
{
    struct { int32_t cap; req_call_id id; int code; bytes want; } cases[] = {
        {C_3PTC_REQ, {cid, 0}, 0, {}},
        {C_3PTC_REQ, {cid, 2}, 0, {0x10, 0x02, 0x11, 0x22}},
        {41, {cid, 4}, 0, {0x10, 0x04, 0x11, 0x22, 0x33, 0x44}},
        {59, {cid, 4}, 0, {0x10, 0x04, 0x11, 0x22, 0x33, 0x44}},
        {C_3PTC_REQ, {cid, 3}, C_BADPMATCH, {}},
        {41, {cid, -2}, C_BADPMATCH, {}},
        {C_3PTC_REQ, {nullptr, 2}, C_BADPMATCH, {}},  // a count with no octets
    };
    for (auto &c : cases) {
        body_job j;
        cap59_record r = request<cap59_record>(c.cap);
        r.call_id = c.id;
        EXPECT_EQ(j.run(r), c.code) << c.cap << " count " << c.id.count;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.cap;
        }
    }
}
