#include "core/alarm.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "core/call_frame.h"
#include "core/export.h"

namespace {

using sig_handler = void (*)(int);

// The default handler of signal 23: ends the process with the code it is
// given. It runs on the timer thread while the application's threads go on,
// so it runs no exit handlers and no static destructors under their feet.
void alarm_exit(int code)
{
    _exit(code);
}

// Handler of signal 23; null means an expiry is ignored.
std::atomic<sig_handler> alarm_handler{alarm_exit};
std::atomic<int32_t> alarm_fired_flag{0};

// The pending alarm. Every alarm call, cancel or arm, starts a new
// generation under the mutex; a timer thread counts down only while its own
// generation is current, so a cancelled thread never touches the count of
// the next alarm and never calls the handler.
struct alarm_state {
    std::mutex mx;
    std::condition_variable cv;
    uint32_t alarm_remaining = 0;  // seconds left of the pending alarm; 0 when none
    uint64_t generation = 0;
    bool thread_started = false;   // a timer thread has been started before
};

// Never destroyed: a timer thread may still wait on it while the process ends.
alarm_state &state()
{
    static alarm_state *st = new alarm_state;
    return *st;
}

void alarm_thread(uint64_t generation)
{
    alarm_state &st = state();
    {
        std::unique_lock lk(st.mx);
        for (;;) {
            const auto second = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            if (st.cv.wait_until(lk, second, [&] { return st.generation != generation; }))
                return;  // cancelled
            // Still current, so the count is the one this thread was armed
            // with and is above 0.
            if (--st.alarm_remaining == 0)
                break;
        }
    }
    alarm_fired_flag.store(1);
    // Cancelling blocking socket calls has no effect on this platform.
    if (sig_handler h = alarm_handler.load())
        h(ALARM_SIGNAL);
}

} // namespace

int alarm_fired()
{
    return alarm_fired_flag.exchange(0) == 1 ? 1 : 0;
}

extern "C" UBIX_EXPORT unsigned int alarm(unsigned int seconds) noexcept
{
    errno_keeper keep;
    alarm_state &st = state();
    uint32_t left = 0;
    bool cancelled = false;
    {
        std::lock_guard lk(st.mx);
        if (st.thread_started) {
            left = st.alarm_remaining;
            st.alarm_remaining = 0;
            ++st.generation;
            cancelled = true;
        }
    }
    if (cancelled) {
        st.cv.notify_all();
        // The pause between a cancel and the next alarm.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (seconds == 0)
        return 0;

    uint64_t generation;
    {
        std::lock_guard lk(st.mx);
        st.alarm_remaining = seconds;
        generation = ++st.generation;
        st.thread_started = true;
    }
    try {
        std::thread(alarm_thread, generation).detach();
    } catch (...) {
        // No thread: no alarm is left pending, and nothing is reported.
        std::lock_guard lk(st.mx);
        if (st.generation == generation)
            st.alarm_remaining = 0;
    }
    return left;
}

extern "C" UBIX_EXPORT sig_handler spec_signal(int sig, sig_handler handler)
{
    errno_keeper keep;
    if (sig != ALARM_SIGNAL)
        return std::signal(sig, handler);
    sig_handler now = handler;
    if (handler == SIG_DFL)
        now = alarm_exit;
    else if (handler == SIG_IGN)
        now = nullptr;
    return alarm_handler.exchange(now);
}
