// Heartbeat supervision: one process-wide thread that, once a second, counts
// down the heartbeat and silence countdowns of every server descriptor,
// writes "h" on those whose heartbeat is due and has those whose server
// has been silent too long closed on a thread of their own.
#pragma once

#include <vector>

#include "core/registry.h"

// What one tick found due; the records are pinned, so they stay valid after
// api_lock is released even when another thread closes them meanwhile. The
// lists hold every due descriptor; the thread keeps them from tick to tick,
// so after the first ticks the walk allocates nothing.
struct hb_lists {
    std::vector<fd_pin> close;  // silent: already taken off the descriptor list
    std::vector<fd_pin> beat;
};

// The walk of one tick, under api_lock: counts every server descriptor's
// countdowns down and collects the due ones. A silent descriptor is taken
// off the descriptor list at once (later calls on it fail with C_BADFD);
// its connection is closed by heartbeat_act.
void heartbeat_collect(hb_lists &due);

// The rest of the tick, after api_lock is released: hands the silent
// descriptors to the closing thread, writes the heartbeats and lets go of
// both lists. A heartbeat that cannot go at once is left out and tried
// again at the next tick; other failures are not used.
void heartbeat_act(hb_lists &due);

// The thread routine: a tick every second on a steady schedule (collect,
// act), forever.
void heartbeat_thread();

// Starts heartbeat_thread the first time it is asked to; the test and the
// start are one step. A failed start writes "thread creation" with the
// reason on standard error and leaves the next call to try again.
void start_heartbeat_thread();

// True once the heartbeat thread has been started.
bool heartbeat_thread_started();
