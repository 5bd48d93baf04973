#include "core/conn_stats.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <netdb.h>
#include <netinet/in.h>

namespace {

// Built free before any code of the library runs; never destroyed.
constinit conn_slot conn_stats[CONN_SLOTS];

// Guards the table's claims, its sockets and addresses. A leaf lock:
// nothing else is taken while it is held, and it is held only for a few
// stores or the copy of one slot, so taking it is one atomic exchange; a
// waiter spins on a plain load, yielding now and then, rather than going to
// sleep. The marks do without it (conn_mark_enter).
struct table_lock {
    std::atomic<bool> held{false};

    void lock()
    {
        int spins = 0;
        while (held.exchange(true, std::memory_order_acquire)) {
            while (held.load(std::memory_order_relaxed))
                if (++spins % 64 == 0)
                    std::this_thread::yield();
        }
    }
    void unlock() { held.store(false, std::memory_order_release); }
};

constinit table_lock stats_lock;

uint64_t last_claim = 0;  // under stats_lock

int find_locked(int sock)
{
    for (int i = 0; i < CONN_SLOTS; ++i)
        if (conn_stats[i].sock == sock && (sock != -1 || conn_stats[i].claim == 0))
            return i;
    return -1;
}

template <typename T>
T mark_load(T &field)
{
    return std::atomic_ref<T>(field).load(std::memory_order_relaxed);
}

template <typename T>
void mark_store(T &field, T value)
{
    std::atomic_ref<T>(field).store(value, std::memory_order_relaxed);
}

static_assert(std::atomic_ref<int64_t>::is_always_lock_free && std::atomic_ref<int64_t>::required_alignment <= 8,
              "the marks' times are read and written whole");

} // namespace

void conn_slot_init(conn_slot *slot)
{
    *slot = conn_slot{};
}

int find_conn_slot(int sock)
{
    std::lock_guard lock(stats_lock);
    return find_locked(sock);
}

conn_claim conn_slot_claim(int sock, ssl_st *ssl, const sockaddr *remote, socklen_t remote_len, int remote_port)
{
    if (sock < 0)
        return {};
    conn_slot s;
    s.sock = sock;
    s.ssl = ssl;
    s.remote_port = remote_port;
    if (remote && remote_len > 0)
        std::memcpy(&s.remote_addr, remote, std::min<size_t>(remote_len, sizeof s.remote_addr));
    socklen_t len = sizeof s.local_addr;
    if (getsockname(sock, reinterpret_cast<sockaddr *>(&s.local_addr), &len) == 0) {
        s.local_port = addr_port(&s.local_addr);
    } else {
        s.local_addr = {};
        s.local_port = 0;
    }

    std::lock_guard lock(stats_lock);
    const int i = find_locked(-1);
    if (i < 0)
        return {};
    s.claim = ++last_claim;
    conn_stats[i] = s;
    return {i, s.claim};
}

void conn_slot_release(int sock)
{
    if (sock < 0)
        return;
    std::lock_guard lock(stats_lock);
    for (conn_slot &s : conn_stats) {
        if (s.sock != sock)
            continue;
        // What tells where the connection led goes; the marks, which
        // operations still running may write, stay until the slot is freed.
        s.sock = -1;
        s.ssl = nullptr;
        s.local_port = 0;
        s.local_addr = {};
        s.remote_port = 0;
        s.remote_addr = {};
    }
}

void conn_slot_free(const conn_claim &at)
{
    if (at.slot < 0 || at.slot >= CONN_SLOTS)
        return;
    std::lock_guard lock(stats_lock);
    if (conn_stats[at.slot].claim == at.claim)
        conn_slot_init(&conn_stats[at.slot]);
}

bool conn_slot_read(int index, conn_slot *out)
{
    if (index < 0 || index >= CONN_SLOTS)
        return false;
    std::lock_guard lock(stats_lock);
    conn_slot &s = conn_stats[index];
    out->sock = s.sock;
    out->ssl = s.ssl;
    out->local_port = s.local_port;
    out->local_addr = s.local_addr;
    out->remote_port = s.remote_port;
    out->remote_addr = s.remote_addr;
    out->putmsg_active = mark_load(s.putmsg_active);
    out->getmsg_active = mark_load(s.getmsg_active);
    out->getmsg_called = mark_load(s.getmsg_called);
    out->getmsg_returned = mark_load(s.getmsg_returned);
    out->putmsg_called = mark_load(s.putmsg_called);
    out->putmsg_returned = mark_load(s.putmsg_returned);
    out->claim = s.claim;
    return true;
}

conn_mark conn_mark_enter(const conn_claim &at, conn_op op)
{
    conn_mark m;
    m.op = op;
    if (at.slot < 0 || at.slot >= CONN_SLOTS)
        return m;
    // The slot stays this connection's until conn_slot_free, which no
    // operation on the connection outlives: no lock, no claim to check.
    conn_slot &s = conn_stats[at.slot];
    const int64_t now = std::time(nullptr);
    if (op == CONN_PUTMSG) {
        mark_store(s.putmsg_active, 1);
        mark_store(s.putmsg_called, now);
    } else {
        mark_store(s.getmsg_active, 1);
        mark_store(s.getmsg_called, now);
    }
    m.at = at;
    return m;
}

void conn_mark_return(const conn_mark &mark)
{
    if (mark.at.slot < 0)
        return;
    conn_slot &s = conn_stats[mark.at.slot];
    const int64_t now = std::time(nullptr);
    if (mark.op == CONN_PUTMSG) {
        mark_store(s.putmsg_active, 0);
        mark_store(s.putmsg_returned, now);
    } else {
        mark_store(s.getmsg_active, 0);
        mark_store(s.getmsg_returned, now);
    }
}

char *addr_text(const sockaddr_storage *addr, char *buf, int size)
{
    if (!buf || size <= 0)
        return buf;
    socklen_t len = 0;
    if (addr && addr->ss_family == AF_INET)
        len = sizeof(sockaddr_in);
    else if (addr && addr->ss_family == AF_INET6)
        len = sizeof(sockaddr_in6);
    if (len == 0 || getnameinfo(reinterpret_cast<const sockaddr *>(addr), len, buf, static_cast<socklen_t>(size),
                                nullptr, 0, NI_NUMERICHOST) != 0) {
        std::strncpy(buf, "<unknown>", static_cast<size_t>(size) - 1);
        buf[size - 1] = '\0';
    }
    return buf;
}

uint16_t addr_port(const sockaddr_storage *addr)
{
    if (!addr)
        return 0;
    if (addr->ss_family == AF_INET)
        return reinterpret_cast<const sockaddr_in *>(addr)->sin_port;
    if (addr->ss_family == AF_INET6)
        return reinterpret_cast<const sockaddr_in6 *>(addr)->sin6_port;
    return 0;
}
