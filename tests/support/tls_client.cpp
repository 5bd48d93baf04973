/*
 * Gives tests a TLS client built like the library's transport builds one, plus two helpers that go
 * through the library itself. tls_client owns three resources (resolved address list, socket, TLS
 * object), which connect fills in one after another; on a failure it returns false with whatever
 * was already made, and the destructor frees it. exchange only works after a successful connect.
 * reverse_name does its own lookup, and transport_tls_open runs a full library open and close for
 * a test to check the outcome.
 */
#include "support/tls_client.h"

#include <openssl/bio.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "transport/connection.h"

tls_client::~tls_client()
{
    // The TLS object is freed before the socket is closed; its BIO was made with BIO_NOCLOSE, so
    // closing the descriptor is left to this destructor.
    if (ssl)
        SSL_free(ssl);
    if (fd >= 0)
        close(fd);
    if (resolved)
        freeaddrinfo(resolved);
}

bool tls_client::connect(SSL_CTX *ctx, const std::string &host, int port)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Both flags rule out name and service lookups, so host must be a numeric address. Only the
    // first entry returned is used.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &resolved) != 0)
        return false;
    fd = socket(resolved->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, resolved->ai_addr, resolved->ai_addrlen) != 0)
        return false;
    // A ten-second receive limit makes a silent server fail SSL_connect or SSL_read instead of
    // hanging the test.
    const timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // A null ctx fails here, with the socket already connected.
    ssl = ctx ? SSL_new(ctx) : nullptr;
    if (!ssl)
        return false;
    BIO *bio = BIO_new_socket(fd, BIO_NOCLOSE);
    SSL_set_bio(ssl, bio, bio);
    return SSL_connect(ssl) > 0;
}

std::string tls_client::exchange(const std::string &line)
{
    // Reads one byte at a time so that nothing after the reply's newline is taken from the stream.
    const std::string out = line + "\n";
    if (!ssl || SSL_write(ssl, out.data(), static_cast<int>(out.size())) != static_cast<int>(out.size()))
        return "<failed>";
    std::string reply;
    char c;
    while (SSL_read(ssl, &c, 1) == 1) {
        if (c == '\n')
            return reply;
        reply += c;
    }
    return "<failed>";
}

std::string reverse_name(const std::string &address)
{
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    addrinfo *ai = nullptr;
    if (getaddrinfo(address.c_str(), nullptr, &hints, &ai) != 0)
        return {};
    char host[1025];
    // NI_NAMEREQD makes getnameinfo fail when the address has no name, instead of giving back its
    // numeric form, so such an address gives an empty result.
    const int r = getnameinfo(ai->ai_addr, ai->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD);
    freeaddrinfo(ai);
    return r == 0 ? host : "";
}

int transport_tls_open(const std::string &host, int port, int verify_host, uint8_t *hb_ok)
{
    remote_conn conn;
    // On failure the connection is neither closed nor released; the error is left in the library
    // errno.
    if (remote_connect(&conn, host.c_str(), 2, static_cast<uint16_t>(port), 1, verify_host, hb_ok) != 0)
        return -1;
    remote_close(&conn);
    remote_release(&conn);
    return 0;
}
