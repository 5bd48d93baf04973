// label: threads
// One tick of the heartbeat walk: which descriptors it counts down, which it
// collects for a heartbeat or a close, and the bound on its lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "core/registry.h"
#include "descriptor/heartbeat.h"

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
        d->timeout = timeout;
        d->timer = timer;
        d->scHbtTimer = sc_timer;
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

bool holds(const fd_pin *list, int n, const fd_record *d)
{
    return std::any_of(list, list + n, [d](const fd_pin &p) { return p.get() == d; });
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
    EXPECT_EQ(local->timer.load(), 1);
    EXPECT_EQ(local->scHbtTimer.load(), 1);
    EXPECT_EQ(none->timer.load(), 1);
    EXPECT_EQ(none->scHbtTimer.load(), 1);
    EXPECT_EQ(waiting->timer.load(), 2);
    EXPECT_EQ(waiting->scHbtTimer.load(), 4);

    ASSERT_EQ(due.nbeat, 1);
    EXPECT_EQ(due.beat[0].get(), beat);
    EXPECT_EQ(beat->timer.load(), 7);  // restarted from its period
    EXPECT_EQ(beat->scHbtTimer.load(), 1);  // no supervision on it

    // silence wins: closed, no heartbeat, its heartbeat countdown untouched
    ASSERT_EQ(due.nclose, 1);
    EXPECT_EQ(due.close[0].get(), silent);
    EXPECT_EQ(silent->timer.load(), 1);
}

TEST(HeartbeatTick, ListsHoldSixtyAndTheRestStaysDue)
{
    fixture_fds fds;
    for (int i = 0; i < HB_LIST_MAX + 2; ++i)
        fds.add(FD_REMOTE | FD_REMOTE_HBT, 1, 0);
    for (int i = 0; i < HB_LIST_MAX + 1; ++i)
        fds.add(FD_REMOTE | FD_REMOTE_HBT | FD_SC_HEARTBEAT, 5, 1);

    hb_lists first;
    heartbeat_collect(first);
    EXPECT_EQ(first.nbeat, HB_LIST_MAX);
    EXPECT_EQ(first.nclose, HB_LIST_MAX);
    for (int i = 0; i < first.nclose; ++i)  // as the tick's close would
        fd_unlink(first.close[i].get());

    hb_lists second;
    heartbeat_collect(second);
    EXPECT_EQ(second.nbeat, 2);
    EXPECT_EQ(second.nclose, 1);
    for (fd_record *d : fds.recs) {
        const bool is_beat = !d->has(FD_SC_HEARTBEAT);
        const fd_pin *list = is_beat ? first.beat : first.close;
        const fd_pin *list2 = is_beat ? second.beat : second.close;
        const int n = is_beat ? first.nbeat : first.nclose, n2 = is_beat ? second.nbeat : second.nclose;
        EXPECT_NE(holds(list, n, d), holds(list2, n2, d)) << "each due descriptor is taken exactly once";
    }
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
        ASSERT_EQ(due.nbeat + due.nclose, 2);
    }  // both closed by the application meanwhile
    EXPECT_EQ(released.load(), 0);
    EXPECT_EQ(due.beat[0]->timer.load(), 20);
    due = hb_lists();
    EXPECT_EQ(released.load(), 2);
}
