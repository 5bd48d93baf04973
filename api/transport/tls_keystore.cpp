#include "transport/tls_keystore.h"

#include <cstdlib>
#include <cstring>
#include <openssl/pkcs12.h>

#include "core/call_frame.h"
#include "platform/sys_path.h"
#include "transport/tls_paths.h"

namespace {

// Written at process attach, before any call of the library runs; only
// read afterwards.
char keystore_path_buf[PATH_BUF];
char keystore_pwd_buf[256];

// Copies at most size - 1 characters of text into buf.
void copy_cut(char *buf, size_t size, const char *text)
{
    const size_t n = strnlen(text, size - 1);
    std::memcpy(buf, text, n);
    buf[n] = '\0';
}

} // namespace

void load_keystore_settings()
{
    const char *path = std::getenv("CLIENT_KEYSTORE");
    if (path && *path) {
        copy_cut(keystore_path_buf, sizeof keystore_path_buf, path);
    } else if (certs_dir(keystore_path_buf, sizeof keystore_path_buf)) {
        path_append(keystore_path_buf, sizeof keystore_path_buf, "\\mirvosClient.pfx");
    } else {
        keystore_path_buf[0] = '\0';
    }
    const char *pwd = std::getenv("KEYSTORE_PWD");
    copy_cut(keystore_pwd_buf, sizeof keystore_pwd_buf, (pwd && *pwd) ? pwd : "");
}

int on_process_attach(void * /*instance*/, uint32_t reason, void * /*reserved*/)
{
    // It runs before the program's main: the program finds errno as it was
    // (a missing installation folder must not leave ENOENT there).
    errno_keeper keep;
    if (reason == 1)
        load_keystore_settings();
    return 1;
}

const char *keystore_path() { return keystore_path_buf; }

const char *keystore_password() { return keystore_pwd_buf; }

int read_pkcs12(const char *path, const char *password, EVP_PKEY **key, X509 **cert, STACK_OF(X509) **extra)
{
    OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS | OPENSSL_INIT_ADD_ALL_DIGESTS, nullptr);
    OPENSSL_init_crypto(OPENSSL_INIT_LOAD_CRYPTO_STRINGS, nullptr);
    *key = nullptr;
    *cert = nullptr;
    *extra = nullptr;
    BIO *in = BIO_new_file(sys_path(path).c_str(), "rb");
    if (!in)
        return -1;
    PKCS12 *p12 = d2i_PKCS12_bio(in, nullptr);
    BIO_free(in);
    if (!p12)
        return -1;
    const int ok = PKCS12_parse(p12, password, key, cert, extra);
    PKCS12_free(p12);
    if (ok != 1) {
        EVP_PKEY_free(*key);
        X509_free(*cert);
        sk_X509_pop_free(*extra, X509_free);
        *key = nullptr;
        *cert = nullptr;
        *extra = nullptr;
        return -1;
    }
    return 0;
}

int use_client_keystore(SSL_CTX *ctx, const char *path, const char *password)
{
    EVP_PKEY *key;
    X509 *cert;
    STACK_OF(X509) *extra;
    if (read_pkcs12(path, password, &key, &cert, &extra) != 0)
        return -1;
    int r = -1;
    if (cert && key && SSL_CTX_use_certificate(ctx, cert) == 1 && SSL_CTX_use_PrivateKey(ctx, key) == 1) {
        r = 0;
        // The context takes each extra certificate it accepts.
        while (extra && sk_X509_num(extra) > 0) {
            X509 *x = sk_X509_shift(extra);
            if (SSL_CTX_add_extra_chain_cert(ctx, x) != 1)
                X509_free(x);
        }
    }
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(extra, X509_free);
    return r;
}
