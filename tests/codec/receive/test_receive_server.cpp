// label: threads
// ubix_rcv reading from the test server: the held message, dropped and
// refused messages, aborts from below, a heartbeat request of the switch
// answered with ubix_send, causes under both raw-cause settings, the abort
// toward the switch of a malformed message, and a close while a receive
// waits.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "codec/receive/malformed.h"
#include "core/call_frame.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/data_part_buf.h"
#include "support/held_message.h"
#include "support/plain_port.h"
#include "support/rcv_server.h"
#include "support/transport_fixture.h"
#include "transport/connection.h"
#include "transport/line_protocol.h"

namespace {

using words = std::vector<int32_t>;

// Reads the last error as an int so it compares with the C_ codes.
int code()
{
    return static_cast<int>(ubixGetErrno(nullptr));
}

// Text that ends a "G" line: the data part's octet count, a slash and its octets in hex; the tests
// read cause 15 from it.
const std::string nak_91 = " 9 / 2 1 8d 40 4 8 2 80 91";

} // namespace

TEST(ReceiveServer, HeldMessageIsDeliveredWithoutReading)
{
    script s;
    // the second message comes only once the client has sent a heartbeat,
    // so a receive that read would wait for it
    s.open_exchange().send("G 22 30 NULL" + nak_91).expect("h").send("G 54 30 NULL 3 / 2 1 b3");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(6, 30);
    words w;
    // The 16-octet buffer takes the header only, so the confirmation stays held and the next call
    // delivers it without a read; a read would block, because the server sends the second message
    // only after "h".
    EXPECT_EQ(t.rcv(16, &w), -1);
    EXPECT_EQ(code(), C_BADLNG);
    EXPECT_EQ(w, (words{C_3PCC_CONF, C_NEG_ACK, 6, 0}));
    ASSERT_EQ(t.rcv(20, &w), 20);
    EXPECT_EQ(w, (words{C_3PCC_CONF, C_NEG_ACK, 6, 0, 15}));
    // Sends the heartbeat the script waits for, which releases the primitive 54 message.
    ASSERT_EQ(remote_heartbeat(&t.oc.d->conn), 0);
    ASSERT_EQ(t.rcv(16, &w), 16);
    EXPECT_EQ(w, (words{C_HB_CONF, C_POS_ACK, 6, 0}));
    // Primitive 54 frees the association.
    EXPECT_EQ(t.by_aseid(30), nullptr);
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(ReceiveServer, DroppedAndRefusedMessages)
{
    script s;
    s.open_exchange()
        .send("G 54 31 NULL 3 / 2 1 b3")             // no association: dropped
        .send("G 7 30 NULL 3 / 2 1 b3")              // primitive below 20
        .send("G 54 30 NULL 1011 / 2 1 b3")          // data part longer than 1010
        .send("G 146 30 NULL 3 / 2 1 b3")            // above the table
        .send("G 21 30 NULL 3 / 2 1 b3")             // a primitive without a row
        .send("G 54 30 NULL 3 / 2 1 b3");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(6, 30);
    words w;
    // Results follow the script's order: the message for aseid 31, which has no association, is
    // dropped with a zeroed buffer and 0.
    EXPECT_EQ(t.rcv(32, &w), 0);
    EXPECT_EQ(w, words(8, 0));
    EXPECT_EQ(t.rcv(32), -1);
    EXPECT_EQ(code(), C_BADMSG);
    // A data part longer than 1010 octets is refused with C_BADMSG, the same as a primitive below
    // 20.
    EXPECT_EQ(t.rcv(32), -1);
    EXPECT_EQ(code(), C_BADMSG);
    EXPECT_EQ(t.rcv(32), -1);
    EXPECT_EQ(code(), C_SYSER);
    EXPECT_EQ(t.rcv(32), -1);
    EXPECT_EQ(code(), C_SYSER);
    EXPECT_NE(t.by_aseid(30), nullptr);  // refused messages leave it alone
    // Every refused message is consumed, so the next receive gets the last line.
    ASSERT_EQ(t.rcv(32, &w), 16);        // each refused message is gone
    EXPECT_EQ(w[0], C_HB_CONF);
}

TEST(ReceiveServer, AbortsFromBelowWithEachCause)
{
    struct { int lower; int32_t cause; } map[] = {{5, 18}, {9, 2}, {14, 19}, {15, 16}, {7, 1}};
    script s;
    s.open_exchange();
    // Each abort goes to its own aseid, 40 plus the lower cause, and the cluster for it gets
    // sao_id 100 plus that cause, so each result matches its cause.
    for (auto m : map)
        s.send("G 0 " + std::to_string(40 + m.lower) + " " + std::to_string(m.lower) + " 0");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    for (auto m : map)
        t.add_cluster(100 + m.lower, 40 + m.lower);
    for (auto m : map) {
        words w;
        ASSERT_EQ(t.rcv(24, &w), 24) << m.lower;
        EXPECT_EQ(w, (words{C_ABORT, C_REQUEST, 100 + m.lower, 0, 164, m.cause}));
        EXPECT_EQ(t.by_aseid(40 + m.lower), nullptr);
    }
}

TEST(ReceiveServer, SwitchHeartbeatRequestIsAnswered)
{
    script s;
    // The client's answer must begin with this prefix; the sao_id follows it.
    s.open_exchange().send("G 55 77 signal03 3 / 2 1 b4").expect_prefix("p 54 77 NULL ");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    words w;
    ASSERT_EQ(t.rcv(16, &w), 16);
    EXPECT_EQ(w[0], C_HB_REQ);
    EXPECT_EQ(w[1], C_REQUEST);
    const int32_t sao = w[2];
    EXPECT_EQ(sao & 1, 1);
    ASSERT_NE(t.by_aseid(77), nullptr);

    cap_record conf{C_HB_CONF, C_POS_ACK, sao, 0};
    // Answering with the sao_id the request carried sends primitive 54 toward the switch and frees
    // the association.
    EXPECT_GE(ubix_send(t.fd, &conf, sizeof conf), 0) << code();
    ASSERT_TRUE(t.sent(3));
    // The answer line carries the sao_id, -1 and an empty data part.
    EXPECT_EQ(t.lines()[2], "p 54 77 NULL " + std::to_string(sao) + " -1 /");
    EXPECT_EQ(t.by_aseid(77), nullptr);
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(ReceiveServer, NegativeAcknowledgementCausesUnderBothRawCauseSettings)
{
    // ITU-T value 0x11 and a network-specific value 0x11
    script s;
    s.open_exchange();
    // Each pass sends the same three messages, so the first three receives use library causes and
    // the last three the raw form.
    for (int i = 0; i < 2; ++i)
        s.send("G 42 30 NULL" + nak_91).send("G 42 30 NULL 9 / 2 1 8d 40 4 8 2 e0 91").send(
            "G 42 30 NULL 3 / 2 1 8d");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    t.add_cluster(6, 30);
    const int32_t library[] = {15, 52, 1};
    // The raw form keeps the standard and the value; the message without a cause gives 1 under
    // both settings.
    const int32_t raw[] = {0x11, (3 << 16) | 0x11, 1};
    words w;
    for (int32_t want : library) {
        ASSERT_EQ(t.rcv(20, &w), 20);
        EXPECT_EQ(w[0], C_3PSD_CONF);
        EXPECT_EQ(w[4], want);
    }
    int32_t on = 1;
    ASSERT_EQ(ubix_set_env(t.fd, ENV_RAW_CAUSE, &on), 0);
    for (int32_t want : raw) {
        ASSERT_EQ(t.rcv(20, &w), 20);
        EXPECT_EQ(w[4], want);
    }
}

TEST(ReceiveServer, MalformedMessageAbortsTheAssociationTowardTheSwitch)
{
    script s;
    s.open_exchange().expect("p 69 30 NULL 6 9 / 2 1 be 40 4 8 2 80 e4");
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    cluster *c = t.add_cluster(6, 30);
    cluster copy;
    {
        api_guard lock(api_lock());
        // The cluster is copied while the API lock is held, and rcv_malformed then works on that
        // copy.
        copy = *c;
    }
    ASSERT_TRUE(call_prologue());
    std::vector<int32_t> b(8, 0);
    b[2] = 6;
    auto *buf = reinterpret_cast<uint8_t *>(b.data());
    // The end pointer bounds the buffer to 20 octets, too few for the 24-octet abort record:
    // C_BADLNG, nothing is sent and the association is kept.
    EXPECT_EQ(unwound([&] { rcv_malformed(&copy, buf, buf + 20); }), C_BADLNG);
    ASSERT_TRUE(t.sent(2));
    EXPECT_EQ(t.lines().size(), 2u);  // nothing sent
    EXPECT_NE(t.by_aseid(30), nullptr);
    int n = 0;
    // With 24 octets the abort record is written with cause 6, the abort line goes to the switch
    // and the association is freed.
    EXPECT_EQ(unwound([&] { n = rcv_malformed(&copy, buf, buf + 24); }), 0);
    EXPECT_EQ(n, 24);
    EXPECT_EQ(words(b.begin(), b.begin() + 6), (words{C_ABORT, C_REQUEST, 6, 0, 164, 6}));
    ASSERT_TRUE(t.sent(3));
    EXPECT_EQ(t.by_aseid(30), nullptr);
    EXPECT_TRUE(t.srv.failures().empty());
}

TEST(ReceiveServer, CloseWhileAReceiveWaits)
{
    script s;
    s.open_exchange();
    rcv_server t(s);
    ASSERT_EQ(t.oc.rc, 0);
    int result = 0;
    int got = 0;
    std::thread reader([&] {
        result = t.rcv(64);
        got = code();
    });
    // Gives the reader time to block in the receive before the close.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    t.oc.close();
    reader.join();
    EXPECT_EQ(result, -1);
    EXPECT_EQ(got, C_BADFD);
}

TEST(ReceiveServer, HeartbeatTestThroughTheExportedCalls)
{
    unsetenv("SEND_ID");
    script s;
    s.skip_heartbeats = true;
    s.respond(heartbeat_rules());
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0) << code();
    cap_record req{C_HB_REQ, C_REQUEST, 0, 0};
    // A heartbeat request through the public calls with sao_id 0; the server's rules answer it,
    // and the confirmation comes back with the same sao_id 0.
    ASSERT_GE(ubix_send(fd, &req, sizeof req), 0) << code();
    words w(4, -1);
    ASSERT_EQ(ubix_rcv(fd, w.data(), 16), 16) << code();
    EXPECT_EQ(w, (words{C_HB_CONF, C_POS_ACK, 0, 0}));
    EXPECT_EQ(ubix_close(fd), 0);
    EXPECT_TRUE(srv.failures().empty());
}
