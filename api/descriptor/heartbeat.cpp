#include "descriptor/heartbeat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "descriptor/close.h"
#include "descriptor/silence_close.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "platform/thread_start.h"
#include "transport/line_protocol.h"

namespace {

// 1 once the heartbeat thread runs; read and set under api_lock.
int hb_thread_started = 0;

} // namespace

void heartbeat_collect(hb_lists &due)
{
    api_guard lock(api_lock());
    // The walk reads the dense slot table, in order, and reaches a record
    // only when something of it is due.
    for (hb_chunk *c = hb_chunks(); c != nullptr; c = c->next) {
        for (hb_slot &s : c->slots) {
            fd_record *d = s.rec;
            if (d == nullptr)  // free, or its record is not on str_list
                continue;
            const uint32_t flags = s.fd_flags.load();
            if (!(flags & FD_REMOTE))
                continue;
            if (flags & FD_SC_HEARTBEAT) {
                if (s.scHbtTimer.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0) {
                    due.close.emplace_back(d);
                    take_off_list(d);
                    continue;  // to be closed: no heartbeat this tick
                }
            }
            if (flags & FD_REMOTE_HBT) {
                if (s.timer.fetch_sub(1, std::memory_order_relaxed) - 1 <= 0) {
                    due.beat.emplace_back(d);
                    hb_restart_timer(&s);
                }
            }
        }
    }
}

void heartbeat_act(hb_lists &due)
{
    queue_silent_closes(due.close);
    for (const fd_pin &d : due.beat) {
        // A heartbeat never waits on its connection: one that cannot go
        // at once (the server stopped reading, or another line holds the
        // connection) is tried again at the next tick.
        if (remote_heartbeat_now(&d->conn) != 0 && lib_errno() == WSAEWOULDBLOCK)
            d->hb->timer.store(1, std::memory_order_relaxed);
    }
    due.beat.clear();
}

void heartbeat_thread()
{
    using clock_type = std::chrono::steady_clock;
    constexpr auto tick = std::chrono::seconds(1);
    hb_lists due;
    auto next = clock_type::now();
    for (;;) {
        // The ticks keep to one schedule, so the time a tick takes does not
        // stretch the second; after a stall the schedule starts afresh.
        next += tick;
        std::this_thread::sleep_until(next);
        const auto now = clock_type::now();
        if (now - next > tick)
            next = now;
        heartbeat_collect(due);
        heartbeat_act(due);
    }
}

void start_heartbeat_thread()
{
    api_guard lock(api_lock());
    if (hb_thread_started)
        return;
    const int rc = platform_start_thread(heartbeat_thread);
    if (rc == 0)
        hb_thread_started = 1;
    else
        std::fprintf(stderr, "thread creation: %s\n", std::strerror(rc));
}

bool heartbeat_thread_started()
{
    api_guard lock(api_lock());
    return hb_thread_started != 0;
}
