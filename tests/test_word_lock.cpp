// label: threads
// The one-word lock of a connection's read turn and line writes: it
// excludes, a held lock refuses try_lock, and takers that sleep on it are
// woken when it is let go.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/word_lock.h"

TEST(WordLock, HeldRefusesTryLockUntilLetGo)
{
    word_lock lock;
    ASSERT_TRUE(lock.try_lock());
    EXPECT_FALSE(lock.try_lock());
    std::thread other([&] { EXPECT_FALSE(lock.try_lock()); });
    other.join();
    lock.unlock();
    EXPECT_TRUE(lock.try_lock());
    lock.unlock();
    EXPECT_EQ(lock.state.load(), 0u);
}

TEST(WordLock, ExcludesAndWakesEverySleeper)
{
    // The lock is held while the takers start, so each of them finds it
    // held and sleeps; every later hand-over then wakes one of them. A
    // plain counter counts the holds: an overlap loses increments (and
    // ThreadSanitizer reports it), a lost wake-up hangs the test.
    constexpr int THREADS = 8;
    constexpr int ROUNDS = 20000;
    word_lock lock;
    long counter = 0;
    lock.lock();
    std::vector<std::thread> takers;
    for (int t = 0; t < THREADS; ++t)
        takers.emplace_back([&] {
            for (int i = 0; i < ROUNDS; ++i) {
                std::lock_guard<word_lock> hold(lock);
                ++counter;
            }
        });
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (lock.state.load() != 2 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(lock.state.load(), 2u) << "a taker found the lock held and marked it";
    lock.unlock();
    for (auto &t : takers)
        t.join();
    EXPECT_EQ(counter, static_cast<long>(THREADS) * ROUNDS);
    EXPECT_EQ(lock.state.load(), 0u);
}
