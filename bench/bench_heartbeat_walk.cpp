// The walk of one heartbeat tick over 10,000 open descriptors, alone: the
// part of the tick that runs under api_lock. Nothing is due (the countdowns
// are far from zero), so it measures the walk itself: once with the records
// in the caches, as a loop of walks has them, and once cold, as the real
// thread finds them a second after its last tick (a 64 MB sweep between
// walks evicts the records and their page-table entries).
#include <benchmark/benchmark.h>

#include <vector>

#include "core/registry.h"
#include "descriptor/heartbeat.h"

namespace {

void walk(benchmark::State &state, bool cold)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<char> sweep(cold ? 64u << 20 : 0);
    std::vector<fd_record *> recs;
    for (int i = 0; i < n; ++i) {
        auto *d = new fd_record{};
        fd_record_init_lists(d);
        d->conn.sock = 1000000 + i;
        d->hb->timeout = 20;
        d->hb->timer = 1 << 30;
        d->hb->scHbtTimer = 1 << 30;
        d->set(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT);
        fd_link(d);
        recs.push_back(d);
    }
    hb_lists due;
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            for (size_t i = 0; i < sweep.size(); i += 64)
                sweep[i] = static_cast<char>(sweep[i] + 1);
            benchmark::DoNotOptimize(sweep.data());
            state.ResumeTiming();
        }
        heartbeat_collect(due);
        benchmark::DoNotOptimize(due.beat.size());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * n);
    for (fd_record *d : recs) {
        fd_pin keep(d);
        fd_unlink(d);
    }
}
void BM_HeartbeatWalk(benchmark::State &state) { walk(state, false); }
void BM_HeartbeatWalkCold(benchmark::State &state) { walk(state, true); }
BENCHMARK(BM_HeartbeatWalk)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HeartbeatWalkCold)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace
