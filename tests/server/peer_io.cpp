/*
 * Turns a non-blocking socket, plain or TLS, into line reads and whole writes that seem to block.
 * read_line hands out lines already in p.buf and calls receive_some only when none is buffered;
 * each call appends up to 4096 bytes. When the socket or TLS layer has nothing to give, wait_slice
 * polls for at most 50 ms, so every loop rechecks its deadline and the shared stopping flag.
 * write_all loops the same way until every byte is out. Each close path ends in close_now, which
 * frees the SSL object, closes the fd and marks the peer at eof.
 */
#include "server/peer_io.h"

#include <cerrno>
#include <chrono>

#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using clock_type = std::chrono::steady_clock;

constexpr int slice_ms = 50;
// If 1 MiB builds up with no newline, take_line hands the whole buffer out as one line, so the
// buffer stays bounded.
constexpr size_t max_line = 1 << 20;  // a longer run without newline is taken as a line

// The flag is optional; a peer with no flag set never counts as stopping.
bool stopping(const peer &p) { return p.stopping && p.stopping->load(); }

// Waits up to one slice for `events`; false when the server stops.
bool wait_slice(const peer &p, short events) {
    pollfd pfd{p.fd, events, 0};
    // The poll result is ignored: on readiness, timeout or error alike the caller just tries
    // again, so one slice bounds each wait.
    poll(&pfd, 1, slice_ms);
    return !stopping(p);
}

enum class io { data, again_read, again_write, closed };

// One receive into p.buf.
io receive_some(peer &p) {
    char chunk[4096];
    if (p.ssl) {
        // Clearing the queue first makes SSL_get_error report on this call only.
        ERR_clear_error();
        int n = SSL_read(p.ssl, chunk, sizeof chunk);
        if (n > 0) {
            p.buf.append(chunk, static_cast<size_t>(n));
            return io::data;
        }
        int e = SSL_get_error(p.ssl, n);
        if (e == SSL_ERROR_WANT_READ) return io::again_read;
        // A TLS read may need to write first, so the caller then waits for writability instead.
        if (e == SSL_ERROR_WANT_WRITE) return io::again_write;
        return io::closed;
    }
    ssize_t n = recv(p.fd, chunk, sizeof chunk, 0);
    if (n > 0) {
        p.buf.append(chunk, static_cast<size_t>(n));
        return io::data;
    }
    // n == 0, an orderly close by the client, falls through to closed, as does any other error.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return io::again_read;
    return io::closed;
}

bool take_line(peer &p, std::string &line) {
    size_t nl = p.buf.find('\n');
    if (nl == std::string::npos) {
        // With no newline the bytes stay buffered unless max_line is reached or the client has
        // closed with bytes left; e.g. "abc" then eof yields the line "abc" and an empty buffer.
        if (p.buf.size() < max_line && !(p.eof && !p.buf.empty())) return false;
        nl = p.buf.size();
    }
    line = p.buf.substr(0, nl);
    // A line that ended at a newline drops the newline too; a forced line made of the whole buffer
    // has none to drop.
    p.buf.erase(0, nl < p.buf.size() ? nl + 1 : nl);
    return true;
}

}  // namespace

read_result read_line(peer &p, std::string &line, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        // Buffered lines are handed out before eof is reported, so lines sent just before a close
        // are not lost.
        if (take_line(p, line)) return read_result::line;
        if (p.eof || p.fd < 0 || stopping(p)) return read_result::eof;
        // A negative timeout skips this check; the loop then ends only on a line, eof or stop.
        if (timeout_ms >= 0 && clock_type::now() >= deadline) return read_result::timeout;
        switch (receive_some(p)) {
        case io::data: break;
        case io::again_read: wait_slice(p, POLLIN); break;
        case io::again_write: wait_slice(p, POLLOUT); break;
        // Setting eof keeps p.buf, so the next take_line still returns a trailing partial line.
        case io::closed: p.eof = true; break;
        }
    }
}

bool write_all(peer &p, const std::string &bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        // A closed peer or a stopping server abandons the write part-way, and the caller sees
        // false.
        if (p.fd < 0 || stopping(p)) return false;
        const char *at = bytes.data() + done;
        size_t left = bytes.size() - done;
        if (p.ssl) {
            ERR_clear_error();
            int n = SSL_write(p.ssl, at, static_cast<int>(left));
            if (n > 0) {
                done += static_cast<size_t>(n);
                continue;
            }
            int e = SSL_get_error(p.ssl, n);
            if (e == SSL_ERROR_WANT_WRITE) wait_slice(p, POLLOUT);
            else if (e == SSL_ERROR_WANT_READ) wait_slice(p, POLLIN);
            else return false;
            continue;
        }
        // MSG_NOSIGNAL makes a send to a departed client fail with an error instead of raising
        // SIGPIPE.
        ssize_t n = send(p.fd, at, left, MSG_NOSIGNAL);
        if (n > 0) done += static_cast<size_t>(n);
        else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) wait_slice(p, POLLOUT);
        else return false;
    }
    return true;
}

bool tls_accept(peer &p, std::string &error, int timeout_ms) {
    auto deadline = clock_type::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        ERR_clear_error();
        int r = SSL_accept(p.ssl);
        if (r == 1) return true;
        int e = SSL_get_error(p.ssl, r);
        bool again = e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
        // Stops on a hard error, on the deadline or when the server stops; the preset text covers
        // the last two.
        if (!again || clock_type::now() >= deadline || stopping(p)) {
            char text[256] = "handshake timed out";
            if (!again) {
                // The last queued OpenSSL error gives the reason; with none queued, the
                // SSL_get_error code is reported.
                unsigned long code = ERR_peek_last_error();
                if (code) ERR_error_string_n(code, text, sizeof text);
                else snprintf(text, sizeof text, "handshake failed (error %d)", e);
            }
            error = text;
            return false;
        }
        wait_slice(p, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
    }
}

void shutdown_write(peer &p) {
    if (p.fd < 0) return;
    // SSL_shutdown sends close_notify; its result is ignored because the write side is shut next
    // anyway.
    if (p.ssl) SSL_shutdown(p.ssl);
    shutdown(p.fd, SHUT_WR);
}

void close_reset(peer &p) {
    if (p.fd < 0) return;
    linger lg{1, 0};
    // A zero linger time makes close send RST instead of FIN.
    setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    close_now(p);
}

void close_now(peer &p) {
    if (p.ssl) SSL_free(p.ssl);
    p.ssl = nullptr;
    if (p.fd >= 0) close(p.fd);
    p.fd = -1;
    // With eof set, any later read_line returns eof without touching the closed descriptor.
    p.eof = true;
}
