// Bytes over a server connection: reading through the connection's receive
// buffer, writing whole lines, and the waits of both, with the protocol's
// would-block and stall rules. Plain and TLS connections alike.
//
// A TLS socket is in non-blocking mode throughout and waits in a poll; a
// plain socket is non-blocking while it opens and blocking afterwards, where
// a connection without non-blocking operation (`nonblocking_on` clear)
// waits for input in the receive itself, and every other receive and send
// passes MSG_DONTWAIT. Every line goes out at once (TCP_NODELAY). The close
// wakes a waiting receive by shutting the socket down. No lock is held while a read
// or write waits for the socket, so one thread may write (a heartbeat) while
// another waits in a receive on the same connection. The TLS object is used
// under conn_lock only, one call at a time; a whole line is written under
// write_lock, so lines from two threads never interleave.
#pragma once

#include <cstdint>
#include <mutex>

#include "core/records.h"

// A turn at reading a connection's input (its receive buffer and socket):
// one reader at a time, so two threads never consume the same octets and
// no reader takes a reply meant for another. A message receive waits for
// its turn on a blocking connection, as it would wait for the input itself,
// and is refused at once on a non-blocking one. A control exchange (a line
// and its reply) is refused at once whenever another reader holds the turn:
// a receive waiting for a message could hold it for any time. The caller
// fails a refused turn with WSAEWOULDBLOCK. The close needs no turn: it
// wakes the reader, which then lets go.
struct read_turn {
    std::unique_lock<word_lock> lock;

    read_turn(remote_conn *conn, bool may_wait) : lock(conn->read_lock, std::defer_lock)
    {
        if (may_wait)
            lock.lock();
        else
            (void)lock.try_lock();
    }
    bool held() const { return lock.owns_lock(); }
};

// One wait slice, and the most slices a read or write may wait once its
// transfer has begun on a non-blocking connection.
constexpr int WAIT_SLICE_MS = 50;
constexpr int MAX_WAIT_SLICES = 100;

// Reads up to size bytes: what the receive buffer holds, or else what one
// receive delivers. Returns the count (1 to size), 0 when the server has
// closed the connection (library errno 0), or -1 with the library errno:
// EBADF once the connection is closing, WSAEWOULDBLOCK on a non-blocking
// connection with nothing of the current reply received, C_BADMSG when a
// started reply stalls for MAX_WAIT_SLICES slices or its call's bound has
// passed (nonblocking_call_bound), WSAETIMEDOUT once the deadline of
// set_io_deadline has passed, or the socket's error.
// check: a TLS receive first makes sure the descriptor still exists.
int32_t remote_read(remote_conn *conn, void *buf, int32_t size, uint8_t check);

// One byte, from the buffer when it holds one: 1, 0 or -1 as remote_read.
inline int32_t remote_read_byte(remote_conn *conn, char *c, uint8_t check)
{
    if (conn->rx_pos < conn->rx_len && !conn->closing.load(std::memory_order_acquire)) {
        *c = static_cast<char>(conn->rx[conn->rx_pos++]);
        conn->reply_started = 1;
        return 1;
    }
    return remote_read(conn, c, 1, check);
}

// Makes sure the receive buffer holds input, reading once when it is
// empty; nothing is consumed. 1, or 0 and -1 as remote_read.
inline int32_t remote_fill(remote_conn *conn, uint8_t check)
{
    if (conn->rx_pos < conn->rx_len && !conn->closing.load(std::memory_order_acquire))
        return 1;
    char first;
    const int32_t r = remote_read(conn, &first, 1, check);
    if (r == 1)
        --conn->rx_pos;  // put back
    return r;
}

// Writes all len bytes as one step: len, or -1 with the library errno
// (EBADF once closing, WSAEWOULDBLOCK when nothing could be sent on a
// non-blocking connection, C_BADMSG for a stalled transfer, the socket's
// error). Never raises SIGPIPE.
int32_t remote_write(remote_conn *conn, const void *data, int32_t len);

// The same for a line that must not wait to begin, whatever the
// connection's mode: when another line is being written, or the socket
// cannot take any of it now (a server that has stopped reading), nothing is
// written and -1 comes back with WSAEWOULDBLOCK. A line that has begun is
// completed as on a non-blocking connection.
int32_t remote_write_now(remote_conn *conn, const void *data, int32_t len);

// 1 when the connection has input (buffered or on the socket) / room to
// write, 0 when not within one slice, -1 (EBADF for no socket or a closing
// connection, else the socket's error).
int32_t wait_readable(remote_conn *conn);
int32_t wait_writable(remote_conn *conn);

// Waits up to ms milliseconds (negative: without limit) for input; the
// result as wait_readable.
int32_t wait_input(remote_conn *conn, int ms);

// Waits up to ms milliseconds for the socket itself to become readable
// (the server sent or closed), whatever the buffer holds.
int32_t wait_socket_input(remote_conn *conn, int ms);

// Bounds every read and write on the connection from now on to ms
// milliseconds in all (0: no bound): when they are up, a read or write that
// would receive, send or wait fails with WSAETIMEDOUT instead.
void set_io_deadline(remote_conn *conn, int ms);

// Switches a connection opened for non-blocking operation to it, once.
void switch_nonblocking(remote_conn *conn);

// Bounds a receive or control exchange on a non-blocking connection as a
// whole, from where the call begins to read to where it returns: its reads
// may take MAX_WAIT_SLICES slices in all, however the server spaces its
// octets, and past that a read fails with C_BADMSG as a stalled transfer
// does. A non-blocking call returns WSAEWOULDBLOCK at once when nothing of
// its reply has come, so this is also the bound of a reply once begun. A
// connection in blocking operation (and so the open) is left as it is;
// lines written meanwhile are not bounded by it. Cleared when the call
// ends, so the next call starts afresh.
struct nonblocking_call_bound {
    remote_conn *conn;
    explicit nonblocking_call_bound(remote_conn *c);
    ~nonblocking_call_bound();
    nonblocking_call_bound(const nonblocking_call_bound &) = delete;
    nonblocking_call_bound &operator=(const nonblocking_call_bound &) = delete;
};
