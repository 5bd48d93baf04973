// A lock of one word, for the locks a message round trip takes on its
// connection (the read turn and the line lock). Taking a free lock and
// letting it go are one atomic instruction each and no call; a taker that
// finds it held sleeps in the kernel (futex) until the holder lets go.
// Not recursive. Meets the standard's Lockable requirements, so
// std::unique_lock and std::lock_guard take it.
#pragma once

#include <atomic>
#include <cstdint>

struct word_lock {
    // 0 free, 1 held, 2 held and a taker may be sleeping.
    std::atomic<uint32_t> state{0};

    bool try_lock() noexcept
    {
        uint32_t free = 0;
        return state.compare_exchange_strong(free, 1, std::memory_order_acquire, std::memory_order_relaxed);
    }
    void lock() noexcept
    {
        if (!try_lock())
            lock_contended();
    }
    void unlock() noexcept
    {
        if (state.exchange(0, std::memory_order_release) == 2)
            wake_one();
    }

    void lock_contended() noexcept;
    void wake_one() noexcept;
};
