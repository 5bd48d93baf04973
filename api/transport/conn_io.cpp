#include "transport/conn_io.h"

#include <poll.h>
#include <sys/socket.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/registry.h"
#include "platform/lib_errno.h"

namespace {

// Outcome of one receive or send attempt.
enum class io_step { done, closed, failed, want_read, want_write };

bool closing(const remote_conn *c)
{
    return c->closing.load(std::memory_order_acquire) != 0;
}

int64_t now_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Milliseconds left before the connection's deadline: -1 for no deadline,
// else 0 or more.
int64_t deadline_left(const remote_conn *c)
{
    if (c->deadline_ms == 0)
        return -1;
    const int64_t left = c->deadline_ms - now_ms();
    return left > 0 ? left : 0;
}

// The limit of one blocking wait: the connection's wait limit, cut to what
// is left before its deadline; negative for no limit.
int blocking_wait_ms(const remote_conn *c)
{
    const int64_t left = deadline_left(c);
    if (left < 0)
        return c->wait_limit_ms;
    if (c->wait_limit_ms >= 0 && c->wait_limit_ms < left)
        return c->wait_limit_ms;
    return static_cast<int>(left);
}

// One poll of the connection's socket; 1 ready, 0 not within ms
// (negative: no limit), -1 with the library errno.
int poll_sock(const remote_conn *c, short events, int ms)
{
    if (c->sock < 0 || closing(c))
        return fail_with_errno(LIB_EBADF);
    pollfd p{c->sock, events, 0};
    for (;;) {
        const int r = poll(&p, 1, ms);
        if (r >= 0)
            return r > 0 ? 1 : 0;
        if (errno != EINTR)
            return fail_with_errno(winsock_errno(errno));
    }
}

// Decrypted or received octets already waiting inside the TLS object.
bool tls_has_input(remote_conn *c)
{
    if (!c->ssl)
        return false;
    std::lock_guard<std::recursive_mutex> lock(c->conn_lock);
    return SSL_has_pending(c->ssl) != 0;
}

// Outcome of a failed TLS call with its error and the errno it left.
io_step tls_outcome(int ssl_error, int e)
{
    switch (ssl_error) {
    case SSL_ERROR_WANT_READ: return io_step::want_read;
    case SSL_ERROR_WANT_WRITE: return io_step::want_write;
    case SSL_ERROR_ZERO_RETURN: return io_step::closed;
    default:
        if (e == EAGAIN || e == EWOULDBLOCK)
            return io_step::want_read;
        if (e == 0)
            return io_step::closed;  // the server ended the connection
        set_lib_errno(winsock_errno(e));
        return io_step::failed;
    }
}

// The outcome of one TLS read or write: its result and, when it failed,
// the TLS error and the errno it left.
struct tls_result {
    int n;
    int err;
    int e;
};

// Runs one TLS read or write under the connection lock, which is held for
// that single call and never across a wait.
template <class Op> tls_result tls_call(remote_conn *c, Op op)
{
    std::lock_guard<std::recursive_mutex> lock(c->conn_lock);
    ERR_clear_error();
    errno = 0;
    tls_result r{op(c->ssl), SSL_ERROR_NONE, 0};
    r.e = errno;
    if (r.n <= 0)
        r.err = SSL_get_error(c->ssl, r.n);
    return r;
}

// One receive into the empty buffer; nb: the connection is read as
// non-blocking.
io_step receive_once(remote_conn *c, bool nb)
{
    c->rx_pos = c->rx_len = 0;
    if (c->ssl) {
        const tls_result r = tls_call(c, [c](SSL *ssl) { return SSL_read(ssl, c->rx, RX_BUF_SIZE); });
        if (r.n > 0) {
            c->rx_len = static_cast<uint32_t>(r.n);
            return io_step::done;
        }
        return tls_outcome(r.err, r.e);
    }
    // A blocking connection without a time limit waits in the receive
    // itself, as a plain client does: one system call per arrival instead of
    // a failed receive, a poll and a second receive. The close wakes it with
    // its shutdown. Where the socket is still non-blocking (during the open)
    // the receive just reports EAGAIN and the caller polls.
    const bool wait_here = !nb && c->deadline_ms == 0 && c->wait_limit_ms < 0;
    const int flags = wait_here ? 0 : MSG_DONTWAIT;
    for (;;) {
        const ssize_t n = recv(c->sock, c->rx, RX_BUF_SIZE, flags);
        if (n > 0) {
            c->rx_len = static_cast<uint32_t>(n);
            return io_step::done;
        }
        if (n == 0)
            return io_step::closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return io_step::want_read;
        set_lib_errno(winsock_errno(errno));
        return io_step::failed;
    }
}

// One send of part of a line; *sent grows by what went out.
io_step send_once(remote_conn *c, const char *p, int32_t len, int32_t *sent)
{
    if (c->ssl) {
        const tls_result r = tls_call(c, [p, len](SSL *ssl) { return SSL_write(ssl, p, len); });
        if (r.n > 0) {
            *sent += r.n;
            return io_step::done;
        }
        const int e = r.e;
        switch (r.err) {
        case SSL_ERROR_WANT_READ: return io_step::want_read;
        case SSL_ERROR_WANT_WRITE: return io_step::want_write;
        default:
            if (e == EAGAIN || e == EWOULDBLOCK)
                return io_step::want_write;
            set_lib_errno(e != 0 ? winsock_errno(e) : WSAECONNRESET);
            return io_step::failed;
        }
    }
    for (;;) {
        const ssize_t n = send(c->sock, p, static_cast<size_t>(len), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            *sent += static_cast<int32_t>(n);
            return io_step::done;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return io_step::want_write;
        set_lib_errno(n == 0 ? WSAECONNRESET : winsock_errno(errno));
        return io_step::failed;
    }
}

// True once the steady-clock time `until` (0: none) has passed.
bool past(int64_t until)
{
    return until != 0 && now_ms() >= until;
}

// Waits for the socket to become ready for the step; on a connection
// without non-blocking operation without limit (but for the connection's
// deadline), else in slices of which *slices counts those that found it not
// ready, and no later than `until` (0: none). 0 ready, -1 failed.
int await(remote_conn *c, io_step want, bool nb, int *slices, int stalled_error, int64_t until)
{
    const short ev = want == io_step::want_write ? POLLOUT : POLLIN;
    for (;;) {
        if (!nb) {
            const int r = poll_sock(c, ev, blocking_wait_ms(c));
            if (r < 0)
                return -1;
            if (closing(c))
                return fail_with_errno(LIB_EBADF);
            return r == 1 ? 0 : fail_with_errno(WSAETIMEDOUT);
        }
        if (*slices >= MAX_WAIT_SLICES || past(until))
            return fail_with_errno(stalled_error);
        const int r = poll_sock(c, ev, WAIT_SLICE_MS);
        if (r < 0)
            return -1;
        if (closing(c))
            return fail_with_errno(LIB_EBADF);
        if (r == 1)
            return 0;
        ++*slices;
    }
}

// Fills the empty buffer with one receive, waiting as the rules say.
// The count, 0 (server closed, errno 0) or -1.
[[gnu::hot]] int32_t fill(remote_conn *c, uint8_t check, bool nb)
{
    int slices = 0;
    for (;;) {
        if (c->sock < 0 || closing(c))
            return fail_with_errno(LIB_EBADF);
        if (c->ssl && check && !find_fd_rec(c->sock))
            return fail_with_errno(LIB_EBADF);
        if (deadline_left(c) == 0)
            return fail_with_errno(WSAETIMEDOUT);
        if (nb && past(c->call_deadline_ms))
            return fail_with_errno(C_BADMSG);
        const io_step s = receive_once(c, nb);
        if (s != io_step::done && closing(c))
            return fail_with_errno(LIB_EBADF);
        switch (s) {
        case io_step::done: return static_cast<int32_t>(c->rx_len);
        case io_step::closed: set_lib_errno(0); return 0;
        case io_step::failed: return -1;
        default: break;
        }
        // Nothing of the current reply yet on a non-blocking connection:
        // the caller hears so at once. A reply that has begun is waited for
        // in slices, within its call's bound.
        if (nb && !c->reply_started)
            return fail_with_errno(WSAEWOULDBLOCK);
        if (await(c, s, nb, &slices, C_BADMSG, nb ? c->call_deadline_ms : 0) < 0)
            return -1;
    }
}

int32_t read_common(remote_conn *c, void *buf, int32_t size, uint8_t check, bool nb)
{
    if (c->sock < 0 || closing(c))
        return fail_with_errno(LIB_EBADF);
    if (size <= 0)
        return fail_with_errno(LIB_EINVAL);
    if (c->rx_pos >= c->rx_len) {
        const int32_t n = fill(c, check, nb);
        if (n <= 0)
            return n;
    }
    uint32_t n = c->rx_len - c->rx_pos;
    if (n > static_cast<uint32_t>(size))
        n = static_cast<uint32_t>(size);
    std::memcpy(buf, c->rx + c->rx_pos, n);
    c->rx_pos += n;
    c->reply_started = 1;
    return static_cast<int32_t>(n);
}

} // namespace

int32_t remote_read(remote_conn *conn, void *buf, int32_t size, uint8_t check)
{
    return read_common(conn, buf, size, check, conn->nonblocking_on.load() != 0);
}

namespace {

// Writes a whole line under the connection's line lock. now: the line goes
// only if it can go at once, as on a non-blocking connection, and a line
// lock held by another writer counts as "not at once" too.
[[gnu::hot]] int32_t write_line(remote_conn *conn, const void *data, int32_t len, bool now)
{
    if (len < 0)
        return fail_with_errno(LIB_EINVAL);
    std::unique_lock<word_lock> line(conn->write_lock, std::defer_lock);
    if (!now)
        line.lock();
    else if (!line.try_lock())
        return fail_with_errno(WSAEWOULDBLOCK);
    const char *p = static_cast<const char *>(data);
    int32_t sent = 0;
    int slices = 0;
    bool started = false;
    while (sent < len) {
        if (conn->sock < 0 || closing(conn))
            return fail_with_errno(LIB_EBADF);
        if (deadline_left(conn) == 0)
            return fail_with_errno(WSAETIMEDOUT);
        const bool nb = now || conn->nonblocking_on.load() != 0;
        // On a non-blocking TLS connection find out first whether anything
        // can go at all: a TLS write that has begun must be completed with
        // the same line, so it is not abandoned half-way.
        if (nb && !started && conn->ssl && poll_sock(conn, POLLOUT, 0) == 0)
            return fail_with_errno(WSAEWOULDBLOCK);
        const io_step s = send_once(conn, p + sent, len - sent, &sent);
        started = true;
        if (s == io_step::done)
            continue;
        if (s == io_step::failed)
            return closing(conn) ? fail_with_errno(LIB_EBADF) : -1;
        if (nb && sent == 0 && !conn->ssl)
            return fail_with_errno(WSAEWOULDBLOCK);
        if (await(conn, s, nb, &slices, C_BADMSG, 0) < 0)
            return -1;
    }
    return len;
}

} // namespace

int32_t remote_write(remote_conn *conn, const void *data, int32_t len)
{
    return write_line(conn, data, len, false);
}

int32_t remote_write_now(remote_conn *conn, const void *data, int32_t len)
{
    return write_line(conn, data, len, true);
}

int32_t wait_input(remote_conn *conn, int ms)
{
    if (conn->sock < 0 || closing(conn))
        return fail_with_errno(LIB_EBADF);
    if (conn->rx_pos < conn->rx_len || tls_has_input(conn))
        return 1;
    return poll_sock(conn, POLLIN, ms);
}

int32_t wait_socket_input(remote_conn *conn, int ms)
{
    return poll_sock(conn, POLLIN, ms);
}

int32_t wait_readable(remote_conn *conn)
{
    return wait_input(conn, WAIT_SLICE_MS);
}

int32_t wait_writable(remote_conn *conn)
{
    return poll_sock(conn, POLLOUT, WAIT_SLICE_MS);
}

void set_io_deadline(remote_conn *conn, int ms)
{
    conn->deadline_ms = ms > 0 ? now_ms() + ms : 0;
}

[[gnu::hot]] void switch_nonblocking(remote_conn *conn)
{
    if (!conn->o_ndelay || conn->nonblocking_on.load())
        return;
    if (conn->ssl) {
        std::lock_guard<std::recursive_mutex> lock(conn->conn_lock);
        SSL_set_mode(conn->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }
    conn->nonblocking_on = 1;
}

nonblocking_call_bound::nonblocking_call_bound(remote_conn *c) : conn(c)
{
    conn->call_deadline_ms =
        conn->nonblocking_on.load() ? now_ms() + static_cast<int64_t>(MAX_WAIT_SLICES) * WAIT_SLICE_MS : 0;
}

nonblocking_call_bound::~nonblocking_call_bound()
{
    conn->call_deadline_ms = 0;
}
