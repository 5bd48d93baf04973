#include "platform/word_lock.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
              "the kernel waits on the lock word itself");

namespace {

long futex(std::atomic<uint32_t> *word, int op, uint32_t value)
{
    return syscall(SYS_futex, reinterpret_cast<uint32_t *>(word), op, value, nullptr, nullptr, 0);
}

} // namespace

void word_lock::lock_contended() noexcept
{
    // Mark the lock contended before sleeping, so that its holder wakes a
    // sleeper when it lets go; whoever takes it this way keeps the mark,
    // since other takers may still sleep.
    uint32_t seen = state.exchange(2, std::memory_order_acquire);
    while (seen != 0) {
        futex(&state, FUTEX_WAIT_PRIVATE, 2);  // returns at once unless still 2
        seen = state.exchange(2, std::memory_order_acquire);
    }
}

void word_lock::wake_one() noexcept
{
    futex(&state, FUTEX_WAKE_PRIVATE, 1);
}
