// label: threads
// Pinned descriptor records: a record lives until its last holder lets go,
// whichever thread closes it.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "core/call_frame.h"
#include "core/registry.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"

namespace {

// Counts calls of the release callback; each test resets it before making records.
std::atomic<int> released{0};
// Set when a release runs while some user thread still counts a live pin.
std::atomic<bool> released_while_pinned{false};
std::atomic<int> pins_alive{0};

// Installed as every record's release, so it runs when the last holder lets go and it frees the
// record.
void count_release(fd_record *d)
{
    if (pins_alive.load() != 0)
        released_while_pinned = true;
    released.fetch_add(1);
    delete d;
}

fd_record *new_linked(int sock)
{
    auto *d = new fd_record{};
    fd_record_init_lists(d);
    d->conn.sock = sock;
    d->release = count_release;
    // Linking lists the record under its socket number, so find_fd_pinned can find it by that
    // number.
    fd_link(d);
    return d;
}

int fail_code()
{
    return current_code();
}

} // namespace

TEST(FdPin, RecordOutlivesUnlinkUntilLastPinGoes)
{
    // Tests that look records up and read failure codes start with call_prologue.
    ASSERT_TRUE(call_prologue());
    released = 0;
    fd_record *d = new_linked(70001);
    {
        fd_pin a = find_fd_pinned(70001);
        ASSERT_EQ(a.get(), d);
        fd_pin b = a;  // a second holder
        EXPECT_TRUE(fd_unlink(d));
        EXPECT_FALSE(fd_unlink(d));  // the second close finds it gone
        // The failed lookup stores both codes checked next: C_BADFD and LIB_EBADF.
        EXPECT_FALSE(find_fd_pinned(70001));
        EXPECT_EQ(fail_code(), C_BADFD);
        EXPECT_EQ(lib_errno(), LIB_EBADF);
        EXPECT_EQ(released.load(), 0);
        // Dropping a leaves b as the only holder, so nothing is released yet.
        a = fd_pin();
        EXPECT_EQ(released.load(), 0);
        EXPECT_EQ(b->conn.sock, 70001);  // still readable
    }
    // b's scope has ended, so the single release has run.
    EXPECT_EQ(released.load(), 1);
}

TEST(FdPin, ConnectionReachesItsOwnRecordOnlyWhileItIsOpen)
{
    ASSERT_TRUE(call_prologue());
    released = 0;
    fd_record *d = new_linked(70003);
    {
        // The pin is taken from the pointer directly, not by a lookup.
        fd_pin hold(d);
        store_code(0);
        fd_pin found;
        EXPECT_EQ(conn_record(&d->conn, found), d);
        // found stays empty because the caller's pin already keeps the record alive.
        EXPECT_FALSE(found);  // the caller's hold is enough
        EXPECT_TRUE(fd_is_listed(d));
        ASSERT_TRUE(fd_unlink(d));
        EXPECT_FALSE(fd_is_listed(d));
        // Once unlinked, the record cannot be reached through its connection, even though hold
        // keeps it alive.
        EXPECT_EQ(conn_record(&d->conn, found), nullptr);
        EXPECT_EQ(fail_code(), C_BADFD);
        EXPECT_EQ(lib_errno(), LIB_EBADF);
        // A record that was never linked is looked up by its number: it is
        // not there.
        fd_record loose{};
        loose.conn.sock = 70004;
        store_code(0);
        EXPECT_EQ(conn_record(&loose.conn, found), nullptr);
        EXPECT_EQ(fail_code(), C_BADFD);
    }
    // hold went at the end of the block, and that was the record's last holder.
    EXPECT_EQ(released.load(), 1);
}

TEST(FdPin, UnlinkWithoutPinsReleasesAtOnce)
{
    released = 0;
    fd_record *d = new_linked(70002);
    // The list's hold was the only one, so unlinking releases the record at once.
    EXPECT_TRUE(fd_unlink(d));
    EXPECT_EQ(released.load(), 1);
}

TEST(FdPin, ManyThreadsPinWhileOneCloses)
{
    released = 0;
    released_while_pinned = false;
    for (int round = 0; round < 20; ++round) {
        // Each round uses a fresh number, so a lookup never finds an earlier round's record.
        const int fd = 71000 + round;
        fd_record *d = new_linked(fd);
        std::atomic<bool> go{false};
        std::vector<std::thread> users;
        for (int t = 0; t < 8; ++t) {
            users.emplace_back([&] {
                ASSERT_TRUE(call_prologue());
                // Spin until go, so the users start their lookups together with the closer.
                while (!go.load()) {
                }
                for (int i = 0; i < 200; ++i) {
                    fd_pin p = find_fd_pinned(fd);
                    // The lookup fails once the closer has unlinked the record; that user then
                    // stops.
                    if (!p)
                        break;
                    pins_alive.fetch_add(1);
                    EXPECT_EQ(p->conn.sock, fd);
                    // This writes through the pin to the heartbeat slot; under the sanitizers, a
                    // freed record would show here.
                    p->hb->timer.fetch_sub(1);
                    pins_alive.fetch_sub(1);
                }
            });
        }
        go = true;
        std::thread closer([d] {
            fd_pin p(nullptr);
            {
                api_guard lock(api_lock());
                // The closer holds its own pin across fd_unlink, so the release comes from
                // whichever thread drops the last pin.
                p = fd_pin(d);
            }
            EXPECT_TRUE(fd_unlink(d));
        });
        closer.join();
        for (auto &t : users)
            t.join();
        // Exactly one release per round, counted after every thread has joined.
        EXPECT_EQ(released.load(), round + 1);
    }
    EXPECT_FALSE(released_while_pinned.load());
}
