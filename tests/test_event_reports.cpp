// Event reports received through ubix_rcv from the test server: the special
// form, the search for the event type, the plain event types, their
// failures, and the kind-24 rule of ubix_rcv.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/event_parts.h"
#include "support/rcv_server.h"

namespace {

// ASEID goes into every report line and into the cluster; SAO is the sao_id each record header
// must carry.
constexpr int ASEID = 30;
constexpr int32_t SAO = 6;

int code()
{
    // This is only the library's failure code, printed when a size check fails.
    return static_cast<int>(ubixGetErrno(nullptr));
}

// One receive into a buffer of len octets, aligned as a record.
struct received {
    // uint64_t storage gives the buffer the 8-octet alignment the record types need.
    std::vector<uint64_t> mem;
    int n = 0;
    unsigned len = 0;

    const uint8_t *base() const { return reinterpret_cast<const uint8_t *>(mem.data()); }
    template <class T> const T &as() const { return *reinterpret_cast<const T *>(mem.data()); }
    // True when p points into the record's own buffer.
    bool inside(const void *p) const
    {
        const auto *q = static_cast<const uint8_t *>(p);
        // The range is half-open and bounded by len, not by mem's size, so a pointer into the
        // spare octets past len counts as outside.
        return q >= base() && q < base() + len;
    }
    // A string pointer is read only when it lies inside the buffer, so a stray pointer prints
    // "(outside)" instead of being followed.
    std::string text(const char *p) const { return p == nullptr ? "(null)" : inside(p) ? p : "(outside)"; }
};

received receive(rcv_server &t, unsigned len)
{
    received r;
    r.len = len;
    // len / 8 + 1 words always cover len octets, for example 64 gives 9 words (72 octets). The
    // non-zero fill shows any octet the library did not write.
    r.mem.assign(len / 8 + 1, 0x5A5A5A5A5A5A5A5Aull);
    // Only len is passed, so the library sees exactly len octets even though mem is larger.
    r.n = ubix_rcv(t.fd, r.mem.data(), len);
    return r;
}

// A server that delivers `lines` on a descriptor whose association
// {SAO, ASEID} exists.
struct reports {
    rcv_server t;
    explicit reports(const std::vector<std::string> &lines) : t(make(lines))
    {
        // The association is added only after a successful open; each test asserts rc before it
        // receives.
        if (t.oc.rc == 0)
            t.add_cluster(SAO, ASEID);
    }
    static script make(const std::vector<std::string> &lines)
    {
        script s;
        // The open exchange runs first, then each line is sent in the given order.
        s.open_exchange();
        for (const std::string &l : lines)
            s.send(l);
        return s;
    }
    received rcv(unsigned len = 512) { return receive(t, len); }
};

std::string report(const bytes &d, int primitive = 53)
{
    // The primitive defaults to 53 for every report built here.
    return g_line(primitive, ASEID, d);
}

} // namespace

TEST(EventReports, SpecialFormIgnoresAnEventTypeElement)
{
    const bytes d = data_part({event_type(1), cause(0x11), element(0x10, {0x01, 0x02, 0x03})}, 0xBB);
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv(64);
    // The record is followed by 3 heap octets, the call id copied from the 0x10 element.
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_special_record) + 3)) << code();
    const auto &e = g.as<en_special_record>();
    EXPECT_EQ(e.hdr.capability, C_EN_REP);
    EXPECT_EQ(e.hdr.primitive_type, C_REQUEST);
    EXPECT_EQ(e.hdr.sao_id, SAO);
    // The event type element said 1, yet the special form reports kind 12.
    EXPECT_EQ(e.event_kind, 12);
    EXPECT_EQ(e.cause, 15);
    ASSERT_EQ(e.call_id.count, 3);
    EXPECT_EQ(e.call_id.octets, g.base() + sizeof(en_special_record));  // the heap starts behind the record
    EXPECT_EQ(0, std::memcmp(e.call_id.octets, "\x01\x02\x03", 3));
}

TEST(EventReports, Type1WithEveryElement)
{
    // event type octet 0x81: type 1
    const bytes d = data_part({event_type(1), cause(0x11), number(0x0c, "10"), element(0x10, {0x07, 0x08}),
                               shift(), number(0x6c, "201"), number(0x70, "302"), number(0x74, "4"),
                               element(0x7e, {0x04, 'u', 'u'}), element(0x01, {0x11, 0x92}),
                               element(0x0a, {0x98, 'a', 'b' | 0x80, 'c' | 0x80}), element(0x44, groups(300)),
                               text_item(1, "xy"), item(39, 5), element(0x7c, {0x33})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    // The default 512 octets leave room for every heap item of this report.
    const received g = r.rcv();
    // heap: 2 + 3 + 4 + 4 + 2 + 3 (0x7e) + 2 + 3 (0x0a: room for L + 1) + 2 + 3 + 1
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type1_record)) + 29) << code();
    const auto &e = g.as<en_type1_record>();
    EXPECT_EQ(e.hdr.capability, C_EN_REP);
    EXPECT_EQ(e.event_kind, 0);
    EXPECT_EQ(e.cause, 15);
    EXPECT_EQ(g.text(e.number0c.digits), "10");
    EXPECT_EQ(e.number0c.type, 1);
    EXPECT_EQ(e.number0c.plan, 1);
    ASSERT_EQ(e.call_id.count, 2);
    EXPECT_EQ(e.call_id.octets[1], 0x08);
    EXPECT_EQ(g.text(e.number6c.digits), "201");
    EXPECT_EQ(g.text(e.number70.digits), "302");
    EXPECT_EQ(g.text(e.number74.digits), "4");
    EXPECT_EQ(e.data7e.discriminator, 4);
    EXPECT_EQ(g.text(reinterpret_cast<const char *>(e.data7e.octets)), "uu");
    ASSERT_EQ(e.run01.count, 2);
    EXPECT_EQ(e.run01.octets[1], 0x92);  // octet runs are copied unchanged
    EXPECT_EQ(e.texts.count1, 2);
    EXPECT_EQ(e.texts.count2, 1);
    EXPECT_EQ(e.texts.value, 3);
    EXPECT_EQ(e.party.count, 2);
    EXPECT_EQ(e.party.value, 300);
    EXPECT_EQ(g.text(e.item1_text), "xy");
    EXPECT_EQ(e.item39, 5);
    ASSERT_EQ(e.run7c.count, 1);
    EXPECT_EQ(e.run7c.octets[0], 0x33);
    // Every heap pointer must land inside the caller's buffer, not in library memory.
    for (const void *p : {static_cast<const void *>(e.call_id.octets), static_cast<const void *>(e.run7c.octets),
                          static_cast<const void *>(e.texts.text2), static_cast<const void *>(e.party.octets)})
        EXPECT_TRUE(g.inside(p));
}

TEST(EventReports, Type1WithoutOptionalElementsHoldsTheDefaults)
{
    // Only the event type, call id and party elements are present; every other field must keep its
    // default.
    const bytes d = data_part({event_type(1), element(0x10, {0x07}), shift(), element(0x44, {0x85})});
    reports r({report(d)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv();
    ASSERT_EQ(g.n, static_cast<int>(sizeof(en_type1_record)) + 2) << code();
    const auto &e = g.as<en_type1_record>();
    // Absent elements show as UBIX_ABSENT in some fields and as null or zero in others, as checked
    // one by one below.
    EXPECT_EQ(e.cause, UBIX_ABSENT);
    EXPECT_EQ(e.number0c.digits, nullptr);
    EXPECT_EQ(e.number0c.type, 0);
    EXPECT_EQ(e.number0c.plan, 0);
    EXPECT_EQ(e.number6c.digits, nullptr);
    EXPECT_EQ(e.data7e.length, 0);
    EXPECT_EQ(e.data7e.discriminator, UBIX_ABSENT);
    EXPECT_EQ(e.data7e.octets, nullptr);
    EXPECT_EQ(e.texts.text1, nullptr);
    EXPECT_EQ(e.texts.count1, UBIX_ABSENT);
    EXPECT_EQ(e.texts.value, UBIX_ABSENT);
    EXPECT_EQ(e.run01.octets, nullptr);
    EXPECT_EQ(e.run01.count, 0);
    EXPECT_EQ(e.item1_text, nullptr);
    EXPECT_EQ(e.item39, 0);
    EXPECT_EQ(e.party.value, 5);
    EXPECT_EQ(e.reserved1, 0);
    EXPECT_EQ(e.reserved2, 0);
}
