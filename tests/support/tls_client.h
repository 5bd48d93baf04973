// The client side of a TLS connection for tests, made the way the library's
// transport makes it: a TLS object from the library's context over a socket
// BIO that does not close the socket, and a blocking handshake.
#pragma once

#include <cstdint>
#include <netdb.h>
#include <openssl/ssl.h>
#include <string>

struct tls_client {
    int fd = -1;
    SSL *ssl = nullptr;
    addrinfo *resolved = nullptr;  // the entry connected is `resolved` itself

    tls_client() = default;
    ~tls_client();
    tls_client(const tls_client &) = delete;
    tls_client &operator=(const tls_client &) = delete;

    // Connects to the numeric address host and port and runs the handshake
    // with ctx. True when the handshake completed.
    bool connect(SSL_CTX *ctx, const std::string &host, int port);

    // Writes line (with its newline added) and reads one line back; the
    // reply without its newline, or "<failed>" when nothing came.
    std::string exchange(const std::string &line);
};

// The reverse name of a numeric address as the library's check looks it up,
// or empty when it has none.
std::string reverse_name(const std::string &address);

// A TLS connection opened through the library's transport on host and port
// (connect, handshake with the library's context, server check, open
// exchange) and closed again. 0 with hb_ok from the server's open code, or
// -1 with the library errno.
int transport_tls_open(const std::string &host, int port, int verify_host, uint8_t *hb_ok);
