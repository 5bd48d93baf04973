// Control lines against the test server: information items, node
// selection, the server-state control request, heartbeat period and
// heartbeat, with the waits' handling of "+" and "H" lines; a socket pair
// where the test paces the server's octets itself.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/temp_dir.h"
#include "support/transport_fixture.h"
#include "transport/conn_io.h"
#include "transport/line_protocol.h"

namespace {

using lines_t = std::vector<std::string>;

// Wraps one script as the server's only one, whose lines are then read under index 0.
server_options with_script(const script &s)
{
    server_options o;
    o.scripts = {s};
    return o;
}

// A server-state request of type 6 with the given entries, as the settings
// call builds it.
struct state_request {
    // Holds the header with the entries back to back. remote_ioctl writes its reply into the same
    // bytes, and reply() reads them back.
    std::vector<char> buf;
    ioctl_request req{};

    explicit state_request(std::vector<std::pair<const char *, int32_t>> entries, int32_t type = 6)
    {
        // An empty list still gets room for one entry, while the header's count stays 0.
        const size_t n = entries.empty() ? 1 : entries.size();
        buf.assign(sizeof(server_state_request) + n * sizeof(server_state_req_entry), 0);
        server_state_request head{type, static_cast<uint16_t>(entries.size()), 0};
        std::memcpy(buf.data(), &head, sizeof head);
        for (size_t i = 0; i < entries.size(); ++i) {
            server_state_req_entry e{};
            // Copies at most 14 characters. The longest name used here, signal01234567, is exactly
            // 14.
            std::strncpy(e.node, entries[i].first, 14);
            e.server = entries[i].second;
            std::memcpy(buf.data() + sizeof head + i * sizeof e, &e, sizeof e);
        }
        req = {6, 0, static_cast<int32_t>(buf.size()), buf.data()};
    }

    server_state_reply reply() const
    {
        server_state_reply r;
        // When the call leaves the buffer alone, result overlays the header's type and reads 6, as
        // ErrorNumberFromTheServer checks.
        std::memcpy(&r, buf.data(), sizeof r);
        return r;
    }
};

} // namespace

TEST(NodeSelection, PlusAndHLinesBeforeTheReply)
{
    struct {
        const char *reply;
        int32_t result;
        int err;
    } cases[] = {{"N 0", 0, 0}, {"N -10", -10, 0}, {"N abc", -1, LIB_ENXIO}};
    for (const auto &c : cases) {
        script s;
        // The H and "+" lines before the N reply do not end the wait. "+ V 12" sets
        // server_version, and with a timeout of 20 every case expects scHbtTimer at 40.
        s.open_exchange().expect("n signal01").send("H").send("+ V 12").send("H").send(c.reply);
        test_server srv(with_script(s));
        opened_conn oc("127.0.0.1", srv.port());
        ASSERT_EQ(oc.rc, 0);
        oc.d->set(FD_SC_HEARTBEAT);
        oc.d->hb->timeout = 20;
        set_lib_errno(0);
        EXPECT_EQ(remote_set_node(oc.conn(), "signal01"), c.result) << c.reply;
        EXPECT_EQ(lib_errno(), c.err) << c.reply;
        EXPECT_EQ(oc.d->server_version, 12) << c.reply;
        EXPECT_EQ(oc.d->hb->scHbtTimer.load(), 40) << c.reply;
        oc.close();
        EXPECT_TRUE(srv.failures().empty()) << c.reply;
    }
}

TEST(NodeSelection, UnexpectedLetterFailsTheSelectionAndIsReported)
{
    temp_sysroot root;
    root.make_dir("c/temp");
    // Debug level 2 makes the library log to c/temp/mirvos_log.txt under the temporary root, which
    // is read back below.
    setenv("MIRVOS_DEBUG", "2", 1);
    script s;
    s.open_exchange().expect("n signal02").send("G 7 12 signal02 0 /");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(remote_set_node(oc.conn(), "signal02"), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
    set_lib_errno(LIB_EINVAL);
    EXPECT_EQ(map_errno(), C_OSER);
    // The log names the socket, the error number 22, and ends with the letter N that was expected.
    const std::string log = root.read("c/temp/mirvos_log.txt");
    EXPECT_NE(log.find("socket " + std::to_string(oc.conn()->sock) + " reported an error"), std::string::npos) << log;
    EXPECT_NE(log.find(" error is 22\n"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("dead data: ..\\api\\remote:1784 expected N\n\n")) << log;
}

TEST(NodeSelection, ServerClosingDuringTheWait)
{
    temp_sysroot root;
    script s;
    s.open_exchange().expect("n signal01").send("H").close();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    // errno is primed to 99, so the check shows that a close during the wait resets it to 0.
    set_lib_errno(99);
    EXPECT_EQ(remote_set_node(oc.conn(), "signal01"), -1);
    EXPECT_EQ(lib_errno(), 0);
}

TEST(NodeSelection, ReplyEndingInABlankFailsTheNextWait)
{
    temp_sysroot root;
    script s;
    // The blank after 5 lets the number parse while the newline stays unread.
    s.open_exchange().expect("n signal01").send("N 5 ").expect("n signal02").send("N 6");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(remote_set_node(oc.conn(), "signal01"), 5);
    // The newline left behind reads as an empty first token.
    EXPECT_EQ(remote_set_node(oc.conn(), "signal02"), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
}

// On a non-blocking connection a reply that has begun is bounded as a whole:
// a server that trickles it an octet a second holds the selection no longer
// than the wait slices allow in all, and it fails as a stalled transfer.
TEST(NodeSelection, NonBlockingReplyTrickledWithoutEndIsBounded)
{
    pair_conn p(true);
    p.send("N 1");
    // After "N 1", one more octet arrives each second for 8 seconds, then the newline. The stop
    // token ends the loop early when the jthread is destroyed.
    std::jthread trickle([&p](std::stop_token stop) {
        for (int i = 0; i < 80 && !stop.stop_requested(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (i % 10 == 9)
                send(p.peer, "1", 1, MSG_NOSIGNAL);
        }
        send(p.peer, "\n", 1, MSG_NOSIGNAL);
    });
    const auto t0 = std::chrono::steady_clock::now();
    set_lib_errno(0);
    EXPECT_EQ(remote_set_node(p.conn(), "signal01"), -1);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(lib_errno(), C_BADMSG);
    // The failure must come about MAX_WAIT_SLICES slices of WAIT_SLICE_MS each after the start,
    // give or take one second.
    const double bound = MAX_WAIT_SLICES * WAIT_SLICE_MS / 1000.0;
    EXPECT_GT(took, bound - 1.0);
    EXPECT_LT(took, bound + 1.0);
}

TEST(NodeSelection, OverlongNodeTextIsRefusedUnwritten)
{
    script s;
    s.open_exchange();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    // A 61-character node is refused before anything is sent, so the server sees only the opening
    // lines and the close.
    EXPECT_EQ(remote_set_node(oc.conn(), std::string(61, 'n').c_str()), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);
    oc.close();
    ASSERT_TRUE(srv.wait_lines(0, 3, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10", "c"}));
}

TEST(NodeSelection, DescriptorThatIsNotOpen)
{
    fd_record *d;
    {
        pair_conn p;
        d = p.d;
        fd_record_hold(d);  // keeps the record alive once it is closed
        fd_unlink(d);
        // With the record unlinked, the call fails with LIB_EBADF and writes nothing to the peer.
        EXPECT_EQ(remote_set_node(p.conn(), "signal01"), -1);
        EXPECT_EQ(lib_errno(), LIB_EBADF);
        EXPECT_EQ(p.received(), "");
    }
    fd_record_drop(d);
}

TEST(ControlRequest, LineAndAcceptedReply)
{
    script s;
    // The line carries type 6, the count 2 and each node with its server. The "+" and H lines
    // before the "I" reply are passed over, and afterwards timer equals the timeout, 30, instead
    // of 3.
    s.open_exchange().expect("i 6 2 signal01 3 signal02 1").send("+ x y").send("H").send("I 0 4 7");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    oc.d->hb->timeout = 30;
    oc.d->hb->timer = 3;
    state_request r({{"signal01", 3}, {"signal02", 1}});
    ASSERT_EQ(remote_ioctl(oc.conn(), I_STR, &r.req), 0);
    EXPECT_EQ(r.reply().result, 4);
    EXPECT_EQ(r.reply().reason, 7);
    EXPECT_EQ(oc.d->hb->timer.load(), 30);
    oc.close();
    EXPECT_TRUE(srv.failures().empty());
}

TEST(ControlRequest, ErrorNumberFromTheServer)
{
    script s;
    s.open_exchange().expect("i 6 1 signal01 0").send("I -1 -23");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    state_request r({{"signal01", 0}});
    EXPECT_EQ(remote_ioctl(oc.conn(), I_STR, &r.req), -1);
    // A first field of -1 fails the call, and the second field becomes lib_errno as is, -23, which
    // map_errno turns into C_NOPERM.
    EXPECT_EQ(lib_errno(), -23);
    EXPECT_EQ(map_errno(), C_NOPERM);
    EXPECT_EQ(r.reply().result, 6);  // the request buffer is left alone
}

TEST(ControlRequest, RequestsThatCannotBeSentAreRefused)
{
    script s;
    s.open_exchange();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);

    // More entries than a line holds.
    std::vector<std::pair<const char *, int32_t>> many(19, {"signal01234567", -2147483647 - 1});
    state_request big(many);
    EXPECT_EQ(remote_ioctl(oc.conn(), I_STR, &big.req), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);

    // A count that the request buffer does not hold.
    state_request shortbuf({{"signal01", 1}});
    // The header now claims 40 entries while the buffer has room for one.
    server_state_request head{6, 40, 0};
    std::memcpy(shortbuf.buf.data(), &head, sizeof head);
    EXPECT_EQ(remote_ioctl(oc.conn(), I_STR, &shortbuf.req), -1);
    EXPECT_EQ(lib_errno(), LIB_EINVAL);

    oc.close();
    // Neither refused request reached the server.
    ASSERT_TRUE(srv.wait_lines(0, 3, 5000));
    EXPECT_EQ(srv.lines(0), (lines_t{"o 02", "+ v 10", "c"}));
}

TEST(ControlRequest, LongestLineStillEndsWithItsNewline)
{
    // Entries that bring the line to 510 characters, where only the newline
    // still fits the 512-octet line.
    std::vector<std::pair<const char *, int32_t>> entries(17, {"signal01234567", -2147483647 - 1});
    entries.push_back({"signal01", 12345678});
    entries.push_back({"signal01234567", -2147483647 - 1});
    state_request r(entries);
    std::string expected = "i 6 19";
    for (const auto &e : entries)
        expected += " " + std::string(e.first) + " " + std::to_string(e.second);
    ASSERT_EQ(expected.size(), 510u);
    script s;
    s.open_exchange().expect(expected).send("I 0 4 0");
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(remote_ioctl(oc.conn(), I_STR, &r.req), 0);
    EXPECT_EQ(r.reply().result, 4);
    EXPECT_TRUE(srv.failures().empty());
}

TEST(InfoItems, LinesUpTo256CharactersAreWritten)
{
    const std::string key = "pidname";
    // "+ I " key "=" value "\n": 4 + 7 + 1 + 243 + 1 = 256 characters.
    const std::string fits(243, 'v');
    const std::string too_long(244, 'v');
    script s;
    s.open_exchange();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port());
    ASSERT_EQ(oc.rc, 0);
    EXPECT_EQ(remote_set_info(oc.conn(), "apiver", "10.2.0"), 18);
    EXPECT_EQ(remote_set_info(oc.conn(), key.c_str(), fits.c_str()), 256);
    EXPECT_EQ(remote_set_info(oc.conn(), key.c_str(), too_long.c_str()), -1);
    EXPECT_EQ(remote_set_timeout(oc.conn(), 30), 0);
    EXPECT_EQ(remote_heartbeat(oc.conn()), 0);
    oc.close();
    // Seven lines: the two opening lines, two info items, the timeout, the heartbeat "h" and the
    // close. The refused item is absent.
    ASSERT_TRUE(srv.wait_lines(0, 7, 5000));
    EXPECT_EQ(srv.lines(0),
              (lines_t{"o 02", "+ v 10", "+ I apiver=10.2.0", "+ I pidname=" + fits, "+ T 30", "h", "c"}));
}
