#include "transport/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include "core/conn_stats.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/msg_text.h"
#include "transport/tls_bio.h"
#include "transport/tls_peer.h"
#include "transport/tls_setup.h"
#include "transport/token_reader.h"

namespace {

// The connection as a fresh open finds it: nothing held, nothing buffered.
void reset_conn(remote_conn *c)
{
    c->sock = -1;
    c->ssl = nullptr;
    c->o_ndelay = 0;
    c->nonblocking_on = 0;
    c->reply_started = 0;
    c->closing = 0;
    c->wait_limit_ms = -1;
    c->deadline_ms = 0;
    c->call_deadline_ms = 0;
    c->rx_pos = c->rx_len = 0;
}

// The resolved server address: the first IPv6 entry, else the first IPv4.
struct picked_addr {
    addrinfo entry{};
    sockaddr_storage addr{};
};

bool pick_address(const char *host, uint16_t port, picked_addr *out)
{
    char port_text[16];
    std::snprintf(port_text, sizeof port_text, "%u", static_cast<unsigned>(port));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    in6_addr a6;
    in_addr a4;
    if (inet_pton(AF_INET6, host, &a6) == 1) {
        hints.ai_family = AF_INET6;
        hints.ai_flags = AI_NUMERICHOST;
    } else if (inet_pton(AF_INET, host, &a4) == 1) {
        hints.ai_family = AF_INET;
        hints.ai_flags = AI_NUMERICHOST;
    }
    addrinfo *list = nullptr;
    if (getaddrinfo(host, port_text, &hints, &list) != 0)
        return false;
    const addrinfo *chosen = nullptr;
    for (const addrinfo *a = list; a && !chosen; a = a->ai_next)
        if (a->ai_family == AF_INET6)
            chosen = a;
    for (const addrinfo *a = list; a && !chosen; a = a->ai_next)
        if (a->ai_family == AF_INET)
            chosen = a;
    if (chosen && chosen->ai_addrlen <= sizeof out->addr) {
        out->entry = *chosen;
        std::memcpy(&out->addr, chosen->ai_addr, chosen->ai_addrlen);
        out->entry.ai_addr = reinterpret_cast<sockaddr *>(&out->addr);
        out->entry.ai_canonname = nullptr;
        out->entry.ai_next = nullptr;
    } else {
        chosen = nullptr;
    }
    freeaddrinfo(list);
    return chosen != nullptr;
}

// Connects the non-blocking socket within the limit: 0 or an errno value.
int connect_bounded(int fd, const picked_addr &a)
{
    if (connect(fd, a.entry.ai_addr, a.entry.ai_addrlen) == 0)
        return 0;
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    pollfd p{fd, POLLOUT, 0};
    int r;
    do
        r = poll(&p, 1, CONNECT_LIMIT_MS);
    while (r < 0 && errno == EINTR);
    if (r == 0)
        return ETIMEDOUT;
    if (r < 0)
        return errno;
    int err = 0;
    socklen_t len = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
        return errno;
    return err;
}

// Runs the TLS handshake within the connect limit; true when it completed.
bool tls_handshake(SSL *ssl, int fd)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(CONNECT_LIMIT_MS);
    for (;;) {
        ERR_clear_error();
        const int r = SSL_connect(ssl);
        if (r > 0)
            return true;
        const int err = SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        if (poll(&p, 1, static_cast<int>(left.count())) < 0 && errno != EINTR)
            return false;
    }
}

// Gives up a connection under construction: error e, nothing kept.
int abandon(remote_conn *c, int fd, SSL *ssl, int e)
{
    if (ssl)
        SSL_free(ssl);
    if (fd >= 0)
        close(fd);
    reset_conn(c);
    return fail_with_errno(e);
}

// Marks the connection closed and shuts its socket down on every exit of
// the close, the failing ones included; what it holds is freed by
// remote_release.
struct close_guard {
    remote_conn *conn;
    int sock;
    explicit close_guard(remote_conn *c) : conn(c), sock(c->sock) {}
    close_guard(const close_guard &) = delete;
    close_guard &operator=(const close_guard &) = delete;
    ~close_guard()
    {
        conn->closing.store(1, std::memory_order_release);
        if (sock >= 0)
            shutdown(sock, SHUT_RDWR);
    }
};

} // namespace

int32_t remote_connect(remote_conn *conn, const char *host, int32_t mode, uint16_t port, int32_t tls,
                       int32_t verify_host, uint8_t *hb_ok)
{
    reset_conn(conn);
    picked_addr a;
    if (!host || !pick_address(host, port, &a))
        return fail_with_errno(LIB_ENOENT);

    SSL *ssl = nullptr;
    if (tls) {
        api_guard lock(api_lock());
        if (!tls_ctx && tls_init() != 0)
            return fail_with_errno(C_SSL_INIT_FAILED);
        ssl = SSL_new(tls_ctx);
        if (!ssl)
            return fail_with_errno(C_SSL_INIT_FAILED);
    }

    const int fd = socket(a.entry.ai_family, a.entry.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.entry.ai_protocol);
    if (fd < 0)
        return abandon(conn, -1, ssl, winsock_errno(errno));
    const linger no_linger{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &no_linger, sizeof no_linger);
    // Every line goes out at once: a line written right after one that gets
    // no reply ("+ I", "+ T", "h") must not wait for the server's delayed
    // acknowledgement of it.
    const int nodelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &nodelay, sizeof nodelay);
    if (const int e = connect_bounded(fd, a))
        return abandon(conn, fd, ssl, winsock_errno(e));

    if (ssl) {
        BIO *bio = socket_bio_new(fd);
        if (!bio)
            return abandon(conn, fd, ssl, C_SSL_INIT_FAILED);
        SSL_set_bio(ssl, bio, bio);
        if (!tls_handshake(ssl, fd))
            return abandon(conn, fd, ssl, C_SSL_CONNECT_FAILED);
        int r;
        {
            api_guard lock(api_lock());
            r = tls_check_peer(ssl, verify_host, &a.entry);
        }
        if (r != 0) {
            SSL_shutdown(ssl);
            shutdown(fd, SHUT_RDWR);
            return abandon(conn, fd, ssl, r);
        }
        SSL_set_mode(ssl, SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    }

    if (remote_open_exchange(conn, fd, ssl, mode, hb_ok) != 0)
        return -1;
    conn->stats = conn_slot_claim(fd, ssl, a.entry.ai_addr, a.entry.ai_addrlen, port);
    return 0;
}

namespace {

// The error number of a refused open. A negative code is the server's own
// C_ code and passes through; 2 stands for "no such node" (C_NOENT). Any
// other positive code, and a reply that is not an "O" line, becomes 1002,
// so that a code such as 4 or 9 can never pose as an interrupted call or a
// bad descriptor: the caller sees C_OSER.
int32_t open_refusal(const char *letter, const char *code)
{
    constexpr int32_t BAD_OPEN_REPLY = 1002;
    if (std::strcmp(letter, "O") != 0)
        return BAD_OPEN_REPLY;
    const int32_t value = dec_value(code);
    return (value < 0 || value == LIB_ENOENT) ? value : BAD_OPEN_REPLY;
}

} // namespace

int32_t remote_open_exchange(remote_conn *conn, int fd, ssl_st *ssl, int32_t mode, uint8_t *hb_ok)
{
    reset_conn(conn);
    conn->sock = fd;
    conn->ssl = ssl;
    conn->o_ndelay = (mode & 4) ? 1 : 0;
    set_io_deadline(conn, CONNECT_LIMIT_MS);

    char line[16];
    const int n = std::snprintf(line, sizeof line, "o %.2d\n", mode & ~4);
    if (remote_write(conn, line, n) <= 0)
        return abandon(conn, fd, ssl, lib_errno() ? lib_errno() : LIB_ENXIO);

    char letter[4];
    char code[16];
    if (remote_scan(0, conn, "ss", {scan_text(letter), scan_text(code)}) != 0)
        return abandon(conn, fd, ssl, lib_errno());
    if (std::strcmp(letter, "O") != 0 || code[0] != '0')
        return abandon(conn, fd, ssl, open_refusal(letter, code));

    *hb_ok = std::strcmp(code, "00") == 0 ? 1 : 0;
    set_io_deadline(conn, 0);
    return 0;
}

namespace {

// Writes "+ v 10" and reads the "+ V" reply line whole, in whatever pieces
// it arrives; nothing after its newline is consumed. The version as
// remote_get_version gives it.
int32_t version_exchange(remote_conn *conn)
{
    char line[16];
    const int n = std::snprintf(line, sizeof line, "+ v %d\n", PROTOCOL_VERSION);
    if (remote_write(conn, line, n) <= 0)
        return -1;
    conn->reply_started = 0;
    // Room for far more than "+ V" and a version; a longer line is no
    // version reply.
    char reply[64] = {};
    if (!remote_read_line(0, conn, reply, sizeof reply))
        return -1;

    // "+ V" and the version: from the fifth byte to the end of the line (or
    // a zero in it), blanks passed over, at most four characters.
    char text[5] = {};
    if (reply[2] == 'V') {
        int k = 0;
        for (size_t i = 4; i < sizeof reply && reply[i] != '\0' && k < 4; ++i)
            if (reply[i] != ' ')
                text[k++] = reply[i];
    }
    if (text[0] == 'C')
        return 9;
    const int32_t v = dec_value(text);
    return v >= 1 ? v : -1;
}

} // namespace

int32_t remote_get_version(remote_conn *conn)
{
    // The exchange as a whole, every piece of the reply included, is bounded
    // by its limit; a server that is silent, slow or trickles gives no
    // version.
    set_io_deadline(conn, VERSION_LIMIT_MS);
    const int32_t v = version_exchange(conn);
    set_io_deadline(conn, 0);
    return v;
}

int32_t remote_check_version(remote_conn *conn, const char *host, int32_t mode, uint16_t port, uint8_t *hb_ok,
                             int32_t *version)
{
    const int32_t v = remote_get_version(conn);
    *version = v;
    if (v >= PROTOCOL_VERSION || conn->ssl)
        return 0;
    // An older server, or one that did not answer: open once more without
    // the exchange.
    conn_slot_release(conn->sock);
    remote_release(conn);
    return remote_connect(conn, host, mode, port, 0, 0, hb_ok);
}

int32_t remote_open(remote_conn *conn, const char *host, int32_t mode, uint16_t port, int32_t tls,
                    int32_t verify_host, uint8_t *hb_ok, int32_t *version)
{
    *version = -1;
    *hb_ok = 0;
    if (remote_connect(conn, host, mode, port, tls, verify_host, hb_ok) != 0)
        return -1;
    if (remote_check_version(conn, host, mode, port, hb_ok, version) != 0)
        return -1;
    // A plain socket waits in the receive itself from now on (see
    // receive_once); every other call on it passes MSG_DONTWAIT or polls.
    // A TLS socket stays non-blocking: its waits run outside the lock that
    // guards its TLS object.
    // The socket was made with no status flag but O_NONBLOCK, so clearing
    // them all clears that one.
    if (!conn->ssl)
        fcntl(conn->sock, F_SETFL, 0);
    return 0;
}

int32_t remote_close_begin(remote_conn *conn, bool at_once)
{
    conn_slot_release(conn->sock);
    if ((at_once ? remote_write_now(conn, "c\n", 2) : remote_write(conn, "c\n", 2)) > 0)
        return 0;
    close_guard guard(conn);
    return -1;
}

void remote_close_end(remote_conn *conn)
{
    close_guard guard(conn);
    conn->closing.store(1, std::memory_order_release);
    if (conn->ssl) {
        std::lock_guard<std::recursive_mutex> lock(conn->conn_lock);
        if (SSL_shutdown(conn->ssl) == 0)
            SSL_shutdown(conn->ssl);
    }
}

int32_t remote_close(remote_conn *conn)
{
    if (remote_close_begin(conn, false) != 0)
        return -1;
    for (int i = 0; i < CLOSE_WAIT_SLICES; ++i) {
        const int r = wait_socket_input(conn, WAIT_SLICE_MS);
        if (r == 0)
            continue;
        if (r > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(WAIT_SLICE_MS));
        break;
    }
    remote_close_end(conn);
    return 0;
}

void remote_release(remote_conn *conn)
{
    // No message operation runs on the connection any more: its statistics
    // slot may go to another connection.
    conn_slot_free(conn->stats);
    conn->stats = conn_claim{};
    if (conn->ssl) {
        SSL_free(conn->ssl);
        conn->ssl = nullptr;
    }
    if (conn->sock >= 0) {
        close(conn->sock);
        conn->sock = -1;
    }
    conn->closing.store(1, std::memory_order_release);
    conn->rx_pos = conn->rx_len = 0;
}
