// The client TLS context: which CA file it trusts, that its set-up happens
// once per process, and the client certificate of the key store, shown by
// handshakes with real TLS servers over loopback sockets. Each test runs in
// a process of its own, so each starts with no context.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <openssl/rand.h>
#include <set>
#include <sys/socket.h>
#include <string>

#include "core/call_frame.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "support/openssl_server.h"
#include "support/test_certs.h"
#include "support/tls_client.h"
#include "support/tls_install.h"
#include "support/tls_test_server.h"
#include "transport/tls_keystore.h"
#include "transport/tls_peer.h"
#include "transport/tls_setup.h"

namespace {

// A server certificate and key issued by ca, written to files of inst.
struct server_files {
    std::string cert, key;
    server_files(const tls_install &inst, const std::string &name, const cert_key &ca, const cert_names &names)
        : cert(inst.file(name + ".pem")), key(inst.file(name + ".key"))
    {
        cert_key ck = make_cert(ca, names);
        EXPECT_TRUE(write_certs_pem(cert, {ck.cert.get(), ca.cert.get()}));
        EXPECT_TRUE(write_key_pem(key, ck.key.get()));
    }
};

const cert_names SERVER = {"localhost", {"localhost"}};

// Handshake with the library's context; true when it completed and the
// server's certificate passed the check (names not compared).
bool verified_handshake(int port)
{
    tls_client c;
    if (!c.connect(tls_ctx, "127.0.0.1", port))
        return false;
    api_guard lock(api_lock());
    return tls_check_peer(c.ssl, 0, c.resolved) == 0;
}

// A client certificate issued by an intermediate CA, in a key store that
// carries the intermediate as an extra certificate.
struct client_keystore {
    cert_key root = make_ca("client root");
    cert_key intermediate = make_cert(root, {"client intermediate", {}}, true);
    cert_key client = make_cert(intermediate, {"client one", {}});
    std::string root_pem;

    client_keystore(const tls_install &inst, const std::string &path, const std::string &password)
        : root_pem(inst.file("client-root.pem"))
    {
        EXPECT_TRUE(write_cert_pem(root_pem, root.cert.get()));
        EXPECT_TRUE(write_pkcs12(path, password, client, {intermediate.cert.get()}));
    }
};

// One open exchange with the library's context against a server of
// options; what the server saw of it.
tls_peer_seen serve_once(const tls_server_options &options)
{
    tls_test_server server(options);
    EXPECT_TRUE(server.ok());
    tls_client c;
    EXPECT_TRUE(c.connect(tls_ctx, "127.0.0.1", server.port));
    EXPECT_EQ(c.exchange("o 02"), "O 00");
    SSL_shutdown(c.ssl);
    shutdown(c.fd, SHUT_RDWR);
    auto seen = server.wait_seen(1);
    EXPECT_EQ(seen.size(), 1u);
    return seen.empty() ? tls_peer_seen{} : seen[0];
}

} // namespace

TEST(TlsInit, PreferredCaFileWins)
{
    tls_install inst;
    cert_key preferred = make_ca("preferred CA"), other = make_ca("other CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), preferred.cert.get()));
    ASSERT_TRUE(write_cert_pem(inst.fallback_ca(), other.cert.get()));
    server_files by_preferred(inst, "a", preferred, SERVER), by_other(inst, "b", other, SERVER);

    ASSERT_EQ(tls_init(), 0);
    ASSERT_NE(tls_ctx, nullptr);
    tls_test_server a({by_preferred.cert, by_preferred.key}), b({by_other.cert, by_other.key});
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_TRUE(verified_handshake(a.port));
    EXPECT_FALSE(verified_handshake(b.port));  // the other file is not loaded
}

TEST(TlsInit, FallbackCaFileWhenPreferredIsMissing)
{
    tls_install inst;
    cert_key ca = make_ca("fallback CA");
    ASSERT_TRUE(write_cert_pem(inst.fallback_ca(), ca.cert.get()));
    server_files files(inst, "s", ca, SERVER);

    ASSERT_EQ(tls_init(), 0);
    tls_test_server server({files.cert, files.key});
    ASSERT_TRUE(server.ok());
    EXPECT_TRUE(verified_handshake(server.port));
    EXPECT_EQ(tls_init(), 0);  // built once, reported ever after
}

TEST(TlsInit, NoCaFileFailsForGoodEvenOnceTheFilesAppear)
{
    tls_install inst;
    EXPECT_EQ(tls_init(), -1);
    EXPECT_EQ(tls_ctx, nullptr);

    cert_key ca = make_ca("late CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    ASSERT_TRUE(write_cert_pem(inst.fallback_ca(), ca.cert.get()));
    server_files files(inst, "s", ca, SERVER);
    tls_test_server server({files.cert, files.key});
    ASSERT_TRUE(server.ok());
    EXPECT_EQ(tls_init(), -1);
    EXPECT_EQ(tls_ctx, nullptr);

    // every TLS open of the process fails the same way
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint8_t hb_ok = 0;
        EXPECT_EQ(transport_tls_open("127.0.0.1", server.port, 0, &hb_ok), -1);
        EXPECT_EQ(lib_errno(), C_SSL_INIT_FAILED);
    }
}

TEST(TlsInit, NoInstallationFolderFails)
{
    tls_install inst(false);
    EXPECT_EQ(tls_init(), -1);
}

// The context's options are the mask 0x82000854 whatever the OpenSSL
// release (under OpenSSL 3, SSL_OP_ALL lacks SSL_OP_LEGACY_SERVER_CONNECT).
TEST(TlsInit, ContextHoldsItsOptionsAndRestrictsCiphers)
{
    tls_install inst;
    cert_key ca = make_ca("CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    ASSERT_EQ(tls_init(), 0);
    std::set<std::string> names;
    STACK_OF(SSL_CIPHER) *ciphers = SSL_CTX_get_ciphers(tls_ctx);
    for (int i = 0; i < sk_SSL_CIPHER_num(ciphers); ++i)
        names.insert(SSL_CIPHER_get_name(sk_SSL_CIPHER_value(ciphers, i)));
    const std::set<std::string> want = {"TLS_AES_256_GCM_SHA384", "TLS_CHACHA20_POLY1305_SHA256",
                                        "TLS_AES_128_GCM_SHA256", "TLS_AES_128_CCM_8_SHA256",
                                        "TLS_AES_128_CCM_SHA256", "AES128-SHA", "AES128-SHA256", "AES256-SHA256"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(SSL_CTX_get_verify_mode(tls_ctx), SSL_VERIFY_PEER);
    const uint64_t part_mask = 0x82000854;
    EXPECT_EQ(SSL_CTX_get_options(tls_ctx) & part_mask, part_mask);
    EXPECT_NE(SSL_CTX_get_options(tls_ctx) & SSL_OP_LEGACY_SERVER_CONNECT, 0u);
    EXPECT_NE(SSL_CTX_get_options(tls_ctx) & SSL_OP_NO_SSLv3, 0u);
    EXPECT_NE(SSL_CTX_get_mode(tls_ctx) & SSL_MODE_AUTO_RETRY, 0u);
}

TEST(TlsInit, SeedsTheRandomGenerator)
{
    EXPECT_EQ(seed_prng(), 0);
    EXPECT_EQ(RAND_status(), 1);
}

// A server that asks for a client certificate and trusts only the client
// root: the key store's certificate with its intermediate gets through.
TEST(TlsKeystore, DefaultKeystoreWithRightPasswordPresentsItsChain)
{
    tls_install inst;
    cert_key ca = make_ca("server CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    server_files files(inst, "s", ca, SERVER);
    client_keystore ks(inst, inst.default_keystore(), "right");
    unsetenv("CLIENT_KEYSTORE");
    setenv("KEYSTORE_PWD", "right", 1);
    load_keystore_settings();

    ASSERT_EQ(tls_init(), 0);
    const tls_peer_seen seen = serve_once({files.cert, files.key, ks.root_pem});
    EXPECT_EQ(seen.client_cn, "client one");
    EXPECT_EQ(seen.client_chain_length, 2);
    EXPECT_EQ(seen.client_verify, X509_V_OK);
}

TEST(TlsKeystore, WrongPasswordLeavesTlsWorkingWithoutClientCertificate)
{
    tls_install inst;
    cert_key ca = make_ca("server CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    server_files files(inst, "s", ca, SERVER);
    client_keystore ks(inst, inst.file("client.p12"), "right");
    setenv("CLIENT_KEYSTORE", inst.file("client.p12").c_str(), 1);
    setenv("KEYSTORE_PWD", "wrong", 1);
    load_keystore_settings();

    EVP_PKEY *key;
    X509 *cert;
    STACK_OF(X509) *extra;
    EXPECT_EQ(read_pkcs12(keystore_path(), "wrong", &key, &cert, &extra), -1);
    ASSERT_EQ(read_pkcs12(keystore_path(), "right", &key, &cert, &extra), 0);
    EXPECT_EQ(common_name_of(cert), "client one");
    EXPECT_EQ(sk_X509_num(extra), 1);
    EVP_PKEY_free(key);
    X509_free(cert);
    sk_X509_pop_free(extra, X509_free);

    ASSERT_EQ(tls_init(), 0);
    const tls_peer_seen seen = serve_once({files.cert, files.key, ks.root_pem});
    EXPECT_TRUE(seen.handshake_ok);
    EXPECT_EQ(seen.client_cn, "");  // no client certificate
}

TEST(TlsKeystore, MissingKeystoreIsNoFailure)
{
    tls_install inst;
    cert_key ca = make_ca("server CA");
    ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    setenv("CLIENT_KEYSTORE", inst.file("none.p12").c_str(), 1);
    load_keystore_settings();
    EXPECT_EQ(tls_init(), 0);
    EXPECT_EQ(SSL_CTX_get0_certificate(tls_ctx), nullptr);
    EXPECT_EQ(use_client_keystore(tls_ctx, keystore_path(), ""), -1);
}

// The whole open exchange through the library's transport, against the
// openssl command's server, which insists on a client certificate that
// verifies against the client root.
struct openssl_peer : ::testing::Test {
    tls_install inst;
    cert_key ca = make_ca("server CA");
    std::string name = reverse_name("127.0.0.1");
    std::unique_ptr<server_files> files;
    std::unique_ptr<client_keystore> ks;

    void start(const char *password)
    {
        ASSERT_FALSE(name.empty());
        ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
        files = std::make_unique<server_files>(inst, "s", ca, cert_names{name, {name}});
        ks = std::make_unique<client_keystore>(inst, inst.default_keystore(), "right");
        unsetenv("CLIENT_KEYSTORE");
        setenv("KEYSTORE_PWD", password, 1);
        load_keystore_settings();
        ASSERT_EQ(tls_init(), 0);
    }
    std::vector<std::string> args() const
    {
        return {"-cert", files->cert, "-key", files->key, "-CAfile", ks->root_pem, "-Verify", "2",
                "-verify_return_error"};
    }
};

TEST_F(openssl_peer, KeystoreWithRightPasswordOpens)
{
    start("right");
    openssl_s_server server(args(), "O 00\n");
    ASSERT_TRUE(server.ok()) << server.output();
    uint8_t hb_ok = 0;
    ASSERT_EQ(transport_tls_open("127.0.0.1", server.port, 1, &hb_ok), 0) << lib_errno() << "\n" << server.output();
    EXPECT_EQ(hb_ok, 1);
}

TEST_F(openssl_peer, KeystoreWithWrongPasswordIsRefusedByTheServer)
{
    start("wrong");
    EXPECT_EQ(SSL_CTX_get0_certificate(tls_ctx), nullptr);
    openssl_s_server server(args(), "O 00\n");
    ASSERT_TRUE(server.ok()) << server.output();
    uint8_t hb_ok = 0;
    EXPECT_EQ(transport_tls_open("127.0.0.1", server.port, 1, &hb_ok), -1);
    EXPECT_EQ(hb_ok, 0);
}
