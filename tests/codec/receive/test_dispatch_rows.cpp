// Every row of the receive dispatch table whose record the driver writes
// itself, in one table: the capability and primitive type it delivers, the
// length it needs and returns, the words behind the header, and whether the
// association is freed, kept or marked. A row flipped in the table fails
// here.
#include <gtest/gtest.h>

#include <vector>

#include "support/event_parts.h"
#include "support/held_message.h"
#include "ubix.h"

namespace {

constexpr int FD = 90002;
constexpr int32_t SAO = 6;
constexpr int32_t ASEID = 30;

enum assoc_after { KEPT, FREED, OPENED };

// Cause value 0x11 (library cause 15).
const bytes with_cause = data_part({cause(0x11)}, 0x8D);
// Capability 85: the cause read from the data length less 4 (the cause
// element alone), then the status element 0x4d with 37 (status 200) and an
// octet that makes up the four.
const bytes status_and_cause = data_part({cause(0x11), element(0x4d, {0xA5}), bytes{0x00}}, 0x8D);

struct row_case {
    int32_t primitive;
    int32_t capability;
    int32_t type;
    unsigned need;               // the least buffer length
    int result;
    std::vector<int32_t> words;  // from offset 16
    assoc_after assoc;
    int32_t pending = 0;         // the association's pending before
    int32_t pending_after = 0;   // and after, when the row marks it
    const bytes *data = &with_cause;
};

constexpr int R = C_REQUEST, P = C_POS_ACK, N = C_NEG_ACK;
const int32_t ABSENT = UBIX_ABSENT;
const unsigned LIST = sizeof(cause_list_record);
const unsigned NO_LIST = sizeof(cap37_conf_record);  // count 0 and a null list

const row_case rows[] = {
    {20, 1, P, 16, 16, {}, FREED},          {22, 1, N, 20, 20, {15}, KEPT},
    {26, 4, N, 20, 20, {15}, FREED},        {30, 8, N, 20, 20, {15}, FREED},
    {33, 6, N, 20, 20, {15}, KEPT},         {34, 12, P, 16, 16, {}, FREED},
    {36, 12, N, 20, 20, {15}, KEPT},        {37, 10, P, 16, 16, {}, KEPT},
    {39, 10, N, 20, 20, {15}, KEPT},        {40, 14, P, 16, 16, {}, KEPT},
    {42, 14, N, 20, 20, {15}, KEPT},        {43, 16, P, 16, 16, {}, KEPT},
    {45, 16, N, 20, 20, {15}, KEPT},        {46, 19, P, 16, 16, {}, FREED},
    {48, 19, N, 20, 20, {15}, KEPT},        {49, 21, R, 20, 20, {15}, FREED},
    {50, 20, P, 16, 16, {}, KEPT},          {52, 20, N, 20, 20, {15}, FREED},
    {54, 24, P, 16, 16, {}, FREED},         {55, 25, R, 16, 16, {}, OPENED},
    {56, 24, N, 20, 20, {15}, FREED},       {59, 26, N, 20, 20, {15}, FREED},
    {63, 28, R, 20, 20, {15}, FREED},       {66, 31, P, 16, 16, {}, FREED},
    {68, 31, N, 20, 20, {15}, FREED},       {69, 17, R, 24, 24, {161, 15}, FREED},
    {72, 33, N, 24, 24, {7, 15}, FREED, 7}, {74, 37, P, NO_LIST, 16, {0, 0}, KEPT, 1, 36},
    {76, 37, N, 20, 20, {15}, FREED},       {77, 38, R, 20, 20, {15}, FREED},
    {80, 40, N, 20, 20, {15}, KEPT},        {81, 42, P, 16, 16, {}, KEPT},
    {83, 42, N, 20, 20, {15}, KEPT},        {90, 48, P, 16, 16, {}, KEPT},
    {92, 48, N, 20, 20, {15}, KEPT},        {93, 50, P, 16, 16, {}, KEPT},
    {95, 50, N, 20, 20, {15}, KEPT},        {96, 52, P, 16, 16, {}, KEPT},
    {98, 52, N, 20, 20, {15}, KEPT},        {100, 54, P, 16, 16, {}, KEPT},
    {101, 54, N, 20, 20, {15}, KEPT},       {103, 56, P, 16, 16, {}, KEPT},
    {104, 56, N, 20, 20, {15}, KEPT},       {107, 58, N, 20, 20, {15}, KEPT},
    {110, 60, N, 20, 20, {15}, FREED},      {112, 62, P, 16, 16, {}, KEPT},
    {113, 62, N, 20, 20, {15}, KEPT},       {115, 64, P, NO_LIST, 16, {0, 0}, KEPT, 1, 63},
    {116, 64, N, 20, 20, {15}, FREED},      {118, 66, P, 16, 16, {}, KEPT},
    {119, 66, N, 20, 20, {15}, FREED},      {120, 68, P, 20, 20, {ABSENT}, KEPT},
    {122, 68, N, 20, 20, {15}, FREED},      {123, 69, R, 20, 20, {15}, FREED},
    {127, 74, P, 20, 20, {ABSENT}, KEPT},   {129, 74, N, 20, 20, {15}, KEPT},
    {135, 78, N, LIST, static_cast<int>(LIST), {15}, KEPT},
    {136, 80, P, 20, 20, {ABSENT}, KEPT},   {138, 80, N, 20, 20, {15}, KEPT},
    {145, 85, N, 24, 24, {200, 15}, KEPT, 0, 0, &status_and_cause},
};

} // namespace

TEST(DispatchRows, RecordsTheDriverWritesItself)
{
    for (const row_case &c : rows) {
        SCOPED_TRACE(c.primitive);
        held_fd h(FD);
        cluster *cl = c.assoc == OPENED ? nullptr : h.add_cluster(SAO, ASEID, c.pending);

        if (c.need > 16) {  // one octet short: C_BADLNG, the message held
            h.hold(c.primitive, ASEID, *c.data);
            std::vector<int32_t> small(c.need / 4 + 1);
            EXPECT_EQ(ubix_rcv(FD, small.data(), c.need - 1), -1);
            EXPECT_EQ(ubixGetErrno(nullptr), C_BADLNG);
            EXPECT_TRUE(h.holding());
        }

        h.hold(c.primitive, ASEID, *c.data);
        std::vector<int32_t> b(c.need / 4 + 1, 0x5A5A5A5A);
        ASSERT_EQ(ubix_rcv(FD, b.data(), c.need), c.result) << ubixGetErrno(nullptr);
        EXPECT_FALSE(h.holding());
        EXPECT_EQ(b[0], c.capability);
        EXPECT_EQ(b[1], c.type);
        EXPECT_EQ(b[2] == SAO, c.assoc != OPENED);
        EXPECT_EQ(b[2] & 1, c.assoc == OPENED ? 1 : 0);
        EXPECT_EQ(b[3], 0);
        EXPECT_EQ(std::vector<int32_t>(b.begin() + 4, b.begin() + 4 + static_cast<long>(c.words.size())), c.words);

        cluster *after = find_libcl(h.d, ASEID);
        switch (c.assoc) {
        case KEPT: EXPECT_EQ(after, cl); break;
        case FREED: EXPECT_EQ(after, nullptr); break;
        case OPENED: EXPECT_NE(after, nullptr); break;
        }
        if (c.pending_after != 0) {
            ASSERT_NE(after, nullptr);
            EXPECT_EQ(after->pending, c.pending_after);
        }
    }
}
