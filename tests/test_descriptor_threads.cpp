// label: threads
// Descriptors used from several threads at once: a close while another
// thread waits in a receive, two closes of one descriptor, readers of one
// descriptor taking turns, and many threads opening and closing. Run under the sanitizers, these show that no thread
// touches a freed record or a socket that is no longer its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "support/descriptor_io.h"
#include "support/open_script.h"
#include "support/plain_port.h"
#include "ubix.h"

using namespace std::chrono;

TEST(CloseDuringReceive, ApplicationCloseWakesTheWaitingReceive)
{
    test_server srv(plain_port_options({opened_script()}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    auto receive = std::async(std::launch::async, [fd] { return wait_message(fd); });
    std::this_thread::sleep_for(milliseconds(300));
    const auto t0 = steady_clock::now();
    EXPECT_EQ(ubix_close(fd), 0);
    ASSERT_EQ(receive.wait_for(seconds(3)), std::future_status::ready);
    EXPECT_EQ(receive.get(), C_BADFD);
    EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 2.0);
    EXPECT_EQ(srv.lines(0).back(), "c");
}

TEST(CloseDuringReceive, SilenceCloseWakesTheWaitingReceive)
{
    script s = opened_script();
    s.expect("+ T 5");
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    int32_t five = 5;
    ASSERT_EQ(ubix_set_env(fd, ENV_HB_TIMER, &five), 0);
    // nothing arrives: the heartbeat thread closes the descriptor after 10
    // seconds, under the waiting receive
    EXPECT_EQ(wait_message(fd), C_BADFD);
    EXPECT_EQ(ubix_close(fd), -1);
    EXPECT_EQ(last_code(), C_BADFD);
}

// One ubix_rcv on fd: its result, and the record's capability and sao_id,
// or the code of its failure as the capability.
struct received {
    int n;
    int32_t capability;
    int32_t sao_id;
};
received receive_one(int fd)
{
    alignas(8) int32_t w[64] = {};
    const int n = ubix_rcv(fd, w, sizeof w);
    if (n < 0)
        return {n, last_code(), 0};
    return {n, w[0], w[2]};
}

// A switch's heartbeat request, opening an association of its own.
const char *const SWITCH_REQUEST = "G 55 7 signal01 3 / 2 1 b3";

// A node selection while another thread waits for a message on the same
// descriptor would have its "N" reply taken by that receive: it is refused
// at once, before its line goes out, and works once the receive is over.
TEST(ReadTurns, NodeSelectionDuringAWaitingReceiveIsRefused)
{
    script s = opened_script();
    // a message of no association: received and passed over
    s.pause(800).send("G 54 1 signal01 3 / 2 1 b3").expect("n signal01").send("N 0");
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    auto receive = std::async(std::launch::async, [fd] { return receive_one(fd); });
    std::this_thread::sleep_for(milliseconds(300));
    const auto t0 = steady_clock::now();
    EXPECT_EQ(ubix_set_env(fd, ENV_NODE_ID, const_cast<char *>("signal01")), -1);
    EXPECT_EQ(last_code(), C_BADFLOW);
    EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 0.3);
    EXPECT_EQ(receive.get().n, 0);
    EXPECT_EQ(ubix_set_env(fd, ENV_NODE_ID, const_cast<char *>("signal01")), 0);
    EXPECT_EQ(ubix_close(fd), 0);
    const auto lines = srv.lines(0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "n signal01"), 1);
    EXPECT_TRUE(srv.failures().empty()) << srv.failures().front();
}

// Two receives on one blocking descriptor take turns: each gets a whole
// message of its own.
TEST(ReadTurns, TwoWaitingReceivesEachGetAMessage)
{
    script s = opened_script();
    s.pause(500).send(SWITCH_REQUEST).send("G 55 9 signal01 3 / 2 1 b3");
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    auto a = std::async(std::launch::async, [fd] { return receive_one(fd); });
    auto b = std::async(std::launch::async, [fd] { return receive_one(fd); });
    const received ra = a.get(), rb = b.get();
    EXPECT_EQ(ra.capability, C_HB_REQ);
    EXPECT_EQ(rb.capability, C_HB_REQ);
    EXPECT_NE(ra.sao_id, rb.sao_id);
    EXPECT_EQ(ubix_close(fd), 0);
}

// A close wakes the receive that reads and the one waiting for its turn.
TEST(ReadTurns, CloseEndsEveryWaitingReceive)
{
    test_server srv(plain_port_options({opened_script()}));
    const int fd = open_plain(srv);
    ASSERT_GE(fd, 0);
    auto a = std::async(std::launch::async, [fd] { return receive_one(fd); });
    auto b = std::async(std::launch::async, [fd] { return receive_one(fd); });
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_EQ(ubix_close(fd), 0);
    ASSERT_EQ(a.wait_for(seconds(3)), std::future_status::ready);
    ASSERT_EQ(b.wait_for(seconds(3)), std::future_status::ready);
    EXPECT_EQ(a.get().capability, C_BADFD);
    EXPECT_EQ(b.get().capability, C_BADFD);
}

// On a non-blocking descriptor a receive never waits for its turn: while a
// node selection waits for its reply, the receive fails at once with
// C_BADFLOW, and the selection still gets its reply.
TEST(ReadTurns, NonBlockingReceiveDuringANodeSelectionIsRefused)
{
    script s = opened_script();
    s.expect("n signal01").pause(800).send("N 0");
    test_server srv(plain_port_options({s}));
    const int fd = open_plain(srv, 2048);
    ASSERT_GE(fd, 0);
    auto select = std::async(std::launch::async,
                             [fd] { return ubix_set_env(fd, ENV_NODE_ID, const_cast<char *>("signal01")); });
    ASSERT_TRUE(srv.wait_lines(0, 4, 3000));  // the selection's line is out
    const auto t0 = steady_clock::now();
    EXPECT_EQ(receive_one(fd).capability, C_BADFLOW);
    EXPECT_LT(duration<double>(steady_clock::now() - t0).count(), 0.3);
    EXPECT_EQ(select.get(), 0);
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(ConcurrentClose, ExactlyOneOfTwoClosesProceeds)
{
    server_options o = plain_port_options({opened_script()});
    o.repeat_last = true;
    test_server srv(o);
    for (int round = 0; round < 10; ++round) {
        const int fd = open_plain(srv);
        ASSERT_GE(fd, 0);
        std::atomic<bool> go{false};
        auto closer = [&] {
            while (!go.load()) {
            }
            const int r = ubix_close(fd);
            return r == 0 ? 0 : last_code();
        };
        auto a = std::async(std::launch::async, closer);
        auto b = std::async(std::launch::async, closer);
        go = true;
        const int ra = a.get(), rb = b.get();
        EXPECT_EQ((ra == 0) + (rb == 0), 1) << ra << " " << rb;
        EXPECT_EQ(ra + rb, C_BADFD);
    }
}

TEST(ConcurrentOpen, ManyThreadsOpenUseAndClose)
{
    server_options o = plain_port_options({opened_script()});
    o.repeat_last = true;
    test_server srv(o);
    constexpr int THREADS = 12, ROUNDS = 6;
    std::atomic<int> opened{0}, closed{0}, wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                const int fd = open_plain(srv);
                if (fd < 0) {
                    wrong.fetch_add(1);
                    continue;
                }
                opened.fetch_add(1);
                int32_t v[3] = {};
                if (ubix_get_env(fd, ENV_APPL_VER, v) != 0 || v[0] != 10)
                    wrong.fetch_add(1);
                int32_t period = 5 + i;
                if (ubix_set_env(fd, ENV_HB_TIMER, &period) != 0)
                    wrong.fetch_add(1);
                // a descriptor number of another thread may be closed at
                // any moment; using it either works or fails cleanly
                int32_t other = 0;
                if (ubix_get_env(fd + 1, ENV_HB_TIMER, &other) != 0 && last_code() != C_BADFD)
                    wrong.fetch_add(1);
                if (ubix_close(fd) == 0)
                    closed.fetch_add(1);
            }
        });
    }
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(opened.load(), THREADS * ROUNDS);
    EXPECT_EQ(closed.load(), THREADS * ROUNDS);
    EXPECT_TRUE(srv.failures().empty()) << srv.failures().front();
}
