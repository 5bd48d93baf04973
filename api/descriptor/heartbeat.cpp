#include "descriptor/heartbeat.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/call_frame.h"
#include "descriptor/descriptor.h"
#include "platform/api_lock.h"
#include "platform/thread_start.h"
#include "transport/line_protocol.h"

namespace {

// 1 once the heartbeat thread runs; read and set under api_lock.
int hb_thread_started = 0;

// Closes a silent descriptor inside a call frame of this thread, so a
// failure lands in this thread's own errnos cell.
void close_silent(fd_record *d)
{
    errno_keeper keep;
    call_ctx ctx;
    if (!call_prologue(ctx))
        return;
    close_descriptor(d);
}

} // namespace

void heartbeat_collect(hb_lists &due)
{
    api_guard lock(api_lock());
    for (list_node *n = str_list.succ; !list_is_head(n); n = n->succ) {
        fd_record *d = list_record<fd_record>(n);
        if (!d->has(FD_REMOTE))
            continue;
        if (d->has(FD_SC_HEARTBEAT)) {
            if (d->scHbtTimer.fetch_sub(1) - 1 <= 0) {
                if (due.nclose < HB_LIST_MAX)
                    due.close[due.nclose++] = fd_pin(d);
                continue;  // to be closed: no heartbeat this tick
            }
        }
        if (d->has(FD_REMOTE_HBT)) {
            if (d->timer.fetch_sub(1) - 1 <= 0 && due.nbeat < HB_LIST_MAX) {
                due.beat[due.nbeat++] = fd_pin(d);
                d->timer.store(d->timeout.load());
            }
        }
    }
}

void heartbeat_act(hb_lists &due)
{
    for (int i = 0; i < due.nclose; ++i)
        close_silent(due.close[i].get());
    for (int i = 0; i < due.nbeat; ++i)
        remote_heartbeat(&due.beat[i]->conn);
}

void heartbeat_thread()
{
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        hb_lists due;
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
