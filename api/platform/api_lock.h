// The one process-wide recursive lock. Constant-initialised, so it is ready
// before any code of the process runs, and never destroyed, so threads
// still running at process exit can use it.
#pragma once

#include <mutex>

// Holds the lock without ever running its destructor.
union api_lock_storage {
    std::recursive_mutex lock;
    constexpr api_lock_storage() : lock() {}
    ~api_lock_storage() {}
};

extern api_lock_storage api_lock_store;

inline std::recursive_mutex &api_lock()
{
    return api_lock_store.lock;
}

using api_guard = std::lock_guard<std::recursive_mutex>;
