// Replies a hostile or broken server may send to the open, node selection
// and server-state control request: each makes the call fail or return
// what the line says, never overrun a buffer or hold the caller for ever.
// The test plays the server on a socket pair, through the real transport.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/lib_errno.h"
#include "support/server_feed.h"
#include "support/transport_fixture.h"
#include "transport/connection.h"
#include "transport/line_protocol.h"

namespace {

using clock_type = std::chrono::steady_clock;

// A server that answers the open line with `head` and then sends `fill`
// without end: in blocks as fast as the client reads, or one octet every
// pause. It stops when the client has gone.
struct endless_server {
    int client = -1;
    int server = -1;
    std::atomic<bool> stop{false};
    std::thread writer;

    endless_server(const std::string &head, char fill, std::chrono::milliseconds pause)
    {
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
            throw std::runtime_error("socketpair");
        client = sv[0];
        server = sv[1];
        fcntl(client, F_SETFL, fcntl(client, F_GETFL) | O_NONBLOCK);
        writer = std::thread([this, head, fill, pause] {
            const std::string block(pause.count() > 0 ? 1 : 4096, fill);
            if (send(server, head.data(), head.size(), MSG_NOSIGNAL) < 0)
                return;
            while (!stop.load()) {
                if (send(server, block.data(), block.size(), MSG_NOSIGNAL) < 0 && errno != EINTR)
                    return;
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~endless_server()
    {
        stop = true;
        shutdown(server, SHUT_RDWR);  // wakes a send blocked on a full socket
        writer.join();
        close(server);
    }
    endless_server(const endless_server &) = delete;
    endless_server &operator=(const endless_server &) = delete;
};

// Builds a server-state request with two entries in a buffer of exactly its
// length.
std::vector<char> state_request()
{
    std::vector<char> buf(sizeof(server_state_request) + 2 * sizeof(server_state_req_entry));
    const server_state_request head{6, 2, 0};
    std::memcpy(buf.data(), &head, sizeof head);
    for (int i = 0; i < 2; ++i) {
        server_state_req_entry e{};
        std::strcpy(e.node, i == 0 ? "signal01" : "signal02");
        e.server = i + 1;
        std::memcpy(buf.data() + sizeof head + i * sizeof e, &e, sizeof e);
    }
    return buf;
}

// The open reply as a whole is bounded: a reply that never ends (a token
// streamed without end, or one octet at a time, each within the limit of one
// wait) fails the open with WSAETIMEDOUT after the open's ten seconds, with
// its socket closed.
void expect_open_timed_out(const std::string &head, char fill, std::chrono::milliseconds pause)
{
    endless_server srv(head, fill, pause);
    auto conn = std::make_unique<remote_conn>();
    uint8_t hb_ok = 0xff;
    const auto t0 = clock_type::now();
    EXPECT_EQ(remote_open_exchange(conn.get(), srv.client, nullptr, 2, &hb_ok), -1);
    const double took = std::chrono::duration<double>(clock_type::now() - t0).count();
    EXPECT_EQ(lib_errno(), WSAETIMEDOUT);
    EXPECT_EQ(conn->sock, -1);
    EXPECT_GT(took, 9.0);
    EXPECT_LT(took, 30.0);
}

} // namespace

TEST(HostileOpenReply, EndlessTokenFailsTheOpenInTime)
{
    expect_open_timed_out("O ", 'A', std::chrono::milliseconds(0));
}

TEST(HostileOpenReply, TrickledReplyFailsTheOpenInTime)
{
    expect_open_timed_out("O 0", '0', std::chrono::milliseconds(200));
}

// A reply that completes within the limit still opens, and leaves no
// deadline on the connection: a later read may wait as long as it needs.
TEST(HostileOpenReply, OpenInTimeLeavesNoDeadline)
{
    const std::string reply = "O 00\n";
    server_feed feed(reply.data(), reply.size());
    auto conn = std::make_unique<remote_conn>();
    uint8_t hb_ok = 0xff;
    ASSERT_EQ(remote_open_exchange(conn.get(), feed.take_client(), nullptr, 2, &hb_ok), 0);
    EXPECT_EQ(hb_ok, 1);
    EXPECT_EQ(conn->deadline_ms, 0);
    remote_release(conn.get());
}

// Over-long and cut-short replies to the control exchanges: the call fails
// with the reader's error and writes nothing outside its own buffers.
TEST(HostileControlReplies, FailCleanly)
{
    const std::string long_token(300, '7');
    struct {
        const char *what;
        std::string reply;  // then the server ends the connection
        bool node;          // node selection, else the control request
        int err;            // library errno of the failure
    } cases[] = {
        {"N token past the selection's 128 octets", "N " + std::string(200, '5') + "\n", true, C_BADMSG},
        {"+ token past the reader's 256 octets", "+ V" + long_token + " 12\nN 0\n", true, C_BADMSG},
        {"first token past 256 octets", long_token + "\nN 0\n", true, C_BADMSG},
        {"I token past 256 octets", "I " + long_token + "\n", false, C_BADMSG},
        {"I answer word past 256 octets", "I 0 " + long_token + " 6\n", false, C_BADMSG},
        {"I -1 without its error number", "I -1", false, 0},
        {"I 0 with one answer word", "I 0 4", false, 0},
        {"N without a number", "N x\n", true, LIB_ENXIO},
        {"N -1, a result that reads as failure", "N -1\n", true, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        pair_conn p;
        p.send(c.reply);
        shutdown(p.peer, SHUT_WR);
        std::vector<char> req = state_request();
        const std::vector<char> before = req;
        ioctl_request io{6, 0, static_cast<int32_t>(req.size()), req.data()};
        set_lib_errno(12345);
        const int32_t r = c.node ? remote_set_node(p.conn(), "signal01") : remote_ioctl(p.conn(), I_STR, &io);
        EXPECT_EQ(r, -1);
        EXPECT_EQ(lib_errno(), c.err);
        EXPECT_EQ(req, before);
    }
}
