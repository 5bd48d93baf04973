// Switch requests and acknowledgements with contents received through
// ubix_rcv from the test server: a route request answered on the
// association it opened, lists whose entries arrive last to first, the
// abort toward the switch of a malformed message (and none for a decoder
// without the association), and records that do not fit: C_BADLNG, the
// message held, nothing sent, the route request's new association freed.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/report_rcv.h"
#include "transport/line_protocol.h"

namespace {

constexpr int ASEID = 40;

int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

std::string abort_line(int aseid, int32_t sao)
{
    return "p 69 " + std::to_string(aseid) + " NULL " + std::to_string(sao) + " 9 / 2 1 be 40 4 8 2 80 e4";
}

const bytes route_request = data_part({call_id({1, 2}), number(0x70, "200"), text_item(12, "T12"), display("Hello")}, 0xB6);

} // namespace

TEST(SwitchRequestsServer, RouteRequestIsAnsweredOnItsAssociation)
{
    // The answer is the route selection: C_RT_SEL with the called number.
    script s;
    s.open_exchange().send(g_line(61, ASEID, route_request)).expect_prefix("p 64 40 NULL ");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    const received g = receive(t, 512);
    ASSERT_GT(g.n, 0) << code();
    const auto &r = g.as<rt_req_record>();
    EXPECT_EQ(r.hdr.capability, C_RT_REQ);
    EXPECT_EQ(r.hdr.primitive_type, C_REQUEST);
    EXPECT_EQ(r.hdr.sao_id & 1, 1);
    EXPECT_EQ(g.text(r.number70.digits), "200");
    EXPECT_EQ(g.text(r.item12_text), "T12");
    EXPECT_EQ(g.text(r.display.text), "Hello");
    ASSERT_TRUE(g.inside(r.display_wide));
    EXPECT_EQ(wide(r.display_wide), u"Hello");
    {
        api_guard lock(api_lock());
        ASSERT_NE(t.by_aseid(ASEID), nullptr);
        EXPECT_EQ(t.by_aseid(ASEID)->pending, 29);
    }

    rt_sel_record answer{};
    answer.hdr = {C_RT_SEL, C_REQUEST, r.hdr.sao_id, 0};
    char called[] = "12";
    answer.called = called;
    EXPECT_EQ(ubix_send(t.fd, &answer.hdr, sizeof answer), 28 + 10) << code();
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.lines()[2], "p 64 40 NULL " + std::to_string(r.hdr.sao_id) + " 10 / 2 1 b7 40 5 70 3 80 31 32");
    {
        api_guard lock(api_lock());
        EXPECT_NE(t.by_aseid(ASEID), nullptr);  // the route goes on until its end
    }
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(SwitchRequestsServer, RouteRequestThatDoesNotFitFreesItsAssociationAndSendsNothing)
{
    script s;
    s.open_exchange().send(g_line(61, ASEID, route_request)).expect("h");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    const received small = receive(t, sizeof(rt_req_record) + 4);
    EXPECT_EQ(small.n, -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(t.by_aseid(ASEID), nullptr);
    const received g = receive(t, 512);  // held: delivered without a read
    ASSERT_GT(g.n, 0) << code();
    EXPECT_EQ(g.as<rt_req_record>().hdr.sao_id, small.as<rt_req_record>().hdr.sao_id + 2);
    ASSERT_EQ(remote_heartbeat(&t.oc.d->conn), 0);
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.lines()[2], "h");  // nothing went to the switch before it
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(SwitchRequestsServer, MalformedRequestsAbortTheirAssociation)
{
    const bytes no_called = data_part({call_id({1}), text_item(12, "T")}, 0xB6);
    const bytes no_call_id = data_part({text_item(12, "T"), item(55, 1), item(56, 2)}, 0xB6);
    // The sao_id of a new association is not known ahead: the script checks
    // the prefix, the test the whole line.
    script s;
    s.open_exchange()
        .send(g_line(61, ASEID, no_called))
        .expect_prefix("p 69 40 NULL ")
        .send(g_line(139, 30, no_call_id))
        .expect("h")
        .expect(abort_line(30, 6));
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(6, 30);
    std::vector<int32_t> w;
    ASSERT_EQ(t.rcv(512, &w), 24);
    const int32_t sao = w[2];
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 6), (std::vector<int32_t>{C_ABORT, C_REQUEST, sao, 0, 164, 6}));
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.lines()[2], abort_line(ASEID, sao));
    EXPECT_EQ(t.by_aseid(ASEID), nullptr);

    // capability 81 into a buffer short of its record: C_BADLNG, malformed
    // or not, and nothing sent; a larger buffer then aborts it
    EXPECT_EQ(t.rcv(sizeof(cap81_record) - 4), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_NE(t.by_aseid(30), nullptr);
    ASSERT_EQ(remote_heartbeat(&t.oc.d->conn), 0);
    ASSERT_EQ(t.rcv(512, &w), 24);
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 6), (std::vector<int32_t>{C_ABORT, C_REQUEST, 6, 0, 164, 6}));
    ASSERT_TRUE(t.sent(5));
    EXPECT_EQ(t.by_aseid(30), nullptr);
    EXPECT_TRUE(t.srv.failures().empty());
}
