// label: threads
// Heartbeat supervision seen from the server, with the period set to 5
// seconds: "h" lines, silence closes, and descriptors left alone. Times are
// checked with loose bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/registry.h"
#include "platform/api_lock.h"
#include "support/descriptor_io.h"
#include "support/open_script.h"
#include "support/plain_port.h"
#include "ubix.h"

using namespace std::chrono;

namespace {

// Every line the server received, with the time it arrived.
struct line_clock {
    struct entry {
        size_t conn;
        std::string line;
        steady_clock::time_point at;
    };
    std::mutex mu;
    std::vector<entry> seen;

    void attach(server_options &o)
    {
        o.on_line = [this](size_t conn, const std::string &line) {
            std::lock_guard<std::mutex> lock(mu);
            seen.push_back({conn, line, steady_clock::now()});
        };
    }
    // Arrival times of `line` on connection conn.
    std::vector<steady_clock::time_point> times(const std::string &line, size_t conn)
    {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<steady_clock::time_point> t;
        for (auto &e : seen)
            if (e.line == line && e.conn == conn)
                t.push_back(e.at);
        return t;
    }
    bool wait_for(const std::string &line, size_t conn, size_t n, seconds limit)
    {
        const auto end = steady_clock::now() + limit;
        while (steady_clock::now() < end) {
            if (times(line, conn).size() >= n)
                return true;
            std::this_thread::sleep_for(milliseconds(50));
        }
        return false;
    }
};

double secs(steady_clock::duration d) { return duration<double>(d).count(); }

// A server of version 9: the plain descriptor is opened again without the
// version exchange and has client heartbeats but no silence supervision.
// `then` follows the period line "+ T 5" on the second connection.
std::vector<script> version9_scripts(const script &then = script())
{
    script first, second;
    first.open_exchange("00", "9");
    second.expect("o 02").send("O 00").expect(APIVER_LINE).expect("+ T 5");
    second.steps.insert(second.steps.end(), then.steps.begin(), then.steps.end());
    return {first, second};
}

int set_period(int fd, int32_t seconds_)
{
    return ubix_set_env(fd, ENV_HB_TIMER, &seconds_);
}

// A descriptor on a plain server running `scripts`, with its period set to
// 5 seconds; the server's lines are timed.
struct timed_session {
    line_clock clock;
    test_server srv;
    int fd;
    steady_clock::time_point set_at;

    // k: which of the process's own loopback addresses the server takes.
    explicit timed_session(std::vector<script> scripts, int k = 0)
        : srv(with_clock(std::move(scripts), k)), fd(open_plain(srv))
    {
        EXPECT_GE(fd, 0) << last_code();
        EXPECT_EQ(set_period(fd, 5), 0);
        set_at = steady_clock::now();
    }
    server_options with_clock(std::vector<script> scripts, int k)
    {
        unsetenv("SEND_ID");
        server_options o = plain_port_options(std::move(scripts), k);
        clock.attach(o);
        return o;
    }
};

} // namespace

TEST(Heartbeat, EveryPeriodWhileSilentAndNoSupervisionBelowVersion10)
{
    timed_session s(version9_scripts());
    auto &clock = s.clock;
    const int fd = s.fd;
    const auto set_at = s.set_at;

    ASSERT_TRUE(clock.wait_for("h", 1, 3, seconds(20)));
    const auto h = clock.times("h", 1);
    EXPECT_GT(secs(h[0] - set_at), 3.5);
    EXPECT_LT(secs(h[0] - set_at), 6.5);
    for (size_t i = 1; i < h.size(); ++i) {
        EXPECT_GT(secs(h[i] - h[i - 1]), 4.0);
        EXPECT_LT(secs(h[i] - h[i - 1]), 6.0);
    }
    // 15 seconds without a line read: still open on a version-9 server
    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(fd, ENV_HB_TIMER, &period), 0);
    EXPECT_EQ(period, 5);
    EXPECT_TRUE(clock.times("c", 1).empty());
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(Heartbeat, NoneWhileMessageLinesFlow)
{
    timed_session s(version9_scripts());
    auto &clock = s.clock;
    const int fd = s.fd;
    for (int i = 0; i < 6; ++i) {  // a message every 2 seconds for 12 seconds
        std::this_thread::sleep_for(seconds(2));
        ASSERT_EQ(put_message_line(fd), 0);
    }
    EXPECT_TRUE(clock.wait_for("p 55 2 signal01 0 3 / 2 1 5", 1, 6, seconds(2)));
    EXPECT_TRUE(clock.times("h", 1).empty());
    // once the messages stop, the heartbeat follows within the period
    const auto last = steady_clock::now();
    ASSERT_TRUE(clock.wait_for("h", 1, 1, seconds(8)));
    EXPECT_GT(secs(clock.times("h", 1)[0] - last), 3.5);
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(Heartbeat, SilentVersion10ServerIsClosedAfterTwoPeriods)
{
    script sc;
    sc.open_exchange().expect(APIVER_LINE).expect("+ T 5");
    timed_session s({sc});
    auto &clock = s.clock;
    const int fd = s.fd;
    const auto set_at = s.set_at;

    ASSERT_TRUE(clock.wait_for("c", 0, 1, seconds(15)));
    const double closed_after = secs(clock.times("c", 0)[0] - set_at);
    EXPECT_GT(closed_after, 8.5);
    EXPECT_LT(closed_after, 12.5);
    // one heartbeat at 5 seconds; none in the tick that closes
    EXPECT_EQ(clock.times("h", 0).size(), 1u);
    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(fd, ENV_HB_TIMER, &period), -1);
    EXPECT_EQ(last_code(), C_BADFD);
    EXPECT_EQ(ubix_close(fd), -1);
    EXPECT_EQ(last_code(), C_BADFD);
}

TEST(Heartbeat, ServerLinesDuringAWaitingReceiveKeepItOpen)
{
    script sc;
    sc.open_exchange().expect(APIVER_LINE).expect("+ T 5");
    for (int i = 0; i < 5; ++i)  // an "H" every 3 seconds for 15 seconds
        sc.pause(3000).send("H");
    sc.send("G 54 2 signal01 3 / 2 1 b3");
    timed_session s({sc});
    auto &clock = s.clock;
    const int fd = s.fd;

    EXPECT_EQ(wait_message(fd), 0);  // waits about 15 seconds
    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(fd, ENV_HB_TIMER, &period), 0);
    EXPECT_TRUE(clock.times("c", 0).empty());
    // the heartbeats went out while the receive waited (the server reads
    // them once its script has sent the "G" line)
    EXPECT_TRUE(clock.wait_for("h", 0, 2, seconds(3)));
    EXPECT_EQ(ubix_close(fd), 0);
}

TEST(Heartbeat, Code01DescriptorIsLeftAlone)
{
    script quiet, beating;
    quiet.open_exchange("01", "10");
    beating.open_exchange().expect(APIVER_LINE).expect("+ T 5");
    timed_session s({beating, quiet});  // the first starts the heartbeat thread
    auto &clock = s.clock;
    const int a = s.fd;
    const int b = open_plain(s.srv);
    ASSERT_GE(b, 0);

    ASSERT_TRUE(clock.wait_for("h", 0, 1, seconds(8)));
    std::this_thread::sleep_for(seconds(4));  // 11 seconds in all
    EXPECT_TRUE(clock.times("h", 1).empty());
    EXPECT_TRUE(clock.times("c", 1).empty());
    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(b, ENV_HB_TIMER, &period), 0);
    EXPECT_EQ(ubix_close(b), 0);
    ubix_close(a);  // may have been closed for silence already
}

TEST(Heartbeat, EveryDescriptorDueInATickGetsItsHeartbeatInThatTick)
{
    constexpr size_t n = 130;  // more than twice the old limit of 60 a tick
    script sc = opened_script();
    sc.skip_heartbeats = true;
    sc.expect_timeout_ms = 60000;
    sc.expect("c").close();
    line_clock clock;
    server_options o = plain_port_options({sc});
    o.repeat_last = true;
    clock.attach(o);
    test_server srv(o);
    std::vector<int> fds;
    for (size_t i = 0; i < n; ++i) {
        fds.push_back(open_plain(srv));
        ASSERT_GE(fds.back(), 0) << last_code();
    }
    {
        // Under the walk's lock, so that the next tick finds every one due.
        api_guard lock(api_lock());
        for (int fd : fds)
            find_fd_rec(fd)->hb->timer.store(1);
    }
    for (size_t c = 0; c < n; ++c)
        ASSERT_TRUE(clock.wait_for("h", c, 1, seconds(5))) << "connection " << c;
    steady_clock::time_point first = steady_clock::time_point::max(), last = steady_clock::time_point::min();
    for (size_t c = 0; c < n; ++c) {
        const auto t = clock.times("h", c);
        ASSERT_EQ(t.size(), 1u) << "connection " << c;
        first = std::min(first, t[0]);
        last = std::max(last, t[0]);
    }
    EXPECT_LT(secs(last - first), 0.5) << "all written in one tick";
    std::vector<std::thread> closers;
    for (size_t k = 0; k < 10; ++k)
        closers.emplace_back([&fds, k] {
            for (size_t i = k; i < fds.size(); i += 10)
                EXPECT_EQ(ubix_close(fds[i]), 0);
        });
    for (auto &t : closers)
        t.join();
}

TEST(Heartbeat, SilenceClosesOnASlowServerDoNotHoldOtherHeartbeats)
{
    // 30 descriptors on a server that never answers after the open and
    // answers their close lines only after 2 seconds: each close waits for
    // it as long as a close does. Meanwhile a descriptor on another server
    // keeps its 5-second heartbeats.
    constexpr int silent_n = 30;
    timed_session keeper(version9_scripts());
    script slow = opened_script();
    slow.skip_heartbeats = true;
    slow.expect_timeout_ms = 60000;
    slow.expect("+ T 5").expect("c").pause(2000).close();
    line_clock silent_clock;
    server_options o = plain_port_options({slow}, 1);
    o.repeat_last = true;
    silent_clock.attach(o);
    test_server silent_srv(o);
    std::vector<int> silent;
    for (int i = 0; i < silent_n; ++i) {
        silent.push_back(open_plain(silent_srv));
        ASSERT_GE(silent.back(), 0) << last_code();
        ASSERT_EQ(set_period(silent.back(), 5), 0);
    }
    const auto silent_set = steady_clock::now();

    for (size_t c = 0; c < silent_n; ++c)
        ASSERT_TRUE(silent_clock.wait_for("c", c, 1, seconds(15))) << "connection " << c;
    const auto closed_by = steady_clock::now();
    EXPECT_LT(secs(closed_by - silent_set), 12.5);
    int32_t period = 0;
    for (int fd : silent) {
        EXPECT_EQ(ubix_get_env(fd, ENV_HB_TIMER, &period), -1);
        EXPECT_EQ(last_code(), C_BADFD);
    }

    // Heartbeats before, during and after the closes, one period apart.
    ASSERT_TRUE(keeper.clock.wait_for("h", 1, 4, seconds(15)));
    const auto h = keeper.clock.times("h", 1);
    EXPECT_GT(secs(h[0] - keeper.set_at), 3.5);
    EXPECT_LT(secs(h[0] - keeper.set_at), 6.5);
    for (size_t i = 1; i < h.size(); ++i) {
        EXPECT_GT(secs(h[i] - h[i - 1]), 4.0) << i;
        EXPECT_LT(secs(h[i] - h[i - 1]), 6.0) << i;
    }
    EXPECT_EQ(ubix_close(keeper.fd), 0);
}

TEST(Heartbeat, AConnectionThatCannotTakeALineHoldsUpNoOtherHeartbeat)
{
    // Descriptor `stuck` cannot take a line for 11 seconds: another writer
    // holds it, as a thread does whose message waits on a server that
    // stopped reading. Its heartbeat falls due 5 seconds in. Descriptor
    // `keeper` on another server keeps its 5-second heartbeats all the
    // while, and `stuck` gets its own once the line is free again.
    timed_session keeper(version9_scripts());
    timed_session stuck(version9_scripts(), 1);
    fd_record *d = find_fd_rec(stuck.fd);
    ASSERT_NE(d, nullptr);
    std::unique_lock<word_lock> line(d->conn.write_lock);

    ASSERT_TRUE(keeper.clock.wait_for("h", 1, 2, seconds(14)));
    const auto h = keeper.clock.times("h", 1);
    EXPECT_GT(secs(h[0] - keeper.set_at), 3.5);
    EXPECT_LT(secs(h[0] - keeper.set_at), 6.5);
    EXPECT_GT(secs(h[1] - h[0]), 4.0);
    EXPECT_LT(secs(h[1] - h[0]), 6.0);
    EXPECT_TRUE(stuck.clock.times("h", 1).empty());

    const auto freed = steady_clock::now();
    line.unlock();
    ASSERT_TRUE(stuck.clock.wait_for("h", 1, 1, seconds(5)));
    EXPECT_LT(secs(stuck.clock.times("h", 1)[0] - freed), 2.5);  // at the next tick, not a period later
    EXPECT_EQ(ubix_close(keeper.fd), 0);
    EXPECT_EQ(ubix_close(stuck.fd), 0);
}

TEST(Heartbeat, SilenceCloseOfAConnectionThatCannotTakeALineHoldsUpNoOtherClose)
{
    // Two descriptors closed for silence in the same tick: `stuck`, whose
    // line another writer holds, goes first; `quiet`, whose server reads
    // but never answers, gets its close line at once all the same.
    test_server stuck_srv(plain_port_options({opened_script()}, 1));
    line_clock quiet_clock;
    server_options qo = plain_port_options({opened_script()}, 2);
    quiet_clock.attach(qo);
    test_server quiet_srv(qo);
    const int stuck = open_plain(stuck_srv);
    const int quiet = open_plain(quiet_srv);
    ASSERT_GE(stuck, 0) << last_code();
    ASSERT_GE(quiet, 0) << last_code();
    fd_record *d = find_fd_rec(stuck);
    ASSERT_NE(d, nullptr);
    fd_pin hold(d);  // the record outlives its close while the test holds its line
    std::unique_lock<word_lock> line(d->conn.write_lock);
    const auto due = steady_clock::now();
    {
        api_guard lock(api_lock());
        d->hb->scHbtTimer.store(1);
        find_fd_rec(quiet)->hb->scHbtTimer.store(1);
    }
    ASSERT_TRUE(quiet_clock.wait_for("c", 0, 1, seconds(5)));
    EXPECT_LT(secs(quiet_clock.times("c", 0)[0] - due), 3.0);
    int32_t period = 0;
    EXPECT_EQ(ubix_get_env(stuck, ENV_HB_TIMER, &period), -1);
    EXPECT_EQ(last_code(), C_BADFD);
    line.unlock();
}
