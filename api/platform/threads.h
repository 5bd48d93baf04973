// Thread identity for the thread table: every thread gets a process-unique
// id from a counter (never reused) and a liveness token that is cleared when
// the thread ends. "Still active" is "token alive".
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

using live_token = std::shared_ptr<const std::atomic<bool>>;

// The calling thread's id; the first thread to ask gets 1.
int32_t platform_thread_id();

// A token shared with the calling thread that reads true until it ends.
live_token platform_thread_token();

inline bool token_alive(const live_token &t) { return t && t->load(std::memory_order_acquire); }
