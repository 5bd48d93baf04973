#include "transport/pending_deps.h"

__attribute__((weak)) SSL_CTX *tls_ctx = nullptr;
__attribute__((weak)) int tls_init() { return -1; }
__attribute__((weak)) int tls_check_peer(SSL *, int, const addrinfo *) { return -25; }
__attribute__((weak)) void dead_data_printf(const char *, ...) {}
__attribute__((weak)) void debug_report(remote_conn *, int, int, const char *) {}
