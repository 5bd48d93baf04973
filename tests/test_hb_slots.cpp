// label: threads
// The heartbeat slot table: slots handed out again keep nothing of their old
// record, the walk over several chunks reaches every linked record once and
// no other, and a record's slot stays its own while others come and go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "core/hb_slots.h"
#include "core/registry.h"
#include "descriptor/heartbeat.h"
#include "platform/api_lock.h"

namespace {

constexpr uint32_t BEATING = FD_REMOTE | FD_REMOTE_HBT;

// A record with heartbeats on, due at the next tick when timer is 1.
std::unique_ptr<fd_record> new_record(int sock, int timer, int timeout = 20)
{
    auto d = std::make_unique<fd_record>();
    fd_record_init_lists(d.get());
    d->conn.sock = sock;
    d->hb->timeout = timeout;
    d->hb->timer = timer;
    d->set(BEATING);
    return d;
}

// Takes d off str_list; the list's hold goes, the caller's stays.
void unlink_kept(fd_record *d)
{
    fd_record_hold(d);  // fd_unlink lets go of the list's hold
    ASSERT_TRUE(fd_unlink(d));
    d->refs.fetch_sub(1);
}

std::set<fd_record *> records_of(const std::vector<fd_pin> &list)
{
    std::set<fd_record *> s;
    for (const fd_pin &p : list)
        s.insert(p.get());
    return s;
}

} // namespace

TEST(HbSlots, SlotHandedOutAgainKeepsNothingOfItsOldRecord)
{
    hb_slot *old = nullptr;
    {
        auto d = new_record(91000, 1);
        d->set(FD_SC_HEARTBEAT | FD_BUFEMPTY);
        d->hb->scHbtTimer = 1;
        fd_link(d.get());
        old = d->hb;
        unlink_kept(d.get());
    }  // destroyed: its slot goes back to the table

    auto fresh = std::make_unique<fd_record>();
    ASSERT_EQ(fresh->hb, old);  // the slot freed last is handed out first
    EXPECT_EQ(fresh->hb->fd_flags.load(), 0u);
    EXPECT_EQ(fresh->hb->timeout.load(), 0);
    EXPECT_EQ(fresh->hb->timer.load(), 0);
    EXPECT_EQ(fresh->hb->scHbtTimer.load(), 0);
    {
        api_guard lock(api_lock());
        EXPECT_EQ(fresh->hb->rec, nullptr);
    }

    // Not linked: the walk neither counts it down nor reaches the old record.
    fresh->hb->timer = 5;
    fresh->set(BEATING);
    hb_lists due;
    heartbeat_collect(due);
    EXPECT_TRUE(due.beat.empty());
    EXPECT_TRUE(due.close.empty());
    EXPECT_EQ(fresh->hb->timer.load(), 5);
}

TEST(HbSlots, WalkReachesEveryLinkedRecordOnceAcrossChunks)
{
    // Several chunks' worth; every record due at the next tick.
    const int n = 3 * HB_CHUNK_SLOTS + 17;
    std::vector<std::unique_ptr<fd_record>> recs;
    for (int i = 0; i < n; ++i) {
        recs.push_back(new_record(92000 + i, 1));
        fd_link(recs.back().get());
    }
    // Every third is taken off the list and kept; every fifth of the others
    // is destroyed as well, its slot back on the free list.
    std::set<fd_record *> linked, unlinked;
    for (int i = 0; i < n; ++i) {
        fd_record *d = recs[static_cast<size_t>(i)].get();
        if (i % 3 != 0) {
            linked.insert(d);
            continue;
        }
        unlink_kept(d);
        if (i % 5 == 0)
            recs[static_cast<size_t>(i)].reset();
        else
            unlinked.insert(d);
    }

    hb_lists due;
    heartbeat_collect(due);
    EXPECT_EQ(due.beat.size(), linked.size());  // no record twice
    EXPECT_EQ(records_of(due.beat), linked);
    EXPECT_TRUE(due.close.empty());
    for (fd_record *d : linked)
        EXPECT_EQ(d->hb->timer.load(), 20);  // restarted from its period
    for (fd_record *d : unlinked)
        EXPECT_EQ(d->hb->timer.load(), 1);  // never counted

    due = hb_lists();
    for (fd_record *d : linked)
        unlink_kept(d);
}

TEST(HbSlots, SlotStaysTheRecordsWhileOthersComeAndGo)
{
    auto keep = new_record(93000, 1000, 1000);
    keep->hb->scHbtTimer = 777;
    fd_link(keep.get());
    hb_slot *const slot = keep->hb;

    // Enough records to grow the table by chunks, destroyed in an order
    // other than their building, then as many again.
    for (int round = 0; round < 2; ++round) {
        std::vector<std::unique_ptr<fd_record>> others;
        for (int i = 0; i < 2 * HB_CHUNK_SLOTS + 3; ++i) {
            others.push_back(new_record(93001 + i, 1));
            fd_link(others.back().get());
        }
        for (size_t i = 0; i < others.size(); i += 2)
            unlink_kept(others[i].get());
        for (size_t i = 0; i < others.size(); i += 2)
            others[i].reset();
        for (size_t i = 1; i < others.size(); i += 2)
            unlink_kept(others[i].get());
    }

    EXPECT_EQ(keep->hb, slot);
    EXPECT_EQ(keep->hb->fd_flags.load(), BEATING);
    EXPECT_EQ(keep->hb->timer.load(), 1000);
    EXPECT_EQ(keep->hb->scHbtTimer.load(), 777);
    hb_lists due;
    heartbeat_collect(due);
    EXPECT_TRUE(due.beat.empty());
    EXPECT_EQ(keep->hb->timer.load(), 999);  // counted once
    {
        api_guard lock(api_lock());
        EXPECT_EQ(keep->hb->rec, keep.get());
    }
    unlink_kept(keep.get());
}

TEST(HbSlots, TicksCountALinkedRecordOnceEachWhileOthersOpenAndClose)
{
    constexpr int churners = 4, min_ticks = 200, min_batches = 100;
    auto keep = new_record(94000, 1 << 20);
    fd_link(keep.get());

    // Other threads build, link, unlink and destroy records all the while,
    // half of them due, so that the walk pins records that their thread
    // then closes.
    std::atomic<bool> stop{false};
    std::atomic<int> batches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < churners; ++t) {
        threads.emplace_back([&stop, &batches] {
            int i = 0;
            while (!stop.load()) {
                std::vector<std::unique_ptr<fd_record>> batch;
                for (int k = 0; k < 40; ++k, ++i) {
                    batch.push_back(new_record(95000 + i, i % 2 ? 1 : 1 << 20));
                    batch.back()->release = [](fd_record *) {};  // the batch owns it
                    fd_link(batch.back().get());
                }
                for (auto &d : batch) {
                    fd_pin hold(d.get());
                    fd_unlink(d.get());
                    // the walk may still hold a pin on it: wait for it to go
                    while (d->refs.load() != 1)
                        std::this_thread::yield();
                }
                batches.fetch_add(1);
            }
        });
    }
    // Ticks until the others have come and gone many times over and the walk
    // has met some of them due.
    int ticks = 0;
    size_t met = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((ticks < min_ticks || batches.load() < min_batches || met == 0) &&
           std::chrono::steady_clock::now() < give_up) {
        hb_lists due;
        heartbeat_collect(due);
        ++ticks;
        met += due.beat.size();
        EXPECT_FALSE(std::any_of(due.beat.begin(), due.beat.end(),
                                 [&](const fd_pin &p) { return p.get() == keep.get(); }));
    }
    stop = true;
    for (auto &th : threads)
        th.join();
    EXPECT_GE(batches.load(), min_batches);
    EXPECT_GT(met, 0u);
    EXPECT_EQ(keep->hb->timer.load(), (1 << 20) - ticks);
    unlink_kept(keep.get());
}
