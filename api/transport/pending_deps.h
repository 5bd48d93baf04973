// Stand-in declarations of the TLS set-up and the debug report until they
// land (removed then).
#pragma once

#include <netdb.h>
#include <openssl/ssl.h>

#include "core/records.h"

extern SSL_CTX *tls_ctx;
int tls_init();
int tls_check_peer(SSL *ssl, int verify_host, const addrinfo *entry);

void dead_data_printf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void debug_report(remote_conn *conn, int result, int err, const char *op);
