// ubix_send through a real server: the "p" lines a switch would receive
// for heartbeats, confirmations, aborts and negative acknowledgements.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/registry.h"
#include "support/plain_port.h"
#include "support/report_rcv.h"
#include "support/temp_dir.h"
#include "ubix.h"

namespace {

// Each test gets a fresh temporary sysroot, a server scripted with heartbeat_rules, and a
// plain-port descriptor whose node id is set. `seen` indexes the list that srv->lines(0) returns
// and is shared by next_p and rest_p, so each server line is inspected once.
struct ServerSend : ::testing::Test {
    temp_sysroot root;
    std::unique_ptr<test_server> srv;
    int fd = -1;
    size_t seen = 0;  // server lines already looked at

    void SetUp() override
    {
        script s;
        s.respond(heartbeat_rules());
        srv = std::make_unique<test_server>(plain_port_options({s}));
        fd = open_plain(*srv);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs; it leaves the
        // close alone because fd stays negative.
        ASSERT_GE(fd, 0) << ubixGetErrno(nullptr);
        // This node id is the fourth field of every heartbeat request line that open_assoc checks.
        char node[] = "signal05";
        ASSERT_EQ(ubix_set_env(fd, ENV_NODE_ID, node), 0);
    }
    void TearDown() override
    {
        if (fd >= 0) {
            EXPECT_EQ(ubix_close(fd), 0);
        }
        // Any failure the scripted server recorded fails the test here, after every expectation in
        // the body.
        EXPECT_TRUE(srv->failures().empty());
    }

    int code() { return static_cast<int>(ubixGetErrno(nullptr)); }

    // The last header field is always 0. ubix_send returns -1 on refusal, with the reason in
    // code(), and otherwise a count that the tests compare exactly.
    int send(int32_t cap, int32_t type, int32_t sao)
    {
        cap_record r{cap, type, sao, 0};
        return ubix_send(fd, &r, sizeof r);
    }
    int send_nak(int32_t cap, int32_t sao, int32_t cause)
    {
        // The address of the embedded header is passed with the size of the whole record, so the
        // cause that follows the header is part of what ubix_send reads.
        nak_record r{{cap, C_NEG_ACK, sao, 0}, cause};
        return ubix_send(fd, &r.hdr, sizeof r);
    }

    // The next "p" line the server received, or "" when none came.
    std::string next_p()
    {
        for (;;) {
            // This waits for at least seen + 1 lines, using 3000 as the wait argument, and gives
            // "" when the wait fails. Lines that are not "p" lines still advance seen, so if every
            // new line was of another kind, the loop waits for one more.
            if (!srv->wait_lines(0, seen + 1, 3000))
                return "";
            const std::vector<std::string> lines = srv->lines(0);
            while (seen < lines.size()) {
                const std::string &l = lines[seen++];
                if (l.rfind("p ", 0) == 0)
                    return l;
            }
        }
    }
    // Every "p" line received since the last look.
    std::vector<std::string> rest_p()
    {
        std::vector<std::string> out;
        // This takes a snapshot without waiting, so only lines that have already arrived count.
        // The tests call it last to show that no extra "p" line went out.
        const std::vector<std::string> lines = srv->lines(0);
        for (; seen < lines.size(); ++seen)
            if (lines[seen].rfind("p ", 0) == 0)
                out.push_back(lines[seen]);
        return out;
    }

    // Sets what the association of sao waits for, as the receive side would.
    void mark_pending(int32_t sao, int32_t pending)
    {
        // ASSERT failures inside a void helper return only from the helper, not from the test. The
        // pending field of the cluster for sao is overwritten directly.
        fd_pin d = find_fd_pinned(fd);
        ASSERT_TRUE(d);
        cluster *c = find_appcl(d.get(), sao);
        ASSERT_NE(c, nullptr);
        c->pending = pending;
    }

    // Opens an association with a heartbeat request and returns its aseid
    // as the line carried it.
    std::string open_assoc(int32_t sao)
    {
        EXPECT_EQ(send(C_HB_REQ, C_REQUEST, sao), 31);
        const std::string l = next_p();
        // The third whitespace-separated token is the aseid; the full line is then compared with
        // that aseid substituted.
        std::istringstream in(l);
        std::string p, prim, aseid;
        in >> p >> prim >> aseid;
        EXPECT_EQ(l, "p 55 " + aseid + " signal05 " + std::to_string(sao) + " 3 / 2 1 b3");
        EXPECT_FALSE(aseid.empty());
        if (!aseid.empty()) {
            EXPECT_EQ(std::stoi(aseid) % 2, 0) << l;  // the application's ids are even
        }
        return aseid;
    }
};

} // namespace

TEST_F(ServerSend, HeartbeatRequestAndConfirmations)
{
    const std::string a = open_assoc(0);
    // A second request on the same sao is refused with C_BADCLUSTID while the first one is
    // unanswered.
    EXPECT_EQ(send(C_HB_REQ, C_REQUEST, 0), -1);  // before its answer came
    EXPECT_EQ(code(), C_BADCLUSTID);

    // A positive confirmation returns 44 and releases the association, so repeating it is refused.
    EXPECT_EQ(send(C_HB_CONF, C_POS_ACK, 0), 44);
    EXPECT_EQ(next_p(), "p 54 " + a + " NULL 0 -1 /");
    EXPECT_EQ(send(C_HB_CONF, C_POS_ACK, 0), -1);  // released
    EXPECT_EQ(code(), C_BADCLUSTID);

    const std::string b = open_assoc(0);
    EXPECT_NE(b, a);
    // Cause 25 is coded 0x80 with value 16, so the element is 08 02 80 90 (16 | 0x80 = 0x90). The
    // data part has 9 octets, 02 01 b3 40 04 plus that element, which is the 9 in the line.
    EXPECT_EQ(send_nak(C_HB_CONF, 0, 25), 48);
    EXPECT_EQ(next_p(), "p 56 " + b + " NULL 0 9 / 2 1 b3 40 4 8 2 80 90");
    EXPECT_EQ(send_nak(C_HB_CONF, 0, 25), -1);
    EXPECT_EQ(code(), C_BADCLUSTID);
    EXPECT_EQ(rest_p(), std::vector<std::string>{});
}

TEST_F(ServerSend, AbortsAndServerStateConfirmations)
{
    const std::string a = open_assoc(2);
    // Origin 160 is refused with C_BADVALUE and 161 is accepted. Cause 28 is coded 0xE0 with value
    // 22, which gives 08 02 e0 96.
    abort_record ab{{C_ABORT, C_REQUEST, 2, 0}, 160, 28};
    EXPECT_EQ(ubix_send(fd, &ab.hdr, sizeof ab), -1);
    EXPECT_EQ(code(), C_BADVALUE);
    ab.abort_origin = 161;
    EXPECT_EQ(ubix_send(fd, &ab.hdr, sizeof ab), 52);
    EXPECT_EQ(next_p(), "p 69 " + a + " NULL 2 9 / 2 1 be 40 4 8 2 e0 96");

    const std::string b = open_assoc(4);
    EXPECT_EQ(send(C_SV_CONF, C_POS_ACK, 4), 28);
    EXPECT_EQ(next_p(), "p 66 " + b + " NULL 4 -1 /");
    const std::string c = open_assoc(6);
    // Cause 6 is coded 0x80 with value 100, and 100 | 0x80 = 0xE4.
    EXPECT_EQ(send_nak(C_SV_CONF, 6, 6), 37);
    EXPECT_EQ(next_p(), "p 68 " + c + " NULL 6 9 / 2 1 8d 40 4 8 2 80 e4");
    for (int32_t sao : {2, 4, 6}) {
        EXPECT_EQ(send(C_3PCC, C_REQUEST, sao), -1) << sao;  // every one released
        EXPECT_EQ(code(), C_BADCLUSTID);
    }
    EXPECT_EQ(rest_p(), std::vector<std::string>{});
}

TEST_F(ServerSend, RouteSelectionRefusal)
{
    const std::string a = open_assoc(8);
    // Before pending is set, the negative acknowledgement is refused. Afterwards cause 68 (0xE0,
    // value 29) gives e0 9d.
    EXPECT_EQ(send_nak(C_RT_SEL, 8, 68), -1);
    EXPECT_EQ(code(), C_BADCLUSTID);
    // the receive side marks an association that a route request opened;
    // mark this one the same way
    mark_pending(8, 29);
    EXPECT_EQ(send_nak(C_RT_SEL, 8, 68), 48);
    EXPECT_EQ(next_p(), "p 62 " + a + " NULL 8 9 / 2 1 b0 40 4 8 2 e0 9d");
    EXPECT_EQ(send_nak(C_RT_SEL, 8, 68), -1);
    EXPECT_EQ(code(), C_BADCLUSTID);
    EXPECT_EQ(rest_p(), std::vector<std::string>{});
}

TEST_F(ServerSend, RouteSelectionRequest)
{
    const std::string a = open_assoc(10);
    char called[] = "12";
    rt_sel_record sel{};
    sel.hdr = {C_RT_SEL, C_REQUEST, 10, 0};
    sel.called = called;
    sel.party.value = 5;
    EXPECT_EQ(ubix_send(fd, &sel.hdr, sizeof sel), -1);  // no route request waits on it
    EXPECT_EQ(code(), C_BADCLUSTID);
    mark_pending(10, 29);
    // With the association marked, a size one octet short of the record is refused with C_BADLNG.
    EXPECT_EQ(ubix_send(fd, &sel.hdr, sizeof sel - 1), -1);
    EXPECT_EQ(code(), C_BADLNG);
    // The 14 octets are 02 01 b7 40 09, then 70 03 80 31 32 (the called digits "12" as a number
    // element), then 96, then 44 01 85 (the party value 5).
    EXPECT_EQ(ubix_send(fd, &sel.hdr, sizeof sel), 28 + 14);
    EXPECT_EQ(next_p(), "p 64 " + a + " NULL 10 14 / 2 1 b7 40 9 70 3 80 31 32 96 44 1 85");
    sel.text = called;
    sel.text_selector = 2;  // refused: nothing goes out and the association stays
    EXPECT_EQ(ubix_send(fd, &sel.hdr, sizeof sel), -1);
    EXPECT_EQ(code(), C_BADPMATCH);
    // The refusal above left the association open, so the negative acknowledgement is still
    // accepted.
    EXPECT_EQ(send_nak(C_RT_SEL, 10, 68), 48);
    EXPECT_EQ(next_p(), "p 62 " + a + " NULL 10 9 / 2 1 b0 40 4 8 2 e0 9d");
    EXPECT_EQ(rest_p(), std::vector<std::string>{});
}

// A request for event reports opens an association; the report the switch
// then sends on it is received and decoded.
TEST(ServerEventRequest, ReportArrivesOnTheAssociationTheRequestOpened)
{
    const bytes report34 = data_part({event_type(34), element(0x48, {0x01})});
    script s;
    s.open_exchange();
    // The rule answers the "p 51" request line by reading its aseid and replying with a primitive
    // 53 line on that same aseid, which carries report34.
    s.respond({rule{"p 51 ", [&](const std::string &line) {
                        std::istringstream in(line);
                        std::string p, prim;
                        int aseid = -1;
                        in >> p >> prim >> aseid;
                        return std::vector<std::string>{g_line(53, aseid, report34)};
                    }}});
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    char text[] = "7001";
    en_req_record req{{C_EN_REQ, C_REQUEST, 14, 0}, 2, text};
    // The request's data part is 13 octets. The text "7001" travels as 37 30 30 b1, with bit 7 set
    // on its last octet.
    EXPECT_EQ(ubix_send(t.fd, &req.hdr, sizeof req), 28 + 13);
    const received r = receive(t, sizeof(en_type34_record));
    ASSERT_EQ(r.n, static_cast<int>(sizeof(en_type34_record))) << ubixGetErrno(nullptr);
    const auto &e = r.as<en_type34_record>();
    EXPECT_EQ(e.hdr.capability, C_EN_REP);
    EXPECT_EQ(e.hdr.sao_id, 14);
    EXPECT_EQ(e.event_kind, 47);
    EXPECT_EQ(e.octet48, 1);
    const std::vector<std::string> lines = t.lines();
    ASSERT_FALSE(lines.empty());
    const std::string &p = lines.back();
    EXPECT_EQ(p.rfind("p 51 ", 0), 0u) << p;
    EXPECT_NE(p.find(" 14 13 / 2 1 8a 40 8 96 49 5 8c 37 30 30 b1"), std::string::npos) << p;
    EXPECT_TRUE(t.srv.failures().empty());
}
