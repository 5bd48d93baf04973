/*
 * Runs a TLS server for tests on its own thread, accepting connections on a port the kernel picks.
 * The constructor loads the certificate files, binds and listens, then starts run; if any step
 * fails, ok() is false and no thread is started. run serves one connection at a time through
 * serve, which appends a tls_peer_seen under the lock and notifies wait_seen. The destructor sets
 * stop, which run checks between polls, and joins the thread before freeing the socket and the
 * context.
 */
#include "support/tls_test_server.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/test_certs.h"

namespace {

// Accepts every client certificate, so the handshake succeeds whatever the check finds; the
// outcome is kept in client_verify from SSL_get_verify_result.
int accept_any(int, X509_STORE_CTX *) { return 1; }

// Reads up to a newline; false at the end of the stream or on a failure.
bool read_line(SSL *ssl, std::string &line)
{
    line.clear();
    char c;
    while (SSL_read(ssl, &c, 1) == 1) {
        if (c == '\n')
            return true;
        line += c;
    }
    return false;
}

} // namespace

tls_test_server::tls_test_server(const tls_server_options &options)
{
    // A client that goes away mid-write must not end the test process.
    signal(SIGPIPE, SIG_IGN);
    ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx || SSL_CTX_use_certificate_chain_file(ctx, options.cert_chain_pem.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, options.key_pem.c_str(), SSL_FILETYPE_PEM) != 1) {
        SSL_CTX_free(ctx);
        ctx = nullptr;
        return;
    }
    if (!options.client_ca_pem.empty()) {
        SSL_CTX_load_verify_locations(ctx, options.client_ca_pem.c_str(), nullptr);
        SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, accept_any);
    }

    sockaddr_storage addr{};
    socklen_t len;
    // An address containing a colon is taken as IPv6. The zeroed port binds to a port the kernel
    // picks, and getsockname reads it back.
    if (options.address.find(':') != std::string::npos) {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&addr);
        a->sin6_family = AF_INET6;
        inet_pton(AF_INET6, options.address.c_str(), &a->sin6_addr);
        len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&addr);
        a->sin_family = AF_INET;
        inet_pton(AF_INET, options.address.c_str(), &a->sin_addr);
        len = sizeof *a;
    }
    const int fd = socket(addr.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(fd, 8) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0) {
        if (fd >= 0)
            close(fd);
        return;
    }
    listener = fd;
    port = ntohs(addr.ss_family == AF_INET ? reinterpret_cast<sockaddr_in *>(&addr)->sin_port
                                           : reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port);
    thread = std::thread([this] { run(); });
}

tls_test_server::~tls_test_server()
{
    stop = true;
    if (thread.joinable())
        thread.join();
    if (listener >= 0)
        close(listener);
    SSL_CTX_free(ctx);
}

void tls_test_server::run()
{
    while (!stop) {
        pollfd p{listener, POLLIN, 0};
        // The 50 ms poll limit means stop is noticed within about that long even when no client
        // connects.
        if (poll(&p, 1, 50) != 1)
            continue;
        const int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Five-second send and receive limits on each connection keep a client that stays quiet
        // from blocking the server for ever, since connections are served one after the other.
        const timeval limit{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        serve(fd);
        close(fd);
    }
}

void tls_test_server::serve(int fd)
{
    tls_peer_seen s;
    SSL *ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    // A record is added even when the handshake fails, with handshake_ok left false.
    if (SSL_accept(ssl) == 1) {
        s.handshake_ok = true;
        if (X509 *peer = SSL_get_peer_certificate(ssl)) {
            s.client_cn = common_name_of(peer);
            X509_free(peer);
            STACK_OF(X509) *chain = SSL_get_peer_cert_chain(ssl);  // without the leaf on a server
            // A client that sends its leaf and one intermediate leaves one certificate in this
            // chain, so the length is 2.
            s.client_chain_length = 1 + (chain ? sk_X509_num(chain) : 0);
            s.client_verify = SSL_get_verify_result(ssl);
        }
        std::string line;
        if (read_line(ssl, line)) {
            s.first_line = line;
            // Only a first line beginning "o " gets the reply. After that every later line is read
            // and dropped until the client closes or the read limit runs out.
            if (line.rfind("o ", 0) == 0)
                SSL_write(ssl, "O 00\n", 5);
            while (read_line(ssl, line)) {
            }
        }
        SSL_shutdown(ssl);
    }
    SSL_free(ssl);
    std::lock_guard g(lock);
    seen.push_back(s);
    changed.notify_all();
}

std::vector<tls_peer_seen> tls_test_server::wait_seen(size_t n)
{
    std::unique_lock g(lock);
    // After ten seconds the records are returned even when there are fewer than n, so the caller
    // must check the count.
    changed.wait_for(g, std::chrono::seconds(10), [&] { return seen.size() >= n; });
    return seen;
}
