// The server check after a handshake: a verified certificate, and with
// verify_host the connected address's reverse name in its subjectAltName
// DNS entries (exactly) or its common name (ignoring letter case). Real
// handshakes with servers holding certificates made for each case.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cctype>
#include <string>

#include "core/call_frame.h"
#include "platform/api_lock.h"
#include "platform/lib_errno.h"
#include "support/openssl_server.h"
#include "support/test_certs.h"
#include "support/tls_client.h"
#include "support/tls_install.h"
#include "support/tls_test_server.h"
#include "transport/tls_peer.h"
#include "transport/tls_setup.h"

namespace {

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Every other letter in upper case: differs from s only in letter case.
std::string mixed(std::string s)
{
    for (size_t i = 0; i < s.size(); i += 2)
        s[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(s[i])));
    return s;
}

// An installation whose context trusts one CA, and servers with
// certificates from it.
struct peer_check : ::testing::Test {
    tls_install inst;
    cert_key ca = make_ca("peer CA");
    std::string name = reverse_name("127.0.0.1");  // what the check looks up
    int files = 0;

    void SetUp() override
    {
        ASSERT_FALSE(name.empty()) << "127.0.0.1 has no reverse name here";
        ASSERT_NE(upper(name), name);
        ASSERT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
        ASSERT_EQ(tls_init(), 0);
    }

    // Writes cert (with its chain) and key; returns the options of a server
    // for them.
    tls_server_options server_for(const cert_key &ck, const std::string &address = "127.0.0.1")
    {
        const std::string base = inst.file("server" + std::to_string(++files));
        EXPECT_TRUE(write_certs_pem(base + ".pem", {ck.cert.get(), ca.cert.get()}));
        EXPECT_TRUE(write_key_pem(base + ".key", ck.key.get()));
        return {base + ".pem", base + ".key", "", address};
    }

    // Handshake with the library's context, then the check; -100 when the
    // handshake itself failed.
    int check(const cert_names &names, int verify_host)
    {
        tls_test_server server(server_for(make_cert(ca, names)));
        EXPECT_TRUE(server.ok());
        tls_client c;
        if (!c.connect(tls_ctx, "127.0.0.1", server.port))
            return -100;
        api_guard lock(api_lock());
        return tls_check_peer(c.ssl, verify_host, c.resolved);
    }
};

} // namespace

TEST_F(peer_check, NameRules)
{
    const std::string n = name;
    struct {
        const char *what;
        cert_names names;
        int result;
    } cases[] = {
        {"alt name equal", {"", {n}}, 0},
        {"alt name among others", {"", {"a.invalid", n}}, 0},
        {"alt name differs in letter case", {"", {upper(n)}}, C_SSL_FQDN_MISMATCH},
        {"alt name in other case, other common name", {"other.invalid", {mixed(n)}}, C_SSL_FQDN_MISMATCH},
        {"common name differs in letter case", {mixed(n), {}}, 0},
        {"common name consulted despite alt names", {upper(n), {"a.invalid"}}, 0},
        {"common name equal", {n, {}}, 0},
        {"alt name a prefix", {"", {n.substr(0, n.size() - 1)}}, C_SSL_FQDN_MISMATCH},
        {"alt name longer", {"", {n + "x"}}, C_SSL_FQDN_MISMATCH},
        {"common name longer", {n + ".evil", {}}, C_SSL_FQDN_MISMATCH},
        // a NUL inside a name must not end it early
        {"alt name with NUL", {"", {n + std::string(1, '\0') + ".evil.invalid"}}, C_SSL_FQDN_MISMATCH},
        {"common name with NUL", {n + std::string(1, '\0') + ".evil.invalid", {}}, C_SSL_FQDN_MISMATCH},
        {"no names at all", {"", {}}, C_SSL_FQDN_MISMATCH},
    };
    for (const auto &c : cases)
        EXPECT_EQ(check(c.names, 1), c.result) << c.what;
}

TEST_F(peer_check, VerifyHostZeroAcceptsAnyVerifiedName)
{
    EXPECT_EQ(check({"nobody.invalid", {"elsewhere.invalid"}}, 0), 0);
    EXPECT_EQ(check({"", {}}, 0), 0);
    EXPECT_EQ(check({"nobody.invalid", {"elsewhere.invalid"}}, 1), C_SSL_FQDN_MISMATCH);
}

// A certificate that does not chain to the trusted CA: the context's
// verification stops the handshake, and the transport reports it as
// C_SSL_CONNECT_FAILED; the check alone refuses it the same way.
TEST_F(peer_check, UnverifiableCertificateRefused)
{
    cert_key stranger = make_self_signed({name, {name}});
    tls_test_server server(server_for(stranger));
    ASSERT_TRUE(server.ok());
    {
        tls_client c;
        EXPECT_FALSE(c.connect(tls_ctx, "127.0.0.1", server.port));
        EXPECT_NE(SSL_get_verify_result(c.ssl), X509_V_OK);
    }
    {
        uint8_t hb_ok = 0;
        EXPECT_EQ(transport_tls_open("127.0.0.1", server.port, 0, &hb_ok), -1);
        EXPECT_EQ(lib_errno(), C_SSL_CONNECT_FAILED);
    }
    {
        // a client that lets the handshake through: the check still refuses
        SSL_CTX *lax = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(lax, inst.primary_ca().c_str(), nullptr);
        SSL_CTX_set_verify(lax, SSL_VERIFY_NONE, nullptr);
        tls_client c;
        ASSERT_TRUE(c.connect(lax, "127.0.0.1", server.port));
        api_guard lock(api_lock());
        EXPECT_EQ(tls_check_peer(c.ssl, 0, c.resolved), C_SSL_CONNECT_FAILED);
        EXPECT_EQ(tls_check_peer(c.ssl, 1, c.resolved), C_SSL_CONNECT_FAILED);
        SSL_CTX_free(lax);
    }
}

TEST_F(peer_check, NoServerCertificateRefused)
{
    SSL *fresh = SSL_new(tls_ctx);  // no handshake, no certificate
    EXPECT_EQ(tls_check_peer(fresh, 0, nullptr), C_SSL_CONNECT_FAILED);
    SSL_free(fresh);
    EXPECT_EQ(tls_check_peer(nullptr, 1, nullptr), C_SSL_CONNECT_FAILED);
}

// A loopback address without a reverse name: the check cannot compare
// anything and refuses with C_SSL_FQDN_MISMATCH, through the transport too.
TEST_F(peer_check, AddressWithoutReverseName)
{
    std::string address;
    for (const char *candidate : {"127.0.0.9", "127.0.0.77", "127.1.2.3", "127.201.9.17"})
        if (reverse_name(candidate).empty()) {
            address = candidate;
            break;
        }
    ASSERT_FALSE(address.empty()) << "every candidate loopback address has a reverse name";

    cert_key ck = make_cert(ca, {name, {name, address}});
    tls_test_server server(server_for(ck, address));
    ASSERT_TRUE(server.ok());
    {
        tls_client c;
        ASSERT_TRUE(c.connect(tls_ctx, address, server.port));
        api_guard lock(api_lock());
        EXPECT_EQ(tls_check_peer(c.ssl, 1, c.resolved), C_SSL_FQDN_MISMATCH);
        EXPECT_EQ(tls_check_peer(c.ssl, 0, c.resolved), 0);
    }
    uint8_t hb_ok = 0;
    EXPECT_EQ(transport_tls_open(address, server.port, 1, &hb_ok), -1);
    EXPECT_EQ(lib_errno(), C_SSL_FQDN_MISMATCH);
}

// The openssl command's server with a common name in other letter case and
// no alt names: the library's own open accepts it with the host check on.
TEST_F(peer_check, OpensslServerCommonNameIgnoresCase)
{
    cert_key ck = make_cert(ca, {mixed(name), {}});
    tls_server_options opts = server_for(ck);
    openssl_s_server server({"-cert", opts.cert_chain_pem, "-key", opts.key_pem}, "O 00\n");
    ASSERT_TRUE(server.ok()) << server.output();
    uint8_t hb_ok = 0;
    ASSERT_EQ(transport_tls_open("127.0.0.1", server.port, 1, &hb_ok), 0) << lib_errno() << "\n" << server.output();
    EXPECT_EQ(hb_ok, 1);
}
