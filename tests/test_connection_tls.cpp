// TLS connections against the test server: the open and version exchanges
// over TLS, a TLS connection kept without a version, refused certificates,
// a failed TLS set-up, and non-blocking reads.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "core/conn_stats.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/tls_install.h"
#include "support/tls_server_files.h"
#include "support/transport_fixture.h"
#include "transport/line_protocol.h"
#include "transport/message_lines.h"

namespace {

using lines_t = std::vector<std::string>;

// Holds the TLS files; tls_server applies them to the server options, so a test can swap the
// server certificate before it builds its server.
struct TlsConnection : ::testing::Test {
    tls_server_files files;

    server_options tls_server(std::vector<script> scripts)
    {
        server_options o;
        files.apply(o);
        o.scripts = std::move(scripts);
        return o;
    }
};

} // namespace

// Over TLS, the open and version exchange behave as in plain mode, and the statistics slot holds
// the same ssl object. The "n signal01" line is answered with "H" and then "N 3", and
// remote_set_node returns that 3.
TEST_F(TlsConnection, OpenControlLinesAndClose)
{
    script s;
    s.open_exchange().expect("n signal01").send("H").send("N 3").expect("c");
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 2, 1);
    ASSERT_EQ(oc.rc, 0) << oc.err;
    EXPECT_NE(oc.conn()->ssl, nullptr);
    EXPECT_EQ(oc.version, 10);
    EXPECT_EQ(oc.hb_ok, 1);
    conn_slot slot;
    ASSERT_TRUE(conn_slot_read(find_conn_slot(oc.conn()->sock), &slot));
    EXPECT_EQ(slot.ssl, oc.conn()->ssl);
    EXPECT_EQ(remote_set_node(oc.conn(), "signal01"), 3);
    EXPECT_EQ(oc.close(), 0);
    ASSERT_TRUE(srv.wait_lines(0, 4, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10", "n signal01", "c"}));
    EXPECT_TRUE(srv.failures().empty());
}

// The version request is never answered, yet over TLS the open keeps its single connection with
// version -1 instead of reconnecting.
TEST_F(TlsConnection, NoVersionReplyKeepsTheConnection)
{
    script s;
    // pause(300) holds back the N reply after the node line.
    s.expect("o 02").send("O 00").expect("+ v 10").expect("n signal01").pause(300).send("N 0");
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 2, 1);
    ASSERT_EQ(oc.rc, 0) << oc.err;
    EXPECT_EQ(oc.version, -1);
    EXPECT_EQ(srv.connections(), 1u);
    // Still blocking: the selection waits for its late reply.
    EXPECT_EQ(remote_set_node(oc.conn(), "signal01"), 0);
    EXPECT_TRUE(srv.failures().empty());
}

// A version reply split on its way is read whole: nothing of it is left in
// front of the first message.
TEST_F(TlsConnection, VersionReplyInPiecesThenAMessage)
{
    script s;
    // A message follows the split version reply; any part of the reply left in the buffer would be
    // read before it.
    s.expect("o 02").send("O 00").expect("+ v 10").send_pieces({"+ V", " 10\n"}, 100).send("G 5 1 signal01 0 /");
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 2, 1);
    ASSERT_EQ(oc.rc, 0) << oc.err;
    EXPECT_EQ(oc.version, 10);
    ctl_part ctl{};
    uint8_t data[CBUF_SIZE];
    // The control part is 28 bytes written into ctl; the data part gets CBUF_SIZE bytes.
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf d{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(data)};
    set_lib_errno(0);
    EXPECT_EQ(remote_getmsg(oc.conn(), &c, &d, 0), 0) << lib_errno();
    // The message's 5 and 1 land in primitive and aseid, and its 0 leaves the data part empty.
    EXPECT_EQ(ctl.primitive, 5);
    EXPECT_EQ(ctl.aseid, 1);
    EXPECT_EQ(d.len, 0);
}

// A "+ V 9" reply after "O 01" over TLS keeps the connection, with version 9, hb_ok 0 and no
// second connection.
TEST_F(TlsConnection, OlderServerVersionKeepsTheConnection)
{
    script s;
    s.open_exchange("01", "9");
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 2, 1);
    ASSERT_EQ(oc.rc, 0) << oc.err;
    EXPECT_EQ(oc.version, 9);
    EXPECT_EQ(oc.hb_ok, 0);
    oc.close();
    EXPECT_EQ(srv.connections(), 1u);
}

// A self-signed server certificate fails the handshake with C_SSL_CONNECT_FAILED, and no
// statistics slot stays claimed.
TEST_F(TlsConnection, UntrustedCertificateIsRefused)
{
    ASSERT_TRUE(files.use_server_cert(make_self_signed({"localhost", {"localhost"}})));
    script s;
    s.open_exchange();
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 2, 1);
    EXPECT_EQ(oc.rc, -1);
    EXPECT_EQ(oc.err, C_SSL_CONNECT_FAILED);
    int claimed = 0;
    for (int i = 0; i < CONN_SLOTS; ++i) {
        conn_slot slot;
        claimed += conn_slot_read(i, &slot) && slot.sock != -1;
    }
    EXPECT_EQ(claimed, 0);
}

// The certificate comes from the fixture's CA but names another host; with the host check asked
// for by the fifth argument, the open fails with C_SSL_FQDN_MISMATCH.
TEST_F(TlsConnection, HostCheckWithANameTheCertificateLacks)
{
    ASSERT_TRUE(files.use_server_cert(make_cert(files.ca, {"elsewhere.example", {"elsewhere.example"}})));
    script s;
    s.open_exchange();
    test_server srv(tls_server({s}));
    opened_conn checked("127.0.0.1", srv.port(), 2, 1, 1);
    EXPECT_EQ(checked.rc, -1);
    EXPECT_EQ(checked.err, C_SSL_FQDN_MISMATCH);
}

// In the non-blocking mode over TLS, a read before the message comes fails with WSAEWOULDBLOCK.
// Polling every 50 ms, up to 100 times (five seconds), must then find the message sent after a
// pause of 500.
TEST_F(TlsConnection, NonBlockingReadWithNothingWaitingThenAMessage)
{
    script s;
    s.open_exchange().pause(500).send("G 5 1 signal01 2 / 2 ff");
    test_server srv(tls_server({s}));
    opened_conn oc("127.0.0.1", srv.port(), 6, 1);
    ASSERT_EQ(oc.rc, 0) << oc.err;
    ctl_part ctl{};
    uint8_t data[CBUF_SIZE];
    strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
    strbuf d{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(data)};
    EXPECT_EQ(remote_getmsg(oc.conn(), &c, &d, 0), -1);
    EXPECT_EQ(lib_errno(), WSAEWOULDBLOCK);
    int32_t rc = -1;
    for (int i = 0; i < 100 && rc != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        rc = remote_getmsg(oc.conn(), &c, &d, 0);
        if (rc != 0) {
            // Each empty poll must fail with WSAEWOULDBLOCK only, never with another error.
            ASSERT_EQ(lib_errno(), WSAEWOULDBLOCK);
        }
    }
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(ctl.primitive, 5);
    EXPECT_EQ(d.len, 2);
    // The message's "2 ff" gives two data bytes, the second of which is 0xFF.
    EXPECT_EQ(data[1], 0xFF);
}

TEST(TlsSetUp, FailedSetUpFailsEveryTlsOpen)
{
    tls_install inst;  // no CA file
    // Two rounds show that a failed TLS set-up fails every TLS open, not just the first.
    for (int i = 0; i < 2; ++i) {
        opened_conn oc("127.0.0.1", 1, 2, 1);
        EXPECT_EQ(oc.rc, -1);
        EXPECT_EQ(oc.err, C_SSL_INIT_FAILED);
    }
}
