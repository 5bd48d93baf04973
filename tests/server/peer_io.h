// Byte and line I/O on one accepted connection, plain or TLS. The socket is
// non-blocking; every wait polls in short slices so a stopping server is
// noticed quickly. One thread owns a peer and does all its I/O.
#pragma once

#include <atomic>
#include <string>

#include <openssl/ssl.h>

struct peer {
    int fd = -1;
    SSL *ssl = nullptr;             // null for a plain connection
    std::string buf;                // bytes received, not yet taken as lines
    bool eof = false;               // the client closed (or the connection failed)
    const std::atomic<bool> *stopping = nullptr;
};

enum class read_result { line, eof, timeout };

// The next line without its newline. A partial line left when the client
// closes is returned as a line of its own before eof. timeout_ms < 0 waits
// until the client closes or the server stops.
read_result read_line(peer &p, std::string &line, int timeout_ms);

// Writes all of `bytes`; false when the connection failed or the server stops.
bool write_all(peer &p, const std::string &bytes);

// Runs the TLS handshake on `p` (whose ssl is set); false on failure, with
// OpenSSL's reason in `error`.
bool tls_accept(peer &p, std::string &error, int timeout_ms);

// Orderly close: close_notify under TLS, then FIN; keeps reading for up to
// `linger_ms` so the client's last lines are recorded by `on_line`, then
// closes the socket.
template <typename F> void close_orderly(peer &p, int linger_ms, F on_line);

// Abortive close: the client sees a reset.
void close_reset(peer &p);

// Releases the TLS object and socket (no-op when already closed).
void close_now(peer &p);

void shutdown_write(peer &p);

template <typename F> void close_orderly(peer &p, int linger_ms, F on_line) {
    shutdown_write(p);
    std::string line;
    while (read_line(p, line, linger_ms) == read_result::line)
        on_line(line);
    close_now(p);
}
