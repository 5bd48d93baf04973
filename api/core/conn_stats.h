// Connection statistics: one process-wide table with a slot for each open
// server connection, telling the debug report where a failing connection
// leads, whether TLS is on and whether a message write or receive was under
// way and since when. Nothing in the library decides anything by it.
#pragma once

#include <cstdint>
#include <sys/socket.h>

struct ssl_st;

constexpr int CONN_SLOTS = 64;

struct conn_slot {
    int32_t sock = -1;              // the connection's socket; -1: free
    ssl_st *ssl = nullptr;          // its TLS object, or null
    int32_t local_port = 0;         // local port, network byte order
    sockaddr_storage local_addr{};  // local end; zero-filled when unknown
    int32_t remote_port = 0;        // server port, host byte order
    sockaddr_storage remote_addr{}; // server address as resolved
    // The marks: written by the connection's message operations without
    // the table's lock, each on its own (conn_mark_enter), and read one by
    // one; the times aligned so that each is read and written whole.
    int32_t putmsg_active = 0;      // 1 while a message write runs
    int32_t getmsg_active = 0;      // 1 while a message receive runs
    alignas(8) int64_t getmsg_called = 0;  // calendar times, seconds
    alignas(8) int64_t getmsg_returned = 0;
    alignas(8) int64_t putmsg_called = 0;
    alignas(8) int64_t putmsg_returned = 0;
    // Number of the claim that holds the slot (0 while free). A released
    // slot (socket -1) is kept by its claim until conn_slot_free, so that
    // the marks of operations still running on the closed connection never
    // land on another connection's slot.
    uint64_t claim = 0;
};
static_assert(sizeof(sockaddr_storage) == 128, "socket addresses take 128 bytes");

// Makes slot free: socket -1, everything else zero.
void conn_slot_init(conn_slot *slot);

// Index of the first slot holding sock (-1 finds the first free slot), or
// -1 when there is none.
int find_conn_slot(int sock);

// A connection's hold on its slot: the index and the number of the claim;
// slot -1 for none. The connection keeps it, so marking an operation goes
// straight to the slot instead of searching the table for the socket.
struct conn_claim {
    int slot = -1;
    uint64_t claim = 0;
};

// Claims a free slot for a connection the server has accepted: its socket,
// TLS object, server address (`remote_len` octets of `remote`) and port
// (host byte order), and the socket's local end. Taking the free slot is one
// step, so two connections never share a slot. Slot -1 when every slot is
// taken (the connection then works without statistics).
conn_claim conn_slot_claim(int sock, ssl_st *ssl, const sockaddr *remote, socklen_t remote_len, int remote_port);

// Releases every slot holding sock, as the connection closes: the slot no
// longer holds the socket and no longer tells where it led (socket -1, TLS
// object, ports and addresses cleared), so find_conn_slot finds no record
// of it. Its claim keeps it from other connections until conn_slot_free.
void conn_slot_release(int sock);

// Frees the slot of claim `at` for other connections, everything in it
// cleared; run once no message operation runs on the connection any more
// (when the connection itself is released). Nothing when the claim is gone.
void conn_slot_free(const conn_claim &at);

// A copy of slot `index` taken in one step; false for an index out of range.
bool conn_slot_read(int index, conn_slot *out);

// Marks of the two message operations.
enum conn_op { CONN_PUTMSG, CONN_GETMSG };

// What an operation marked on entry, to mark its return in the same claim.
struct conn_mark {
    conn_claim at;
    conn_op op = CONN_PUTMSG;
};

// Entry into operation op on the connection that holds claim `at`: its
// slot's flag set and call time noted (nothing when it has no slot). Runs
// between the claim and its conn_slot_free, so the slot is the
// connection's own and takes no lock; once the connection is released the
// marks go unseen.
conn_mark conn_mark_enter(const conn_claim &at, conn_op op);

// Return from the operation: the flag cleared and the return time noted.
void conn_mark_return(const conn_mark &mark);

// Numeric host text of an IPv4 or IPv6 socket address into buf (size
// octets), or "<unknown>" for another family or when conversion fails.
// Returns buf.
char *addr_text(const sockaddr_storage *addr, char *buf, int size);

// Port field (network byte order) of an IPv4 or IPv6 socket address; 0 for
// another family.
uint16_t addr_port(const sockaddr_storage *addr);
