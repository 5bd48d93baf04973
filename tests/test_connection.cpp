// Opening and closing server connections against the test server: the open
// reply codes, the version exchange and its fallback, address families,
// connect time-out and close timing.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/call_frame.h"
#include "core/conn_stats.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/transport_fixture.h"
#include "transport/conn_io.h"
#include "transport/connection.h"

namespace {

using lines_t = std::vector<std::string>;
using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point t)
{
    return std::chrono::duration<double>(clock_type::now() - t).count();
}

// Builds server options carrying the given scripts, for IPv4 unless another address family is
// asked for; the tests read the lines of the i-th connection with srv.lines(i), matching the i-th
// script.
server_options with_scripts(std::vector<script> scripts, addr_family family = addr_family::ipv4)
{
    server_options o;
    o.family = family;
    o.scripts = std::move(scripts);
    return o;
}

// Counts the statistics slots whose socket is not -1, skipping any slot that cannot be read; the
// tests use it to check that a successful open claims exactly one slot and that a failed open or a
// close leaves none.
int claimed_slots()
{
    int n = 0;
    for (int i = 0; i < CONN_SLOTS; ++i) {
        conn_slot s;
        if (conn_slot_read(i, &s) && s.sock != -1)
            ++n;
    }
    return n;
}

} // namespace

// Each row pairs an open reply with its result. Accepted replies give rc 0 and their hb_ok flag.
// Rejected ones give rc -1, the recorded library errno, and the caller code that map_errno derives
// from it. For example, "O -21" records -21, which maps to C_LINKDOWN, and "O 2" records 2, which
// maps to C_NOENT. The remaining replies, including an unknown tag, all record 1002 and map to
// C_OSER.
TEST(Open, ReplyCodes)
{
    // hb_ok is compared only when rc is 0; err and code are compared only when rc is -1.
    struct {
        const char *reply;
        int32_t rc;
        uint8_t hb_ok;
        int err;  // library errno of a failed open
        int code; // what the caller's code becomes
    } cases[] = {
        {"O 00", 0, 1, 0, 0},
        {"O 01", 0, 0, 0, 0},
        {"O -21", -1, 0, -21, C_LINKDOWN},
        {"O 2", -1, 0, 2, C_NOENT},
        {"O 7", -1, 0, 1002, C_OSER},
        {"O 4", -1, 0, 1002, C_OSER},   // never taken for an interrupted call
        {"O 9", -1, 0, 1002, C_OSER},   // nor for a bad descriptor
        {"X 00", -1, 0, 1002, C_OSER},
    };
    for (const auto &c : cases) {
        // The server expects the open line and answers with the reply under test, then expects a
        // version request and answers version 10; a refused open must stop after its first line.
        script s;
        s.expect("o 02").send(c.reply).expect("+ v 10").send("+ V 10");
        test_server srv(with_scripts({s}));
        opened_conn oc("127.0.0.1", srv.port());
        EXPECT_EQ(oc.rc, c.rc) << c.reply;
        if (c.rc == 0) {
            EXPECT_EQ(oc.hb_ok, c.hb_ok) << c.reply;
            EXPECT_EQ(oc.version, 10) << c.reply;
            EXPECT_EQ(claimed_slots(), 1);
            EXPECT_EQ(oc.close(), 0);
            // A successful open leaves three lines on the server: the open, the version request,
            // and the "c" sent by close.
            ASSERT_TRUE(srv.wait_lines(0, 3, 5000)) << c.reply;
            EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10", "c"})) << c.reply;
        } else {
            EXPECT_EQ(oc.err, c.err) << c.reply;
            // map_errno reads the library errno, so the recorded err is put back there before
            // mapping.
            set_lib_errno(oc.err);
            EXPECT_EQ(map_errno(), c.code) << c.reply;
            EXPECT_EQ(claimed_slots(), 0) << c.reply;  // a failed open keeps nothing
            EXPECT_TRUE(srv.wait_finished(0, 5000)) << c.reply;
            EXPECT_EQ(srv.lines(0), (lines_t{"o 02"})) << c.reply;
        }
        // Checked after both branches, so the close in the success branch must also release its
        // slot.
        EXPECT_EQ(claimed_slots(), 0);
    }
}

// Opened with 6 as the third argument, the connection records o_ndelay as 1. nonblocking_on stays
// 0 until a message call switches it, and the server's script is the plain open exchange.
TEST(Open, NonBlockingModeSendsTheSameOpenLine)
{
    script s;
    s.open_exchange();
    test_server srv(with_scripts({s}));
    opened_conn oc("127.0.0.1", srv.port(), 6);
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(oc.conn()->o_ndelay, 1);
    EXPECT_EQ(oc.conn()->nonblocking_on.load(), 0);  // switched by the first message operation
    oc.close();
    // An empty failure list shows that every line the script expected arrived as written, so this
    // mode sends the same open line.
    EXPECT_TRUE(srv.failures().empty());
}

// Each row gives a version reply, the version kept, and whether the open falls back to a second
// connection. "+ V 9" keeps 9 but still reconnects, so the kept hb_ok is that of the second
// connection's "O 01", which is 0. "+ X 10", "+ V 0" and the over-long line keep -1 and fall back,
// while "+ V 100" and "+ V 1234" are kept on the first connection.
TEST(Open, VersionReplies)
{
    // A line far longer than any version reply is no version reply.
    const std::string overlong = "+ V 10" + std::string(100, ' ');
    struct {
        const char *reply;
        int32_t version;
        bool fallback;
    } cases[] = {
        {"+ V 10", 10, false},  {"+ V 12", 12, false},     {"+ V 9", 9, true},
        {"+ V C1", 9, true},    {"+ X 10", -1, true},      {"+ V 0", -1, true},
        {"+ V 100", 100, false}, {"+ V 1234", 1234, false}, {overlong.c_str(), -1, true},
    };
    for (const auto &c : cases) {
        script first;
        // The first connection answers the open with "O 00" and the second with "O 01", so hb_ok
        // tells which connection was kept.
        first.expect("o 02").send("O 00").expect("+ v 10").send(c.reply);
        script second;
        second.expect("o 02").send("O 01");
        test_server srv(with_scripts({first, second}));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0) << c.reply;
        EXPECT_EQ(oc.version, c.version) << c.reply;
        EXPECT_EQ(oc.hb_ok, c.fallback ? 0 : 1) << c.reply;  // that of the answer kept
        EXPECT_EQ(claimed_slots(), 1) << c.reply;              // only the connection in use
        EXPECT_EQ(oc.conn()->rx_len - oc.conn()->rx_pos, 0u) << c.reply;  // the reply read whole
        EXPECT_EQ(oc.close(), 0);
        if (c.fallback) {
            // After a fallback, the second connection sees only its open and its close: two lines.
            ASSERT_TRUE(srv.wait_lines(1, 2, 5000)) << c.reply;
            EXPECT_EQ(srv.connections(), 2u) << c.reply;
            EXPECT_EQ(srv.lines(1), (lines_t{"o 02", "c"})) << c.reply;  // no second "+ v"
        } else {
            // Without a fallback, the one connection carries the open, the version request and the
            // close.
            ASSERT_TRUE(srv.wait_lines(0, 3, 5000)) << c.reply;
            EXPECT_EQ(srv.connections(), 1u) << c.reply;
        }
        EXPECT_TRUE(srv.failures().empty()) << c.reply;
    }
}

// However the version reply is split on its way, it is the same reply: read
// whole on the one connection, nothing of it left for the next reader.
TEST(Open, VersionReplyInPiecesIsTheSameReply)
{
    // Each split delivers the same "+ V 10\n": cut inside the tag, inside the number, before the
    // newline, and into four pieces.
    const std::vector<std::vector<std::string>> splits = {
        {"+ V", " 10\n"}, {"+ V 1", "0\n"}, {"+", " V 10\n"}, {"+ V 10", "\n"}, {"+ V ", "1", "0", "\n"}};
    for (const auto &pieces : splits) {
        script first;
        first.expect("o 02").send("O 00").expect("+ v 10").send_pieces(pieces, 100);
        script second;
        second.expect("o 02").send("O 01");
        test_server srv(with_scripts({first, second}));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0) << pieces[0];
        EXPECT_EQ(oc.version, 10) << pieces[0];
        EXPECT_EQ(oc.hb_ok, 1) << pieces[0];
        // A single connection shows that no piece was taken for a bad reply that would trigger the
        // fallback.
        EXPECT_EQ(srv.connections(), 1u) << pieces[0];  // no second connection
        EXPECT_EQ(oc.conn()->rx_len - oc.conn()->rx_pos, 0u) << pieces[0];
        // The deadline used while reading the version reply is back at 0 once the reply is read.
        EXPECT_EQ(oc.conn()->deadline_ms, 0) << pieces[0];
    }
}

// The version reply is bounded as a whole by its three seconds, whether
// nothing of it comes or it stalls after its first piece: the open then goes
// on without the exchange, on a second connection.
TEST(Open, NoVersionReplyWithinThreeSecondsFallsBack)
{
    // silent never answers the version request; stalled sends its first piece, then waits 4800
    // before the rest, which is past VERSION_LIMIT_MS, so both scripts must hit the bound.
    script silent;
    silent.expect("o 02").send("O 00").expect("+ v 10").silent();
    script stalled;
    stalled.expect("o 02").send("O 00").expect("+ v 10").send_pieces({"+ V", " 10\n"}, 4800);
    for (const script *first : {&silent, &stalled}) {
        // begun is streamed with each check so a failure shows which of the two scripts ran.
        const bool begun = first == &stalled;
        script second;
        // The second connection answers "O 00", which is why hb_ok is 1 while version stays -1.
        second.expect("o 02").send("O 00");
        test_server srv(with_scripts({*first, second}));
        const auto t0 = clock_type::now();
        opened_conn oc("127.0.0.1", srv.port());
        const double took = seconds_since(t0);
        ASSERT_EQ(oc.rc, 0) << begun;
        EXPECT_EQ(oc.version, -1) << begun;
        EXPECT_EQ(oc.hb_ok, 1) << begun;
        // The open should take about VERSION_LIMIT_MS: no more than half a second under it and
        // under a second over it, so with three seconds that is between 2.5 and 4 seconds.
        EXPECT_GT(took, VERSION_LIMIT_MS / 1000.0 - 0.5) << begun;
        EXPECT_LT(took, VERSION_LIMIT_MS / 1000.0 + 1.0) << begun;
        oc.close();
        ASSERT_TRUE(srv.wait_lines(1, 2, 5000)) << begun;
        // The first connection carries only the open and the version request; it is dropped
        // without a close line.
        EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10"})) << begun;
        EXPECT_EQ(srv.lines(1), (lines_t{"o 02", "c"})) << begun;
    }
}

// Over IPv6 loopback, the statistics slot found through the socket records an AF_INET6 remote
// address and the server's port.
TEST(Open, Ipv6Loopback)
{
    script s;
    s.open_exchange();
    test_server srv(with_scripts({s}, addr_family::ipv6));
    opened_conn oc("::1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(oc.version, 10);
    conn_slot slot;
    ASSERT_TRUE(conn_slot_read(find_conn_slot(oc.conn()->sock), &slot));
    EXPECT_EQ(slot.remote_addr.ss_family, AF_INET6);
    EXPECT_EQ(slot.remote_port, srv.port());
    oc.close();
    EXPECT_TRUE(srv.failures().empty());
}

// An empty host name fails with LIB_ENOENT.
TEST(Open, UnresolvableHostAndRefusedConnect)
{
    opened_conn unresolved("", 9999);
    EXPECT_EQ(unresolved.rc, -1);
    EXPECT_EQ(unresolved.err, LIB_ENOENT);

    // A server that takes a port and is then destroyed leaves that port with no listener, so the
    // later connect is refused.
    uint16_t unused_port;
    {
        test_server srv(with_scripts({}));
        unused_port = srv.port();
    }
    opened_conn refused("127.0.0.1", unused_port);
    EXPECT_EQ(refused.rc, -1);
    EXPECT_EQ(refused.err, WSAECONNREFUSED);
    set_lib_errno(refused.err);
    // A refused connect maps to C_OSER, like the other socket errors in the reply table.
    EXPECT_EQ(map_errno(), C_OSER);
}

// The server never accepts, so the open gives up with WSAETIMEDOUT after about ten seconds,
// checked loosely as between 9 and 20 seconds.
TEST(Open, ConnectNotAcceptedWithinTenSecondsFails)
{
    server_options o;
    o.never_accept = true;
    test_server srv(o);
    const auto t0 = clock_type::now();
    opened_conn oc("127.0.0.1", srv.port());
    const double took = seconds_since(t0);
    EXPECT_EQ(oc.rc, -1);
    EXPECT_EQ(oc.err, WSAETIMEDOUT);
    set_lib_errno(oc.err);
    EXPECT_EQ(map_errno(), C_OSER);
    EXPECT_GT(took, 9.0);
    EXPECT_LT(took, 20.0);
}

// The server reads the open line and never replies; the wait for the open reply is bounded like
// the connect and fails with WSAETIMEDOUT within 9 to 20 seconds.
TEST(Open, OpenReplyThatNeverComesIsBounded)
{
    script s;
    s.expect("o 02").silent();
    test_server srv(with_scripts({s}));
    const auto t0 = clock_type::now();
    opened_conn oc("127.0.0.1", srv.port());
    const double took = seconds_since(t0);
    EXPECT_EQ(oc.rc, -1);
    EXPECT_EQ(oc.err, WSAETIMEDOUT);
    EXPECT_GT(took, 9.0);
    EXPECT_LT(took, 20.0);
}

// The server drops the connection after the open line without sending any reply.
TEST(Open, ServerClosingBeforeTheReplyFails)
{
    script s;
    s.expect("o 02").close();
    test_server srv(with_scripts({s}));
    opened_conn oc("127.0.0.1", srv.port());
    EXPECT_EQ(oc.rc, -1);
    EXPECT_EQ(oc.err, 0);  // the server closed: C_OSER for the caller
}

// The server answers the "c" line by closing, so close returns once it sees that, between 30 and
// 200 milliseconds.
TEST(Close, AnsweringServerReturnsQuickly)
{
    script s;
    s.open_exchange().expect("c").close();
    test_server srv(with_scripts({s}));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    const auto t0 = clock_type::now();
    EXPECT_EQ(oc.close(), 0);
    const double took = seconds_since(t0);
    EXPECT_GT(took, 0.03);
    EXPECT_LT(took, 0.2);
}

// With no answer to "c", close waits out its own limit, between 0.2 and 1 second, and still
// returns 0.
TEST(Close, SilentServerWaitsAboutAQuarterSecond)
{
    script s;
    s.open_exchange().silent();
    test_server srv(with_scripts({s}));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    const auto t0 = clock_type::now();
    EXPECT_EQ(oc.close(), 0);
    const double took = seconds_since(t0);
    EXPECT_GT(took, 0.2);
    EXPECT_LT(took, 1.0);
    // Even when unanswered, the "c" line is sent as the third line after the open and the version
    // request.
    ASSERT_TRUE(srv.wait_lines(0, 3, 5000));
    EXPECT_EQ(srv.lines(0).back(), "c");
}

// Uses the raw calls on a record of its own so the record can still be used after remote_close.
TEST(Close, ReadsAndWritesAfterTheCloseFailWithBadDescriptor)
{
    script s;
    s.open_exchange().expect("c").close();
    test_server srv(with_scripts({s}));
    auto *d = new_conn_record();
    uint8_t hb = 0;
    int32_t version = 0;
    ASSERT_EQ(remote_open(&d->conn, "127.0.0.1", 2, srv.port(), 0, 0, &hb, &version), 0);
    const int sock = d->conn.sock;
    EXPECT_EQ(remote_close(&d->conn), 0);
    // Close releases the socket's statistics slot, so the socket is no longer found.
    EXPECT_EQ(find_conn_slot(sock), -1);
    char c;
    // After close, read and write both fail with LIB_EBADF instead of touching the old socket.
    EXPECT_EQ(remote_read(&d->conn, &c, 1, 0), -1);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    EXPECT_EQ(remote_write(&d->conn, "h\n", 2), -1);
    EXPECT_EQ(lib_errno(), LIB_EBADF);
    EXPECT_EQ(remote_close(&d->conn), -1);  // a second close writes nothing
    d->release(d);
}
