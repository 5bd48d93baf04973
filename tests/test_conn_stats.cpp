// label: threads
// The connection statistics table: free at load, claimed by accepted
// connections, marked by message operations, freed at close.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <set>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/conn_stats.h"
#include "support/loopback.h"

namespace {

// conn_slot_read copies slot i into s. It returns false for an index outside 0 to CONN_SLOTS-1,
// which EverySlotIsFreeAtLoad checks with -1 and CONN_SLOTS.
conn_slot slot_at(int i)
{
    conn_slot s;
    EXPECT_TRUE(conn_slot_read(i, &s));
    return s;
}

} // namespace

TEST(ConnStats, EverySlotIsFreeAtLoad)
{
    // A free slot holds socket -1, a null TLS pointer and zeroed ports, times and address
    // families.
    for (int i = 0; i < CONN_SLOTS; ++i) {
        conn_slot s = slot_at(i);
        EXPECT_EQ(s.sock, -1) << i;
        EXPECT_EQ(s.ssl, nullptr);
        EXPECT_EQ(s.local_port, 0);
        EXPECT_EQ(s.putmsg_called, 0);
        EXPECT_EQ(s.local_addr.ss_family, 0);
    }
    // find_conn_slot(-1) gives the first free slot, here 0. A socket with no slot gives -1.
    EXPECT_EQ(find_conn_slot(-1), 0);
    EXPECT_EQ(find_conn_slot(5), -1);
    conn_slot dummy;
    EXPECT_FALSE(conn_slot_read(-1, &dummy));
    EXPECT_FALSE(conn_slot_read(CONN_SLOTS, &dummy));
}

TEST(ConnStats, ClaimRecordsBothEndsOfARealConnection)
{
    for (int family : {AF_INET, AF_INET6}) {
        loopback_pair p(family);
        ASSERT_TRUE(p.ok()) << family;
        auto *fake_ssl = reinterpret_cast<ssl_st *>(0x1000);
        // The claim stores the TLS pointer, the remote address and the port exactly as given. The
        // local end comes from the socket itself, which the getsockname comparison below checks
        // for both families.
        const int i = conn_slot_claim(p.client, fake_ssl, reinterpret_cast<sockaddr *>(&p.server), p.server_len,
                                      p.port())
                          .slot;
        ASSERT_GE(i, 0);
        EXPECT_EQ(find_conn_slot(p.client), i);
        conn_slot s = slot_at(i);
        EXPECT_EQ(s.ssl, fake_ssl);
        EXPECT_EQ(s.remote_port, p.port());

        sockaddr_storage local{};
        socklen_t len = sizeof local;
        ASSERT_EQ(getsockname(p.client, reinterpret_cast<sockaddr *>(&local), &len), 0);
        // addr_port returns the port as it sits in the address, in network byte order, and the
        // slot keeps it in that same form.
        EXPECT_EQ(s.local_port, addr_port(&local));  // network byte order
        EXPECT_NE(s.local_port, 0);
        EXPECT_EQ(std::memcmp(&s.local_addr, &local, len), 0);

        char text[64];
        const char *want = family == AF_INET ? "127.0.0.1" : "::1";
        EXPECT_STREQ(addr_text(&s.remote_addr, text, sizeof text), want);
        EXPECT_STREQ(addr_text(&s.local_addr, text, sizeof text), want);

        // Release clears the socket, TLS pointer and remote fields, so the socket is no longer
        // found. ReleaseTakesEverySlotOfTheSocket shows that the slot still cannot be claimed
        // until its claim is freed.
        conn_slot_release(p.client);
        EXPECT_EQ(find_conn_slot(p.client), -1);
        s = slot_at(i);
        EXPECT_EQ(s.sock, -1);
        EXPECT_EQ(s.ssl, nullptr);
        EXPECT_EQ(s.remote_port, 0);
        EXPECT_EQ(s.remote_addr.ss_family, 0);
    }
}

TEST(ConnStats, LocalEndUnknownForANonSocket)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    // On a pipe the local end cannot be read, so the local port and family stay zero, while the
    // remote port 9999 is kept as passed.
    const int i = conn_slot_claim(fds[0], nullptr, reinterpret_cast<sockaddr *>(&remote), sizeof remote, 9999).slot;
    ASSERT_GE(i, 0);
    conn_slot s = slot_at(i);
    EXPECT_EQ(s.local_port, 0);
    EXPECT_EQ(s.local_addr.ss_family, 0);
    EXPECT_EQ(s.remote_port, 9999);
    close(fds[0]);
    close(fds[1]);
}

TEST(ConnStats, SixtyFifthConnectionGetsNoSlotUntilOneIsReleased)
{
    std::vector<conn_claim> claims;
    // Claims are handed out in order, so socket 1000+k takes slot k. After the loop no slot is
    // free and find_conn_slot(-1) gives -1.
    for (int sock = 1000; sock < 1000 + CONN_SLOTS; ++sock) {
        claims.push_back(conn_slot_claim(sock, nullptr, nullptr, 0, 1));
        ASSERT_EQ(claims.back().slot, sock - 1000);
    }
    EXPECT_EQ(find_conn_slot(-1), -1);
    const conn_claim none = conn_slot_claim(2000, nullptr, nullptr, 0, 1);
    EXPECT_EQ(none.slot, -1);
    EXPECT_EQ(find_conn_slot(2000), -1);
    // marks on a connection without a slot change nothing
    conn_mark m = conn_mark_enter(none, CONN_GETMSG);
    EXPECT_EQ(m.at.slot, -1);
    conn_mark_return(m);

    // Closed, the connection keeps its slot until it is released.
    conn_slot_release(1010);
    EXPECT_EQ(find_conn_slot(1010), -1);
    EXPECT_EQ(conn_slot_claim(2000, nullptr, nullptr, 0, 1).slot, -1);
    conn_slot_free(claims[10]);
    EXPECT_EQ(conn_slot_claim(2000, nullptr, nullptr, 0, 1).slot, 10);
    EXPECT_EQ(find_conn_slot(2000), 10);
    // Slot 10 now belongs to the claim for socket 2000, so the stale claims[10] no longer matches
    // it and freeing it must leave socket 2000 in place.
    conn_slot_free(claims[10]);  // a claim gone already frees nothing
    EXPECT_EQ(find_conn_slot(2000), 10);
}

TEST(ConnStats, ReleaseTakesEverySlotOfTheSocket)
{
    const conn_claim a = conn_slot_claim(7, nullptr, nullptr, 0, 1);
    ASSERT_EQ(a.slot, 0);
    ASSERT_EQ(conn_slot_claim(8, nullptr, nullptr, 0, 1).slot, 1);
    const conn_claim b = conn_slot_claim(7, nullptr, nullptr, 0, 1);
    ASSERT_EQ(b.slot, 2);
    // Socket 7 holds slots 0 and 2, and one release must take both while leaving socket 8 in slot
    // 1.
    conn_slot_release(7);
    EXPECT_EQ(find_conn_slot(7), -1);
    EXPECT_EQ(find_conn_slot(8), 1);
    EXPECT_EQ(find_conn_slot(-1), 3);  // 0 and 2 are kept by their claims
    conn_slot_free(a);
    conn_slot_free(b);
    EXPECT_EQ(find_conn_slot(-1), 0);
    conn_slot_release(-1);  // releasing "no socket" leaves the table alone
    EXPECT_EQ(find_conn_slot(8), 1);
    // A claim for socket -1 is refused, so "no socket" can never occupy a slot.
    EXPECT_EQ(conn_slot_claim(-1, nullptr, nullptr, 0, 1).slot, -1);
}

TEST(ConnStats, MarksFollowEntryAndReturn)
{
    const conn_claim at = conn_slot_claim(40, nullptr, nullptr, 0, 1);
    const int i = at.slot;
    ASSERT_GE(i, 0);
    const int64_t before = time(nullptr);
    // Entering a mark sets its active flag and its called time in seconds. Returning it clears the
    // flag and sets its returned time. The put and get marks are tracked apart, so returning one
    // must leave the other active.
    conn_mark put = conn_mark_enter(at, CONN_PUTMSG);
    conn_mark get = conn_mark_enter(at, CONN_GETMSG);
    conn_slot s = slot_at(i);
    EXPECT_EQ(s.putmsg_active, 1);
    EXPECT_EQ(s.getmsg_active, 1);
    EXPECT_GE(s.putmsg_called, before);
    EXPECT_GE(s.getmsg_called, before);
    EXPECT_EQ(s.putmsg_returned, 0);

    conn_mark_return(put);
    s = slot_at(i);
    EXPECT_EQ(s.putmsg_active, 0);
    EXPECT_EQ(s.getmsg_active, 1);
    EXPECT_GE(s.putmsg_returned, s.putmsg_called);
    EXPECT_EQ(s.getmsg_returned, 0);
    conn_mark_return(get);
    s = slot_at(i);
    EXPECT_EQ(s.getmsg_active, 0);
    EXPECT_GE(s.getmsg_returned, s.getmsg_called);
}

// A connection closed during a receive and a new connection with the same
// socket number: the old receive's return and a later operation of the old
// connection stay in the old slot, out of sight, and never touch the new
// one's statistics; the old slot comes back free once released.
TEST(ConnStats, MarksNeverLandOnAnotherConnection)
{
    const conn_claim old_at = conn_slot_claim(41, nullptr, nullptr, 0, 1);
    const int i = old_at.slot;
    // The old receive is still active when its socket is released. Because the old claim is not
    // freed, the new claim for socket 41 must take another slot.
    conn_mark old_get = conn_mark_enter(old_at, CONN_GETMSG);
    conn_slot_release(41);
    const conn_claim new_at = conn_slot_claim(41, nullptr, nullptr, 0, 2);
    ASSERT_GE(new_at.slot, 0);
    ASSERT_NE(new_at.slot, i);
    EXPECT_EQ(find_conn_slot(41), new_at.slot);
    conn_mark new_get = conn_mark_enter(new_at, CONN_GETMSG);

    // Both the return of the old receive and a whole put on the old claim must land in the old
    // slot only. The new slot's stamps must stay 0, and its remote port must stay the 2 given by
    // the new claim.
    conn_mark_return(old_get);
    conn_mark_return(conn_mark_enter(old_at, CONN_PUTMSG));
    conn_slot s = slot_at(new_at.slot);
    EXPECT_EQ(s.getmsg_active, 1);  // the new receive still runs
    EXPECT_EQ(s.getmsg_returned, 0);
    EXPECT_EQ(s.putmsg_called, 0);
    EXPECT_EQ(s.putmsg_returned, 0);
    EXPECT_EQ(s.remote_port, 2);

    // Freeing resets the old slot, including the stamps the old marks wrote, and the old slot
    // becomes the first free slot again.
    conn_slot_free(old_at);
    s = slot_at(i);
    EXPECT_EQ(s.sock, -1);
    EXPECT_EQ(s.putmsg_called, 0);
    EXPECT_EQ(s.getmsg_returned, 0);
    EXPECT_EQ(find_conn_slot(-1), i);

    conn_mark_return(new_get);
    EXPECT_EQ(slot_at(new_at.slot).getmsg_active, 0);
}

TEST(ConnStats, ConcurrentClaimsNeverShareASlot)
{
    // The threads together make threads times per_thread claims, which fills the table when
    // CONN_SLOTS divides by 8. Meanwhile the reader keeps copying slots, so reads overlap with
    // claims and marks.
    constexpr int threads = 8, per_thread = CONN_SLOTS / threads;
    std::vector<int> got(threads * per_thread, -2);
    std::atomic<bool> done{false};
    // A reader copies slots while they are claimed and marked.
    std::thread reader([&] {
        while (!done.load())
            for (int i = 0; i < CONN_SLOTS; ++i)
                slot_at(i);
    });
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int k = 0; k < per_thread; ++k) {
                const int sock = 500 + t * per_thread + k;
                const conn_claim at = conn_slot_claim(sock, nullptr, nullptr, 0, 1);
                got[t * per_thread + k] = at.slot;
                conn_mark m = conn_mark_enter(at, CONN_PUTMSG);
                conn_mark_return(m);
            }
        });
    for (auto &th : pool)
        th.join();
    done.store(true);
    reader.join();
    // Distinct values with a minimum of 0 and a maximum of CONN_SLOTS-1 mean that no two claims
    // shared a slot. Index k maps to socket 500+k, the same numbering each thread used.
    std::set<int> distinct(got.begin(), got.end());
    EXPECT_EQ(distinct.size(), got.size());
    EXPECT_EQ(*distinct.begin(), 0);
    EXPECT_EQ(*distinct.rbegin(), CONN_SLOTS - 1);
    for (size_t k = 0; k < got.size(); ++k)
        EXPECT_EQ(slot_at(got[k]).sock, static_cast<int>(500 + k));
}

TEST(ConnStats, AddressOfAnotherFamily)
{
    sockaddr_storage a{};
    reinterpret_cast<sockaddr_un *>(&a)->sun_family = AF_UNIX;
    char text[32];
    // An address family other than the two IP families gives the text "<unknown>" and port 0.
    EXPECT_STREQ(addr_text(&a, text, sizeof text), "<unknown>");
    EXPECT_EQ(addr_port(&a), 0);
    char small[4];
    // A buffer of 4 holds three characters plus the terminating null, so the text is cut to "<un".
    EXPECT_STREQ(addr_text(&a, small, sizeof small), "<un");  // cut within the buffer

    auto *in = reinterpret_cast<sockaddr_in *>(&a);
    in->sin_family = AF_INET;
    in->sin_port = htons(9999);
    inet_pton(AF_INET, "10.1.2.3", &in->sin_addr);
    // The port comes back exactly as stored, in network byte order, and the address text comes
    // back in dotted form.
    EXPECT_EQ(addr_port(&a), htons(9999));
    EXPECT_STREQ(addr_text(&a, text, sizeof text), "10.1.2.3");
}
