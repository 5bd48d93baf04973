/*
 * Creates test certificates with OpenSSL. Each call makes a fresh P-256 key and an X.509 v3
 * certificate valid from an hour ago for a week, signed by the given issuer or by its own key. The
 * writers store certificates, keys or a PKCS#12 bundle to files. Serial numbers come from a
 * process-wide atomic counter, so certificates made in one run differ.
 */
#include "support/test_certs.h"

#include <atomic>
#include <cstdio>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509v3.h>
#include <stdexcept>

namespace {

// Atomic so that threads building certificates at the same time never share a serial.
std::atomic<long> next_serial{1};

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what + " failed");
}

pkey_ptr new_key()
{
    pkey_ptr k(EVP_EC_gen("P-256"));
    check(k != nullptr, "key generation");
    return k;
}

void add_extension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // No config database is attached, so only literal extension values work; issuer and subject
    // are set so that key identifier extensions can read the signer's key.
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext && X509_add_ext(cert, ext, -1) == 1, "extension");
    X509_EXTENSION_free(ext);
}

// subjectAltName built from the raw names, so that a name may hold a NUL.
void add_alt_names(X509 *cert, const std::vector<std::string> &names)
{
    GENERAL_NAMES *gens = sk_GENERAL_NAME_new_null();
    for (const std::string &n : names) {
        GENERAL_NAME *g = GENERAL_NAME_new();
        ASN1_IA5STRING *s = ASN1_IA5STRING_new();
        // ASN1_STRING_set with an explicit length keeps embedded NULs that a C string would cut
        // off.
        check(g && s && ASN1_STRING_set(s, n.data(), static_cast<int>(n.size())) == 1, "alt name");
        // set0 hands s to g and the push hands g to gens, so freeing gens at the end releases
        // every name.
        GENERAL_NAME_set0_value(g, GEN_DNS, s);
        sk_GENERAL_NAME_push(gens, g);
    }
    // X509_add1_ext_i2d encodes the whole list into a single subjectAltName extension on the
    // certificate.
    check(X509_add1_ext_i2d(cert, NID_subject_alt_name, gens, 0, X509V3_ADD_DEFAULT) == 1, "subjectAltName");
    GENERAL_NAMES_free(gens);
}

cert_key build(const cert_names &names, const cert_key *issuer, bool is_ca)
{
    cert_key ck;
    ck.key = new_key();
    ck.cert.reset(X509_new());
    X509 *x = ck.cert.get();
    check(x != nullptr, "X509_new");
    // Version value 2 means X.509 v3, which the extensions added below require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), next_serial.fetch_add(1));
    // notBefore lies an hour back, so a peer whose clock runs slightly behind still accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 7L * 24 * 3600);
    X509_set_pubkey(x, ck.key.get());

    X509_NAME *subject = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("ubix tests"), -1,
                               -1, 0);
    if (!names.common_name.empty())
        check(X509_NAME_add_entry_by_NID(subject, NID_commonName, V_ASN1_UTF8STRING,
                                         reinterpret_cast<const unsigned char *>(names.common_name.data()),
                                         static_cast<int>(names.common_name.size()), -1, 0) == 1,
              "common name");
    // Without an issuer the certificate names and signs itself, so subject and issuer are equal.
    X509 *signer = issuer ? issuer->cert.get() : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));

    add_extension(x, signer, NID_basic_constraints, is_ca ? "critical,CA:TRUE" : "CA:FALSE");
    add_extension(x, signer, NID_subject_key_identifier, "hash");
    // Only issued certificates get an authority key identifier; "keyid:always" needs the issuer's
    // subject key identifier, which every certificate from build carries.
    if (issuer)
        add_extension(x, signer, NID_authority_key_identifier, "keyid:always");
    if (is_ca)
        add_extension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    if (!names.dns_names.empty())
        add_alt_names(x, names.dns_names);

    // Signs with the issuer's key, or with the new key when self-signed, using SHA-256.
    EVP_PKEY *sign_key = issuer ? issuer->key.get() : ck.key.get();
    check(X509_sign(x, sign_key, EVP_sha256()) > 0, "signing");
    return ck;
}

FILE *open_out(const std::string &path) { return std::fopen(path.c_str(), "wb"); }

} // namespace

// A CA gets only a common name and no DNS names.
cert_key make_ca(const std::string &common_name) { return build({common_name, {}}, nullptr, true); }

cert_key make_cert(const cert_key &issuer, const cert_names &names, bool is_ca) { return build(names, &issuer, is_ca); }

cert_key make_self_signed(const cert_names &names) { return build(names, nullptr, false); }

bool write_certs_pem(const std::string &path, const std::vector<X509 *> &certs)
{
    FILE *f = open_out(path);
    if (!f)
        return false;
    bool ok = true;
    for (X509 *c : certs)
        ok = ok && PEM_write_X509(f, c) == 1;
    // fclose runs even when a write failed, so the file is closed on every path.
    return std::fclose(f) == 0 && ok;
}

bool write_cert_pem(const std::string &path, X509 *cert) { return write_certs_pem(path, {cert}); }

bool write_key_pem(const std::string &path, EVP_PKEY *key)
{
    FILE *f = open_out(path);
    if (!f)
        return false;
    const bool ok = PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    return std::fclose(f) == 0 && ok;
}

bool write_pkcs12(const std::string &path, const std::string &password, const cert_key &ck,
                  const std::vector<X509 *> &extra)
{
    STACK_OF(X509) *chain = sk_X509_new_null();
    for (X509 *c : extra)
        sk_X509_push(chain, c);
    // The zeros select OpenSSL's default algorithms, iteration counts and key type; "client"
    // becomes the bundle's friendly name.
    PKCS12 *p12 = PKCS12_create(password.c_str(), "client", ck.key.get(), ck.cert.get(), chain, 0, 0, 0, 0, 0);
    // sk_X509_free frees only the stack, while the certificates in extra stay the caller's.
    sk_X509_free(chain);
    if (!p12)
        return false;
    FILE *f = open_out(path);
    // When the file cannot be opened, ok is false and the bundle is still freed below.
    bool ok = f && i2d_PKCS12_fp(f, p12) == 1;
    if (f)
        ok = std::fclose(f) == 0 && ok;
    PKCS12_free(p12);
    return ok;
}

std::string common_name_of(X509 *cert)
{
    X509_NAME *n = cert ? X509_get_subject_name(cert) : nullptr;
    // Index -1 starts the search at the first entry; a null certificate or a missing common name
    // gives an empty string.
    const int i = n ? X509_NAME_get_index_by_NID(n, NID_commonName, -1) : -1;
    if (i < 0)
        return {};
    const ASN1_STRING *s = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(n, i));
    // The length comes from the ASN.1 string, so a common name that holds a NUL is returned whole.
    return std::string(reinterpret_cast<const char *>(ASN1_STRING_get0_data(s)), ASN1_STRING_length(s));
}
