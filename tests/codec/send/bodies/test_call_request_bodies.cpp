// The bodies of capabilities 47, 49, 51, 53, 55, 57, 61 and 65 on the send
// job: the content each record gives or the code it fails with.
#include <gtest/gtest.h>

#include "support/body_job.h"

namespace {

using bytes = std::vector<uint8_t>;
// Pending state of a job made with no pending request, so the bodies of 53 and 57 take the path
// not tied to pending 36, 3 or 7.
constexpr int32_t OTHER = PENDING_NONE;
uint8_t cid[2] = {0x11, 0x22};
uint8_t two[2] = {0x01, 0x02};
char n4[] = "4";
char n12[] = "12";
char text5[] = "5";
char empty[] = "";
// Element 0x10 with length 2 and both octets of cid: what a call identity of count 2 adds in front
// of the other elements.
const bytes CID = {0x10, 0x02, 0x11, 0x22};

// Takes b by value, so shared constants such as CID stay unchanged while each expected content is
// built from them.
bytes with(bytes b, const bytes &more)
{
    b.insert(b.end(), more.begin(), more.end());
    return b;
}

} // namespace

TEST(CallRequestBodies, Cap47)
{
    // Value 0 gives the call identity alone. Values 1 and 2 add the shift 0x96 and element 0x4B
    // {0x88, 0x80 | value}, so 2 ends in 0x82. Values 3 and -1 are refused.
    struct { int32_t value; int code; bytes want; } cases[] = {
        {0, 0, CID}, {1, 0, with(CID, {0x96, 0x4B, 0x02, 0x88, 0x81})}, {2, 0, with(CID, {0x96, 0x4B, 0x02, 0x88, 0x82})},
        {3, C_BADPMATCH, {}}, {-1, C_BADPMATCH, {}},
    };
    for (auto &c : cases) {
        // A new job for each case, so neither written content nor pending state carries over into
        // the next case.
        body_job j;
        cap47_record r = request<cap47_record>(47);
        r.call_id = {cid, 2};
        r.value = c.value;
        EXPECT_EQ(j.run(r), c.code) << c.value;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.value;
        }
    }
}

TEST(CallRequestBodies, Cap49And51NeedTheFirstParty)
{
    // Party fields are {octets, count, integer}. The integer 5 goes out as 0x44 0x01 0x85, while
    // two octets go out as 0x44 0x02 0x01 0x82, with bit 7 set on the last.
    struct { int32_t cap; party_sub p1, p2; int code; bytes want; } cases[] = {
        {49, {nullptr, 0, 5}, {two, 2, 0}, 0, {0x96, 0x44, 0x01, 0x85, 0x44, 0x02, 0x01, 0x82}},
        {51, {two, 1, 0}, {}, 0, {0x96, 0x44, 0x01, 0x81}},
        {49, {}, {two, 2, 0}, C_BADPMATCH, {}},  // empty even though the second is filled
        {51, {two, 0, 0}, {}, C_BADPMATCH, {}},
        {49, {nullptr, 3, 0}, {}, C_BADPMATCH, {}},  // no octets and no integer: empty
    };
    for (auto &c : cases) {
        body_job j;
        cap49_record r = request<cap49_record>(c.cap);
        r.party = c.p1;
        r.party2 = c.p2;
        EXPECT_EQ(j.run(r), c.code) << c.cap;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.cap;
        }
    }
}

TEST(CallRequestBodies, Cap53HasOneShiftInFrontOfElement02)
{
    const bytes text = {0x02, 0x03, 0x91, 0xC0, 0xB5};
    // With pending 36 the call identity is written and the party skipped; with OTHER the party is
    // written and the call identity skipped. 0x10A and 0x0B become 0x8A and 0x8B, so only the low
    // octet 0x0A of 0x10A appears, and zero values write nothing. Text "5" ends in 0xB5, which is
    // 0x35 with bit 7 set.
    struct { int32_t pending; int32_t count; party_sub party; int32_t a, b; int code; bytes want; } cases[] = {
        {36, 0, {nullptr, 0, 9}, 0, 0, 0, with({0x96}, text)},  // the party is not read
        {36, 2, {}, 0, 0, 0, with(CID, with({0x96}, text))},
        {OTHER, 2, {nullptr, 0, 9}, 0, 0, 0, with({0x96, 0x44, 0x01, 0x89}, text)},  // nor the call identity
        {OTHER, 0, {}, 0x10A, 0x0B, 0, with({0x96}, with(text, {0x4B, 0x02, 0x8A, 0x8A, 0x4B, 0x02, 0x8B, 0x8B}))},
        {36, 3, {}, 0, 0, C_BADPMATCH, {}},
    };
    for (auto &c : cases) {
        body_job j(c.pending);
        cap53_record r = request<cap53_record>(53);
        r.call_id = {cid, c.count};
        r.party = c.party;
        r.text = text5;
        r.value8a = c.a;
        r.value8b = c.b;
        EXPECT_EQ(j.run(r), c.code) << c.pending << "/" << c.count;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.pending << "/" << c.count;
        }
    }
    // A record left as request() built it carries no text, and the body refuses it even with
    // pending 36.
    body_job j(36);
    cap53_record r = request<cap53_record>(53);
    EXPECT_EQ(j.run(r), C_BADPMATCH);  // no text
}

TEST(CallRequestBodies, Cap55)
{
    struct { char *number; party_sub party; int code; bytes want; } cases[] = {
        {n12, {}, 0, with(CID, {0x76, 0x03, 0x91, 0x31, 0x32})},
        {n12, {nullptr, 0, 1}, 0, with(CID, {0x76, 0x03, 0x91, 0x31, 0x32, 0x96, 0x44, 0x01, 0x81})},
        {empty, {}, C_BADPMATCH, {}},
        {nullptr, {}, C_BADPMATCH, {}},
    };
    for (auto &c : cases) {
        body_job j;
        cap55_record r = request<cap55_record>(55);
        r.call_id = {cid, 2};
        r.number = c.number;
        // Only the low octet 0x11 of 0x211 reaches element 0x76, as 0x91 with bit 7 set.
        r.number_octet = 0x211;
        r.party = c.party;
        EXPECT_EQ(j.run(r), c.code);
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want);
        }
    }
}

TEST(CallRequestBodies, Cap57)
{
    const bytes NUM4 = {0x70, 0x02, 0x80, 0x34};
    // Pending 3 and 7 take the number and OTHER takes the call identity; each refuses a record
    // without the one it needs. For value82, -1 writes nothing, the case with 5 gets only the
    // shift 0x96, and 11 and 10 add {0x82, 0x80} and {0x82, 0x81}. For value84, 0 and 1 add {0x84,
    // 0x80} and {0x84, 0x81}.
    struct { int32_t pending; char *number; int32_t count; int32_t v82, v84; int code; bytes want; } cases[] = {
        {3, n4, 0, -1, -1, 0, NUM4},
        {7, n4, 0, 5, -1, 0, with(NUM4, {0x96})},
        {3, n4, 0, 11, 0, 0, with(NUM4, {0x96, 0x4B, 0x02, 0x82, 0x80, 0x4B, 0x02, 0x84, 0x80})},
        {OTHER, nullptr, 2, 10, 1, 0, with(CID, {0x96, 0x4B, 0x02, 0x82, 0x81, 0x4B, 0x02, 0x84, 0x81})},
        {OTHER, n4, 0, -1, -1, C_BADPMATCH, {}},
        {3, nullptr, 2, -1, -1, C_BADPMATCH, {}},
    };
    for (auto &c : cases) {
        body_job j(c.pending);
        cap57_record r = request<cap57_record>(57);
        r.number = c.number;
        r.call_id = {cid, c.count};
        r.value82 = c.v82;
        r.value84 = c.v84;
        EXPECT_EQ(j.run(r), c.code) << c.pending << "/" << c.v82 << "/" << c.v84;
        if (c.code == 0) {
            EXPECT_EQ(j.content(), c.want) << c.pending << "/" << c.v82 << "/" << c.v84;
        }
    }
}

TEST(CallRequestBodies, Cap61And65StorePending3)
{
    for (int32_t cap : {61, 65}) {
        body_job j;
        cap61_record r = request<cap61_record>(cap);
        r.call_id = {cid, 2};
        r.party = {nullptr, 0, 2};
        // Selector 3 gives 0x49 0x02 0x83 0xB5, and a success leaves pending 3 on the cluster for
        // both 61 and 65.
        r.selector = 3;
        r.text = text5;
        EXPECT_EQ(j.run(r), 0) << cap;
        EXPECT_EQ(j.content(), with(CID, {0x96, 0x44, 0x01, 0x82, 0x49, 0x02, 0x83, 0xB5})) << cap;
        EXPECT_EQ(j.cl->pending, 3);

        body_job k;
        r.selector = 1;
        // Selector 1 is refused before anything is stored, so pending stays PENDING_NONE.
        EXPECT_EQ(k.run(r), C_BADPMATCH) << cap;
        EXPECT_EQ(k.cl->pending, PENDING_NONE);
        body_job m;
        r.selector = 3;
        // Only the text is taken away from an otherwise valid record, so this refusal comes from
        // the text check alone.
        r.text = nullptr;
        EXPECT_EQ(m.run(r), C_BADPMATCH) << cap;
        EXPECT_EQ(m.cl->pending, 3);  // stored before the text was found missing
    }
}
