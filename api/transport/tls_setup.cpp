#include "transport/tls_setup.h"

#include <cstdint>
#include <openssl/rand.h>

#include "platform/api_lock.h"
#include "platform/sys_path.h"
#include "transport/tls_keystore.h"
#include "transport/tls_paths.h"

SSL_CTX *tls_ctx = nullptr;

const char *const TLS_CIPHER_LIST = "AES128-SHA:AES128-SHA256:AES256-SHA256@STRENGTH";
const char *const TLS13_CIPHER_SUITES = "TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256:TLS_AES_128_GCM_SHA256:"
                                        "TLS_AES_128_CCM_8_SHA256:TLS_AES_128_CCM_SHA256";

namespace {

// The context's options, the mask 0x82000854 (SSL_OP_ALL with
// SSL_OP_NO_SSLv3 as OpenSSL 1.1.1 defined them), named bit by bit so that
// they do not depend on the OpenSSL version: SSL_OP_ALL of OpenSSL 3 no
// longer holds SSL_OP_LEGACY_SERVER_CONNECT, without which a server lacking
// secure renegotiation would be refused.
constexpr uint64_t TLS_CONTEXT_OPTIONS = SSL_OP_CRYPTOPRO_TLSEXT_BUG | SSL_OP_NO_SSLv3 |
                                         SSL_OP_DONT_INSERT_EMPTY_FRAGMENTS | SSL_OP_SAFARI_ECDHE_ECDSA_BUG |
                                         SSL_OP_TLSEXT_PADDING | SSL_OP_LEGACY_SERVER_CONNECT;
static_assert(TLS_CONTEXT_OPTIONS == 0x82000854, "the context's options are 0x82000854");

// 1 until the first tls_init; under api_lock.
int32_t tls_first_init = 1;

// Verification, ciphers and CA file of a new context; false when one of
// them is refused.
bool configure(SSL_CTX *ctx)
{
    SSL_CTX_set_options(ctx, TLS_CONTEXT_OPTIONS);

    char ca[PATH_BUF];
    const char *file = ca_file_primary(ca, sizeof ca);
    if (!file || !is_file_mode(file, FILE_MODE_REGULAR))
        file = ca_file_fallback(ca, sizeof ca);
    if (!file || SSL_CTX_load_verify_locations(ctx, sys_path(file).c_str(), nullptr) <= 0)
        return false;

    SSL_CTX_set_default_verify_paths(ctx);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(ctx, SSL_MODE_AUTO_RETRY);
    return SSL_CTX_set_cipher_list(ctx, TLS_CIPHER_LIST) == 1 &&
           SSL_CTX_set_ciphersuites(ctx, TLS13_CIPHER_SUITES) == 1;
}

} // namespace

int seed_prng()
{
    if (RAND_status() == 1)
        return 0;
    char file[PATH_BUF];
    if (!RAND_file_name(file, sizeof file))
        return -1;
    return RAND_load_file(file, 1024) > 0 ? 0 : -1;
}

int tls_init()
{
    api_guard lock(api_lock());
    if (!tls_first_init)
        return tls_ctx ? 0 : -1;
    tls_first_init = 0;

    if (!OPENSSL_init_ssl(0, nullptr))
        return -1;
    OPENSSL_init_ssl(OPENSSL_INIT_LOAD_SSL_STRINGS | OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    if (seed_prng() != 0)
        return -1;
    SSL_CTX *ctx = SSL_CTX_new(TLS_client_method());
    if (!ctx)
        return -1;
    if (!configure(ctx)) {
        SSL_CTX_free(ctx);
        return -1;
    }
    const char *store = keystore_path();
    if (*store && is_file_mode(store, FILE_MODE_REGULAR))
        use_client_keystore(ctx, store, keystore_password());
    tls_ctx = ctx;
    return 0;
}
