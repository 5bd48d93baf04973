/*
 * Weak TLS context, set-up and peer check; strong definitions replace them.
 */
#include "transport/pending_deps.h"

__attribute__((weak)) SSL_CTX *tls_ctx = nullptr;
__attribute__((weak)) int tls_init() { return -1; }
__attribute__((weak)) int tls_check_peer(SSL *, int, const addrinfo *) { return -25; }
