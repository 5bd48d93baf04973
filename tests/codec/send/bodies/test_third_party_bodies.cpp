// The bodies of the third-party requests C_3PM, C_3PR, C_3PSD and C_3PSH,
// run on the send job: the exact content each record gives, or the code it
// fails with.
#include <gtest/gtest.h>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
constexpr int32_t OTHER = PENDING_NONE;  // an association not opened by a third-party request

uint8_t cid[4] = {0x11, 0x22, 0x33, 0x44};
uint8_t cid2[2] = {0x55, 0x66};
uint8_t party_octets[3] = {0x01, 0x02, 0x03};
uint8_t ud[3] = {0xA1, 0xA2, 0xA3};

} // namespace

TEST(ThirdPartyBodies, Merge)
{
    struct { int32_t pending; party_sub party; int32_t selector; int code; bytes want; } cases[] = {
        // a third-party association: first call identity, shift, party, mode
        {7, {}, 2, 0, {0x10, 0x04, 0x11, 0x22, 0x33, 0x44, 0x96, 0x4A, 0x01, 0x82}},
        {3, {party_octets, 3, 0}, 0, 0,
         {0x10, 0x04, 0x11, 0x22, 0x33, 0x44, 0x96, 0x44, 0x03, 0x01, 0x02, 0x83, 0x4A, 0x01, 0x81}},
        // any other: both call identities, then the shift; the party is not read
        {OTHER, {nullptr, 5, 0}, 0, 0,
         {0x10, 0x04, 0x11, 0x22, 0x33, 0x44, 0x10, 0x02, 0x55, 0x66, 0x96, 0x4A, 0x01, 0x81}},
        {7, {}, 1, C_BADVALUE, {}},
        {OTHER, {}, -1, C_BADVALUE, {}},
    };
    for (auto &c : cases) {
        body_job j(c.pending);
        c3pm_record r = request<c3pm_record>(C_3PM);
        r.party = c.party;
        r.call_id = {cid, 4};
        r.call_id2 = {cid2, 2};
        r.selector = c.selector;
        EXPECT_EQ(j.run(r), c.code) << c.pending << "/" << c.selector;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.pending << "/" << c.selector;
        }
    }
}

TEST(ThirdPartyBodies, ReconnectAndShuttle)
{
    struct { int32_t cap, pending; party_sub party; bytes want; } cases[] = {
        {C_3PR, OTHER, {party_octets, 3, 0}, {0x10, 0x02, 0x55, 0x66}},  // no shift
        {C_3PSH, OTHER, {}, {0x10, 0x02, 0x55, 0x66}},
        {C_3PR, 3, {nullptr, 0, 300}, {0x96, 0x44, 0x02, 0x02, 0xAC}},
        {C_3PSH, 7, {}, {0x96}},  // an empty party writes nothing behind the shift
    };
    for (auto &c : cases) {
        body_job j(c.pending);
        c3pr_record r = request<c3pr_record>(c.cap);
        r.party = c.party;
        r.call_id = {cid2, 2};
        EXPECT_EQ(j.run(r), 0) << c.cap;
        EXPECT_EQ(j.content(), c.want) << c.cap << "/" << c.pending;
    }
}

TEST(ThirdPartyBodies, SendData)
{
    struct { int32_t pending; party_sub party; req_user_data data; int32_t code51; int code; bytes want; } cases[] = {
        {OTHER, {party_octets, 3, 0}, {3, 0x04, ud}, 0x55, 0,
         {0x10, 0x02, 0x55, 0x66, 0x7E, 0x04, 0x04, 0xA1, 0xA2, 0xA3}},
        {OTHER, {}, {0, 0x04, nullptr}, 0, 0, {0x10, 0x02, 0x55, 0x66}},
        {3, {party_octets, 1, 0}, {3, 0x04, ud}, 0x55, 0,
         {0x7E, 0x04, 0x04, 0xA1, 0xA2, 0xA3, 0x96, 0x44, 0x01, 0x81}},
        {7, {}, {0, 0, nullptr}, 0x1255, 0, {0x96, 0x51, 0x01, 0xD5}},  // low octet with bit 7
        {7, {}, {0, 0, nullptr}, 0, 0, {}},
        {7, {}, {2, 0x04, nullptr}, 0, C_BADPMATCH, {}},
        {OTHER, {}, {-1, 0x04, ud}, 0, 0, {0x10, 0x02, 0x55, 0x66}},  // a negative count writes none
    };
    for (auto &c : cases) {
        body_job j(c.pending);
        c3psd_record r = request<c3psd_record>(C_3PSD);
        r.party = c.party;
        r.call_id = {cid2, 2};
        r.user_data = c.data;
        r.code = c.code51;
        EXPECT_EQ(j.run(r), c.code) << c.pending << "/" << c.code51;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.pending << "/" << c.code51;
        }
    }
}
