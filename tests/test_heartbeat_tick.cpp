// label: threads
// One tick of the heartbeat walk: which descriptors it counts down, which it
// collects for a heartbeat or a close, however many fall due at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/registry.h"
#include "descriptor/heartbeat.h"
#include "platform/api_lock.h"

namespace {

std::atomic<int> released{0};

void count_release(fd_record *d)
{
    released.fetch_add(1);
    delete d;
}

// Descriptor records on str_list for the length of a test.
// The fixture pins each record, so it may unlink them whoever closed them.
struct fixture_fds {
    std::vector<fd_record *> recs;
    std::vector<fd_pin> pins;
    fd_record *add(uint32_t flags, int timer, int sc_timer, int timeout = 20)
    {
        auto *d = new fd_record{};
        fd_record_init_lists(d);
        d->conn.sock = 90000 + static_cast<int>(recs.size());
        d->release = count_release;
        d->hb->timeout = timeout;
        d->hb->timer = timer;
        d->hb->scHbtTimer = sc_timer;
        d->set(flags);
        fd_link(d);
        recs.push_back(d);
        pins.emplace_back(d);
        return d;
    }
    ~fixture_fds()
    {
        for (fd_record *d : recs)
            fd_unlink(d);  // false for those already taken off
    }
};

bool holds(const std::vector<fd_pin> &list, const fd_record *d)
{
    return std::any_of(list.begin(), list.end(), [d](const fd_pin &p) { return p.get() == d; });
}

bool linked(const fd_record *d)
{
    api_guard lock(api_lock());
    return fd_is_linked(d);
}

} // namespace

TEST(HeartbeatTick, CountsDownAndCollectsDueDescriptors)
{
    fixture_fds fds;
    fd_record *local = fds.add(FD_REMOTE_HBT | FD_SC_HEARTBEAT, 1, 1);  // not a server connection
    fd_record *none = fds.add(FD_REMOTE, 1, 1);                         // opened without heartbeats
    fd_record *beat = fds.add(FD_REMOTE | FD_REMOTE_HBT, 1, 1, 7);
    fd_record *waiting = fds.add(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT, 3, 5);
    fd_record *silent = fds.add(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT, 1, 1);

    hb_lists due;
    heartbeat_collect(due);
    EXPECT_EQ(local->hb->timer.load(), 1);
    EXPECT_EQ(local->hb->scHbtTimer.load(), 1);
    EXPECT_EQ(none->hb->timer.load(), 1);
    EXPECT_EQ(none->hb->scHbtTimer.load(), 1);
    EXPECT_EQ(waiting->hb->timer.load(), 2);
    EXPECT_EQ(waiting->hb->scHbtTimer.load(), 4);

    ASSERT_EQ(due.beat.size(), 1u);
    EXPECT_EQ(due.beat[0].get(), beat);
    EXPECT_EQ(beat->hb->timer.load(), 7);  // restarted from its period
    EXPECT_EQ(beat->hb->scHbtTimer.load(), 1);  // no supervision on it

    // silence wins: closed, no heartbeat, its heartbeat countdown untouched;
    // it leaves the descriptor list in this tick, the others stay
    ASSERT_EQ(due.close.size(), 1u);
    EXPECT_EQ(due.close[0].get(), silent);
    EXPECT_EQ(silent->hb->timer.load(), 1);
    EXPECT_FALSE(linked(silent));
    EXPECT_TRUE(linked(beat));
    EXPECT_TRUE(linked(waiting));
}

TEST(HeartbeatTick, EveryDueDescriptorIsCollectedInTheSameTick)
{
    constexpr int beats = 250, silent = 170;  // far more than a second's worth of old lists
    fixture_fds fds;
    for (int i = 0; i < beats; ++i)
        fds.add(FD_REMOTE | FD_REMOTE_HBT, 1, 0);
    fds.add(FD_REMOTE | FD_REMOTE_HBT, 2, 0);  // due next tick
    for (int i = 0; i < silent; ++i)
        fds.add(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT, 5, 1);

    hb_lists first;
    heartbeat_collect(first);
    EXPECT_EQ(first.beat.size(), static_cast<size_t>(beats));
    EXPECT_EQ(first.close.size(), static_cast<size_t>(silent));
    for (fd_record *d : fds.recs) {
        if (d->has(FD_SC_HEARTBEAT)) {
            EXPECT_TRUE(holds(first.close, d));
            EXPECT_FALSE(linked(d));
        } else if (d->hb->timeout.load() == d->hb->timer.load()) {
            EXPECT_TRUE(holds(first.beat, d));
        }
    }

    // Nothing is collected twice; the one left due comes next.
    hb_lists second;
    heartbeat_collect(second);
    EXPECT_TRUE(second.close.empty());
    ASSERT_EQ(second.beat.size(), 1u);
    EXPECT_EQ(second.beat[0].get(), fds.recs[beats]);
}

TEST(HeartbeatTick, CollectedRecordsOutliveAClose)
{
    released = 0;
    hb_lists due;
    {
        fixture_fds fds;
        fds.add(FD_REMOTE | FD_REMOTE_HBT, 1, 0);
        fds.add(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT, 5, 1);
        heartbeat_collect(due);
        ASSERT_EQ(due.beat.size() + due.close.size(), 2u);
    }  // both closed by the application meanwhile
    EXPECT_EQ(released.load(), 0);
    EXPECT_EQ(due.beat[0]->hb->timer.load(), 20);
    due = hb_lists();
    EXPECT_EQ(released.load(), 2);
}
