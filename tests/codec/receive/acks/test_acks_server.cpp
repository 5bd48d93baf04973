// Acknowledgements with contents received through ubix_rcv from the test
// server: a list whose entries arrive last to first, the marks of rows 74
// and 115, the abort toward the switch of a malformed list (and the
// association never marked after it), and a malformed request of a decoder
// without the association, which sends nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/report_rcv.h"
#include "transport/line_protocol.h"

namespace {

int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

template <class E> E entry(const void *entries, int i)
{
    E e;
    std::memcpy(&e, static_cast<const uint8_t *>(entries) + static_cast<std::size_t>(i) * sizeof(E), sizeof e);
    return e;
}

} // namespace

TEST(AcksServer, ListEntriesArriveLastToFirst)
{
    const bytes d = data_part({number(0x0c, "111"), number(0x0c, "222"), number(0x0c, "333"), party(1), party(2),
                               party(3), element(0x7c, {9})});
    reports r({report(d, 24)});
    ASSERT_EQ(r.t.oc.rc, 0);
    const received g = r.rcv(512);
    ASSERT_GT(g.n, 0) << code();
    const auto &rec = g.as<c3ptc_conf_record>();
    EXPECT_EQ(rec.hdr.capability, C_3PTC_CONF);
    EXPECT_EQ(rec.hdr.primitive_type, C_POS_ACK);
    EXPECT_EQ(rec.hdr.sao_id, REPORT_SAO);
    ASSERT_EQ(rec.count, 3);
    ASSERT_TRUE(g.inside(rec.entries));
    const char *digits[] = {"333", "222", "111"};
    for (int i = 0; i < 3; ++i) {
        const auto e = entry<party_number_entry>(rec.entries, i);
        EXPECT_EQ(g.text(e.number.digits), digits[i]) << i;
        EXPECT_EQ(e.party.value, 3 - i) << i;
    }
    EXPECT_NE(r.t.by_aseid(REPORT_ASEID), nullptr);  // kept
}

TEST(AcksServer, ListConfirmationMarksItsAssociation)
{
    const bytes d = data_part({call_id({1}), party(5), event_type(7)});
    for (int p : {74, 115}) {
        SCOPED_TRACE(p);
        reports r({report(d, p)});
        ASSERT_EQ(r.t.oc.rc, 0);
        const received g = r.rcv(512);
        ASSERT_GT(g.n, 0) << code();
        EXPECT_EQ(g.as<cap37_conf_record>().count, 1);
        api_guard lock(api_lock());
        ASSERT_NE(r.t.by_aseid(REPORT_ASEID), nullptr);
        EXPECT_EQ(r.t.by_aseid(REPORT_ASEID)->pending, p == 74 ? 36 : 63);
    }
}

TEST(AcksServer, MalformedListAbortsTheAssociationTowardTheSwitch)
{
    // capability 64: the second entry lacks its 0x47
    const bytes d = data_part({call_id({1}), call_id({2}), party(1), party(2), event_type(7)});
    script s;
    s.open_exchange().send(report(d, 115)).expect("p 69 30 NULL 6 9 / 2 1 be 40 4 8 2 80 e4");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(REPORT_SAO, REPORT_ASEID);
    std::vector<int32_t> w;
    ASSERT_EQ(t.rcv(512, &w), 24);
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 6),
              (std::vector<int32_t>{C_ABORT, C_REQUEST, REPORT_SAO, 0, 164, 6}));
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.by_aseid(REPORT_ASEID), nullptr);
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(AcksServer, MalformedRequestWithoutTheAssociationSendsNothing)
{
    // capability 72 with the call identity before the cause: the abort
    // record, the association kept (row 126), no abort toward the switch
    const bytes d = data_part({call_id({1}), cause(0x11)});
    script s;
    s.open_exchange().send(report(d, 126)).expect("h");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(REPORT_SAO, REPORT_ASEID);
    std::vector<int32_t> w;
    EXPECT_EQ(t.rcv(sizeof(cap72_record) - 4), -1);  // the row's minimum
    EXPECT_EQ(code(), C_BADLNG);
    ASSERT_EQ(t.rcv(sizeof(cap72_record), &w), 24);
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 6),
              (std::vector<int32_t>{C_ABORT, C_REQUEST, REPORT_SAO, 0, 164, 6}));
    EXPECT_NE(t.by_aseid(REPORT_ASEID), nullptr);
    ASSERT_EQ(remote_heartbeat(&t.oc.d->conn), 0);
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.lines()[2], "h");
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(AcksServer, ThreePartyEndAndRouteFeatureConfirmationFreeTheirAssociation)
{
    // rows 23 (C_3PCE) and 57 (C_RF_CONF): the association is freed after a
    // decoded record and after a malformed one, and nothing goes to the
    // switch; a good message on another association behind each is read
    const struct {
        int primitive;
        int32_t capability;
        int32_t type;
        bytes good;
        int good_n;
        int32_t word16;  // of the good record
        bytes bad;
    } rows[] = {
        {23, C_3PCE, C_REQUEST, data_part({cause(0x11), call_id({1})}), static_cast<int>(sizeof(c3pce_record)) + 1, 15,
         data_part({cause(0x11)})},
        {57, C_RF_CONF, C_POS_ACK, data_part({item(48, 5)}), 20, 5, data_part({element(0x49, {0x30, 0x81})})},
    };
    constexpr int OTHER_ASEID = 32;
    constexpr int32_t OTHER_SAO = 8;
    for (const auto &row : rows)
        for (bool malformed : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.primitive << (malformed ? " malformed" : " decoded"));
            script s;
            s.open_exchange()
                .send(report(malformed ? row.bad : row.good, row.primitive))
                .send(g_line(row.primitive, OTHER_ASEID, row.good))
                .expect("h");
            rcv_server t(s);
            ASSERT_EQ(t.oc.rc, 0);
            t.add_cluster(REPORT_SAO, REPORT_ASEID);
            t.add_cluster(OTHER_SAO, OTHER_ASEID);
            std::vector<int32_t> w;
            if (malformed) {
                ASSERT_EQ(t.rcv(512, &w), 24) << code();
                EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 6),
                          (std::vector<int32_t>{C_ABORT, C_REQUEST, REPORT_SAO, 0, 164, 6}));
            } else {
                ASSERT_EQ(t.rcv(512, &w), row.good_n) << code();
                EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 5),
                          (std::vector<int32_t>{row.capability, row.type, REPORT_SAO, 0, row.word16}));
            }
            EXPECT_EQ(t.by_aseid(REPORT_ASEID), nullptr);
            ASSERT_NE(t.by_aseid(OTHER_ASEID), nullptr);

            ASSERT_EQ(t.rcv(512, &w), row.good_n) << code();
            EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 5),
                      (std::vector<int32_t>{row.capability, row.type, OTHER_SAO, 0, row.word16}));
            EXPECT_EQ(t.by_aseid(OTHER_ASEID), nullptr);

            // the next line the switch gets is the heartbeat: no abort went
            ASSERT_EQ(remote_heartbeat(&t.oc.d->conn), 0);
            ASSERT_TRUE(t.sent(3));
            EXPECT_EQ(t.lines()[2], "h");
            EXPECT_TRUE(t.srv.failures().empty());
        }
}
