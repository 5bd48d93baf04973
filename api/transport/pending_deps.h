// Stand-in declarations of the TLS set-up until it lands (removed then).
#pragma once

#include <netdb.h>
#include <openssl/ssl.h>

extern SSL_CTX *tls_ctx;
int tls_init();
int tls_check_peer(SSL *ssl, int verify_host, const addrinfo *entry);
