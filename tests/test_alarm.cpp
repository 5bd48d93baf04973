// label: threads
// The alarm emulation: expiry on the timer thread, cancel, replacement, and
// the handler of signal 23 registered with spec_signal.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

#include <unistd.h>

#include "core/alarm.h"
#include "ubix.h"

namespace {

using namespace std::chrono_literals;
using sig_handler = void (*)(int);

std::atomic<int> calls{0};
std::atomic<int> last_sig{0};
std::atomic<bool> on_other_thread{false};
std::thread::id main_thread;

void record(int sig)
{
    last_sig = sig;
    on_other_thread = std::this_thread::get_id() != main_thread;
    ++calls;
}

void other(int) {}

// Waits until pred holds (true) or the limit has passed (false); pred is
// not called again once it held.
template <typename Pred> bool wait_for(Pred pred, std::chrono::milliseconds limit = 10s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

struct AlarmTest : testing::Test {
    void SetUp() override
    {
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        main_thread = std::this_thread::get_id();
        calls = 0;
    }
};

} // namespace

TEST_F(AlarmTest, DefaultHandlerEndsProcessWithCode23)
{
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EXIT(
        {
            alarm(1);
            for (;;)
                pause();
        },
        testing::ExitedWithCode(23), "");
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1s);
}

TEST_F(AlarmTest, ExpiryCallsHandlerOnceOnTimerThread)
{
    spec_signal(ALARM_SIGNAL, record);
    EXPECT_EQ(alarm_fired(), 0);
    EXPECT_EQ(alarm(1), 0u);
    ASSERT_TRUE(wait_for([] { return calls.load() > 0; }));
    EXPECT_EQ(last_sig.load(), 23);
    EXPECT_TRUE(on_other_thread.load());
    EXPECT_EQ(alarm_fired(), 1);
    EXPECT_EQ(alarm_fired(), 0);  // cleared by reading

    // After an expiry nothing is left to return.
    EXPECT_EQ(alarm(5), 0u);
    EXPECT_EQ(alarm(0), 0u);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(AlarmTest, ReplacingReturnsSecondsLeftAndOnlyNewAlarmFires)
{
    spec_signal(ALARM_SIGNAL, record);
    EXPECT_EQ(alarm(3), 0u);
    std::this_thread::sleep_for(1500ms);
    const unsigned left = alarm(1);  // one second counted of three
    EXPECT_GE(left, 1u);
    EXPECT_LE(left, 2u);
    ASSERT_TRUE(wait_for([] { return calls.load() > 0; }));
    // The replaced alarm would have expired three seconds after it was armed.
    std::this_thread::sleep_for(2s);
    EXPECT_EQ(calls.load(), 1);
}

TEST_F(AlarmTest, CancelNeverCallsHandlerNorLeavesCount)
{
    spec_signal(ALARM_SIGNAL, record);
    EXPECT_EQ(alarm(0), 0u);  // nothing pending

    // Cancelled at once, before the timer thread has counted anything.
    EXPECT_EQ(alarm(1), 0u);
    EXPECT_EQ(alarm(0), 0u);

    // Cancelled in the middle of a count.
    EXPECT_EQ(alarm(100), 0u);
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(alarm(0), 0u);  // 0, not the 99 seconds that were left
    std::this_thread::sleep_for(1200ms);

    // The cancelled threads left no count behind, wrapped or otherwise.
    EXPECT_EQ(alarm(7), 0u);
    EXPECT_EQ(alarm(0), 0u);
    EXPECT_EQ(calls.load(), 0);
    EXPECT_EQ(alarm_fired(), 0);
}

TEST_F(AlarmTest, IgnoredExpiryOnlySetsFiredFlag)
{
    EXPECT_NE(spec_signal(ALARM_SIGNAL, SIG_IGN), nullptr);
    EXPECT_EQ(alarm(1), 0u);
    EXPECT_TRUE(wait_for([] { return alarm_fired() == 1; }));
    EXPECT_EQ(spec_signal(ALARM_SIGNAL, record), nullptr);
    EXPECT_EQ(calls.load(), 0);
}

TEST_F(AlarmTest, SpecSignalReturnsPreviousHandler)
{
    const sig_handler dflt = spec_signal(ALARM_SIGNAL, record);
    ASSERT_NE(dflt, nullptr);  // the process-exit routine, not 0
    EXPECT_NE(dflt, record);
    EXPECT_EQ(spec_signal(ALARM_SIGNAL, SIG_IGN), record);
    EXPECT_EQ(spec_signal(ALARM_SIGNAL, other), nullptr);
    EXPECT_EQ(spec_signal(ALARM_SIGNAL, SIG_DFL), other);
    EXPECT_EQ(spec_signal(ALARM_SIGNAL, record), dflt);
    EXPECT_EXIT(dflt(ALARM_SIGNAL), testing::ExitedWithCode(23), "");

    // Any other signal is the C library's signal.
    EXPECT_EQ(spec_signal(SIGUSR1, record), SIG_DFL);
    raise(SIGUSR1);
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(last_sig.load(), SIGUSR1);
    EXPECT_EQ(spec_signal(SIGUSR1, SIG_DFL), record);
}
