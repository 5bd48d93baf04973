/*
 * Gives each thread, on its first ask, an id and a shared liveness flag, both held in a
 * thread-local.
 */
#include "platform/threads.h"

namespace {

std::atomic<int32_t> next_thread_id{1};

struct thread_identity {
    // Relaxed is enough: only the uniqueness of the id matters.
    int32_t id = next_thread_id.fetch_add(1, std::memory_order_relaxed);
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
    // Release pairs with the acquire in token_alive.
    ~thread_identity() { alive->store(false, std::memory_order_release); }
};

thread_identity &self()
{
    static thread_local thread_identity me;
    return me;
}

} // namespace

int32_t platform_thread_id() { return self().id; }

live_token platform_thread_token() { return self().alive; }
