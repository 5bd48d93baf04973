// The walk of one heartbeat tick over 10,000 open descriptors, alone: the
// part of the tick that runs under api_lock. Nothing is due (the countdowns
// are far from zero), so it measures the walk itself.
#include <benchmark/benchmark.h>

#include <vector>

#include "core/registry.h"
#include "descriptor/heartbeat.h"

namespace {

void BM_HeartbeatWalk(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<fd_record *> recs;
    for (int i = 0; i < n; ++i) {
        auto *d = new fd_record{};
        fd_record_init_lists(d);
        d->conn.sock = 1000000 + i;
        d->timeout = 20;
        d->timer = 1 << 30;
        d->scHbtTimer = 1 << 30;
        d->set(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT);
        fd_link(d);
        recs.push_back(d);
    }
    hb_lists due;
    for (auto _ : state) {
        heartbeat_collect(due);
        benchmark::DoNotOptimize(due.beat.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    for (fd_record *d : recs) {
        fd_pin keep(d);
        fd_unlink(d);
    }
}
BENCHMARK(BM_HeartbeatWalk)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
