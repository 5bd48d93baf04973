// Heartbeat supervision: one process-wide thread that, once a second, counts
// down the heartbeat and silence countdowns of every server descriptor,
// writes "h" on those whose heartbeat is due and closes those whose server
// has been silent too long.
#pragma once

#include "core/registry.h"

// At most this many descriptors are closed, and this many heartbeats
// written, per tick; a further due descriptor stays due for the next tick.
constexpr int HB_LIST_MAX = 60;

// What one tick found due; the records are pinned, so they stay valid after
// api_lock is released even when another thread closes them meanwhile.
struct hb_lists {
    fd_pin close[HB_LIST_MAX];
    int nclose = 0;
    fd_pin beat[HB_LIST_MAX];
    int nbeat = 0;
};

// The walk of one tick, under api_lock: counts every server descriptor's
// countdowns down and collects the due ones.
void heartbeat_collect(hb_lists &due);

// The rest of the tick, after api_lock is released: closes the collected
// descriptors, then writes the heartbeats; results are not used.
void heartbeat_act(hb_lists &due);

// The thread routine: sleep a second, collect, act; forever.
void heartbeat_thread();

// Starts heartbeat_thread the first time it is asked to; the test and the
// start are one step. A failed start writes "thread creation" with the
// reason on standard error and leaves the next call to try again.
void start_heartbeat_thread();

// True once the heartbeat thread has been started.
bool heartbeat_thread_started();
