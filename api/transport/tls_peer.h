// The server check after a TLS handshake: a verified certificate, and with
// verify_host a name in it that matches the connected address's reverse
// name.
#pragma once

#include <netdb.h>
#include <openssl/ssl.h>

// Checks the server of the completed handshake on ssl; entry is the
// resolver entry of the address actually connected. 0;
// C_SSL_CONNECT_FAILED when the server sent no certificate or it did not
// verify; C_SSL_FQDN_MISMATCH (verify_host set) when the address has no
// reverse name or the certificate does not carry it: as a subjectAltName DNS
// entry compared exactly, or else as the subject's common name compared
// ignoring letter case. A name holding a NUL never matches. Called under
// api_lock (the reverse lookup runs under it).
int tls_check_peer(SSL *ssl, int verify_host, const addrinfo *entry);
