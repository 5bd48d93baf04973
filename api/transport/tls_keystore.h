// The client key store: where it is and its password, read once when the
// library is loaded, and its PKCS#12 contents installed into the TLS
// context.
#pragma once

#include <cstdint>
#include <openssl/ssl.h>

// Reads the key-store path from CLIENT_KEYSTORE (its first 259 characters)
// or, when that is unset or empty, makes it the certificate folder followed
// by "\mirvosClient.pfx" (empty when there is no installation folder); the
// password from KEYSTORE_PWD (its first 255 characters), else empty.
void load_keystore_settings();

// The library's load hook, as the platform's library entry point would
// call it: on process attach (reason 1) it reads the key-store settings.
// Returns 1 for every reason.
int on_process_attach(void *instance, uint32_t reason, void *reserved);

const char *keystore_path();
const char *keystore_password();

// Reads and parses the PKCS#12 file at path (a Windows path, placed by
// sys_path): its private key, certificate and extra certificates (an empty
// stack when it has none). 0, or -1 with nothing returned.
int read_pkcs12(const char *path, const char *password, EVP_PKEY **key, X509 **cert, STACK_OF(X509) **extra);

// Installs the key store's certificate, private key and extra chain
// certificates into ctx. 0 or -1.
int use_client_keystore(SSL_CTX *ctx, const char *path, const char *password);
