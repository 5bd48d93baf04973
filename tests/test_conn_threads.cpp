// label: threads
// One connection used by several threads: a close wakes a receive blocked
// on another thread, a heartbeat goes out while another thread waits for a
// message, and lines written by two threads never interleave.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "platform/lib_errno.h"
#include "server/test_server.h"
#include "support/tls_server_files.h"
#include "support/transport_fixture.h"
#include "transport/conn_io.h"
#include "transport/connection.h"
#include "transport/line_protocol.h"
#include "transport/message_lines.h"

namespace {

using clock_type = std::chrono::steady_clock;

// Each test runs over a plain and over a TLS connection.
struct ConnThreads : ::testing::TestWithParam<bool> {
    std::unique_ptr<tls_server_files> tls;

    void SetUp() override
    {
        if (GetParam())
            tls = std::make_unique<tls_server_files>();
    }

    server_options with_script(const script &s) const
    {
        server_options o;
        o.scripts = {s};
        if (tls)
            tls->apply(o);
        return o;
    }

    int32_t secure() const { return tls ? 1 : 0; }
};

struct wait_result {
    std::atomic<bool> done{false};
    int32_t rc = -99;
    int err = 0;
    int32_t primitive = -1;
};

// Receives one message on conn in a thread of its own.
std::thread receive_in_thread(remote_conn *conn, wait_result &out)
{
    return std::thread([conn, &out] {
        ctl_part ctl{};
        uint8_t data[CBUF_SIZE];
        strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
        strbuf d{CBUF_SIZE, CBUF_SIZE, reinterpret_cast<char *>(data)};
        out.rc = remote_getmsg(conn, &c, &d, 0);
        out.err = lib_errno();
        out.primitive = ctl.primitive;
        out.done = true;
    });
}

} // namespace

TEST_P(ConnThreads, CloseWakesABlockedReceiveWithBadDescriptor)
{
    script s;
    s.open_exchange().silent();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 2, secure());
    ASSERT_EQ(oc.rc, 0) << oc.err;
    fd_record *d = oc.d;
    fd_pin reader_pin(d);  // the receiving call's hold
    wait_result w;
    std::thread reader = receive_in_thread(&d->conn, w);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(w.done);
    EXPECT_EQ(oc.close(), 0);  // record unlinked; the reader's pin keeps it
    reader.join();
    EXPECT_EQ(w.rc, -1);
    EXPECT_EQ(w.err, LIB_EBADF);
    set_lib_errno(w.err);
    EXPECT_EQ(map_errno(), C_BADFD);
    EXPECT_GE(d->conn.sock, 0);  // the socket number stays reserved while pinned
}

TEST_P(ConnThreads, HeartbeatGoesOutWhileAnotherThreadWaits)
{
    std::atomic<bool> got_heartbeat{false};
    script s;
    s.open_exchange().expect("h").send("G 5 1 signal01 0 /");
    server_options o = with_script(s);
    o.on_line = [&](size_t, const std::string &line) {
        if (line == "h")
            got_heartbeat = true;
    };
    test_server srv(o);
    opened_conn oc("127.0.0.1", srv.port(), 2, secure());
    ASSERT_EQ(oc.rc, 0) << oc.err;
    wait_result w;
    std::thread reader = receive_in_thread(oc.conn(), w);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto t0 = clock_type::now();
    EXPECT_EQ(remote_heartbeat(oc.conn()), 0);
    EXPECT_LT(std::chrono::duration<double>(clock_type::now() - t0).count(), 1.0);
    reader.join();
    EXPECT_TRUE(got_heartbeat);
    EXPECT_EQ(w.rc, 0);
    EXPECT_EQ(w.primitive, 5);
}

TEST_P(ConnThreads, LinesFromTwoThreadsNeverInterleave)
{
    constexpr int per_thread = 200;
    script s;
    s.open_exchange().silent();
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 2, secure());
    ASSERT_EQ(oc.rc, 0) << oc.err;

    auto writer = [&](int32_t primitive, uint8_t octet) {
        ctl_part ctl{primitive, 2, "signal01", 0};
        std::vector<uint8_t> octets(1000, octet);
        strbuf c{28, 28, reinterpret_cast<char *>(&ctl)};
        strbuf d{1000, 1000, reinterpret_cast<char *>(octets.data())};
        for (int i = 0; i < per_thread; ++i)
            ASSERT_EQ(remote_putmsg(oc.conn(), &c, &d, 0), 0);
    };
    std::thread a(writer, 1, 0xaa);
    std::thread b(writer, 2, 0xbb);
    std::thread heartbeats([&] {
        for (int i = 0; i < per_thread; ++i)
            ASSERT_EQ(remote_heartbeat(oc.conn()), 0);
    });
    a.join();
    b.join();
    heartbeats.join();
    ASSERT_TRUE(srv.wait_lines(0, 2 + 3 * per_thread, 10000));

    std::string line_a = "p 1 2 signal01 0 1000 /";
    std::string line_b = "p 2 2 signal01 0 1000 /";
    for (int i = 0; i < 1000; ++i) {
        line_a += " aa";
        line_b += " bb";
    }
    int counts[3] = {0, 0, 0};
    const auto lines = srv.lines(0);
    for (size_t i = 2; i < lines.size(); ++i) {
        if (lines[i] == line_a)
            ++counts[0];
        else if (lines[i] == line_b)
            ++counts[1];
        else if (lines[i] == "h")
            ++counts[2];
        else
            ADD_FAILURE() << "mixed line " << i << ": " << lines[i].substr(0, 40);
    }
    EXPECT_EQ(counts[0], per_thread);
    EXPECT_EQ(counts[1], per_thread);
    EXPECT_EQ(counts[2], per_thread);
}

// The heartbeat thread's lines must never wait on one connection: with the
// server not reading or another line being written, a line that must go at
// once is left out at once; once nothing stands in its way it goes.
TEST_P(ConnThreads, LineThatCannotGoAtOnceIsLeftOut)
{
    script s;
    s.open_exchange().pause(4000).silent();  // reads nothing for 4 seconds
    test_server srv(with_script(s));
    opened_conn oc("127.0.0.1", srv.port(), 2, secure());
    ASSERT_EQ(oc.rc, 0) << oc.err;
    remote_conn *conn = oc.conn();

    // The buffers filled until the socket takes no more: a plain one with
    // long lines sent past the library (the line cut when the socket filled
    // is finished once the server reads again), a TLS one with the
    // library's own lines, each of which goes whole once the socket has room.
    const std::string filler = std::string(16383, 'x') + "\n";
    size_t lines_sent = 0;
    size_t cut = 0;  // octets of a plain line that went before the socket filled
    if (!tls) {
        for (;;) {
            const ssize_t n = send(conn->sock, filler.data(), filler.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n < 0) {
                ASSERT_TRUE(errno == EAGAIN || errno == EWOULDBLOCK);
                break;
            }
            ++lines_sent;
            if (n < static_cast<ssize_t>(filler.size())) {
                cut = static_cast<size_t>(n);
                break;
            }
            ASSERT_LT(lines_sent, 100000u) << "the buffers never filled";
        }
    } else {
        while (remote_write_now(conn, filler.data(), static_cast<int32_t>(filler.size())) > 0)
            ASSERT_LT(++lines_sent, 100000u) << "the buffers never filled";
        ASSERT_EQ(lib_errno(), WSAEWOULDBLOCK);
    }
    const auto t0 = clock_type::now();
    EXPECT_EQ(remote_heartbeat_now(conn), -1);
    EXPECT_EQ(lib_errno(), WSAEWOULDBLOCK);
    EXPECT_LT(std::chrono::duration<double>(clock_type::now() - t0).count(), 1.0);

    // Another writer holding the line: left out at once, nothing written.
    std::atomic<bool> held{false}, release{false};
    std::thread other([&] {
        std::lock_guard<word_lock> line(conn->write_lock);
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(remote_heartbeat_now(conn), -1);
    EXPECT_EQ(lib_errno(), WSAEWOULDBLOCK);
    release = true;
    other.join();

    // Once the server reads again, a line that may wait goes, and so does
    // the heartbeat after it.
    for (size_t at = cut; cut > 0 && at < filler.size();) {
        const ssize_t n = send(conn->sock, filler.data() + at, filler.size() - at, MSG_NOSIGNAL);
        ASSERT_GT(n, 0);
        at += static_cast<size_t>(n);
    }
    EXPECT_EQ(remote_write(conn, "+ x\n", 4), 4);
    int heartbeat = -1;
    for (int tries = 0; tries < 100 && heartbeat != 0; ++tries) {
        heartbeat = remote_heartbeat_now(conn);
        if (heartbeat != 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(heartbeat, 0);
    ASSERT_TRUE(srv.wait_lines(0, 2 + lines_sent + 2, 10000));
    const auto lines = srv.lines(0);
    EXPECT_EQ(lines.back(), "h");
    EXPECT_EQ(lines[lines.size() - 2], "+ x");
}

INSTANTIATE_TEST_SUITE_P(PlainAndTls, ConnThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &i) { return i.param ? "tls" : "plain"; });
