// The process-wide client TLS context: built by the first TLS connection
// attempt of the process, once; a failed set-up is final.
#pragma once

#include <openssl/ssl.h>

// The client TLS context; null until tls_init has built it. Never freed.
// Read and set under api_lock.
extern SSL_CTX *tls_ctx;

// 0 when the context exists, -1 when it does not. Only the first call of
// the process builds it: the OpenSSL library, the random generator, the
// context with its options, the CA file (the preferred one when it is a
// regular file, else the other), the default verify paths, peer
// verification, the cipher list and TLS 1.3 suites, and the client key store
// when one is configured (a key store that cannot be used leaves the
// context without a client certificate). Takes api_lock.
int tls_init();

// 0 when the random generator is seeded (from its seed file if need be),
// -1 when it cannot be.
int seed_prng();

// What the context allows.
extern const char *const TLS_CIPHER_LIST;
extern const char *const TLS13_CIPHER_SUITES;
