// Test certificates made with OpenSSL at run time: CAs, server and client
// certificates with chosen names, PEM files and PKCS#12 key stores. Nothing
// here is ever committed; every key is new for each test.
#pragma once

#include <memory>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <string>
#include <vector>

struct x509_free_fn {
    void operator()(X509 *x) const { X509_free(x); }
};
struct pkey_free_fn {
    void operator()(EVP_PKEY *k) const { EVP_PKEY_free(k); }
};
using x509_ptr = std::unique_ptr<X509, x509_free_fn>;
using pkey_ptr = std::unique_ptr<EVP_PKEY, pkey_free_fn>;

// A certificate with its private key.
struct cert_key {
    x509_ptr cert;
    pkey_ptr key;
};

// What a new certificate says. Texts are taken byte for byte, so a name may
// hold a NUL.
struct cert_names {
    std::string common_name;             // empty: no common name
    std::vector<std::string> dns_names;  // subjectAltName DNS entries; none: no extension
};

// A self-signed CA.
cert_key make_ca(const std::string &common_name);

// A certificate issued by issuer. is_ca makes an intermediate CA.
cert_key make_cert(const cert_key &issuer, const cert_names &names, bool is_ca = false);

// A self-signed end-entity certificate (no CA trusts it).
cert_key make_self_signed(const cert_names &names);

// PEM files; each returns false when the file cannot be written.
bool write_cert_pem(const std::string &path, X509 *cert);
bool write_certs_pem(const std::string &path, const std::vector<X509 *> &certs);
bool write_key_pem(const std::string &path, EVP_PKEY *key);

// A PKCS#12 key store holding key, cert and the extra certificates.
bool write_pkcs12(const std::string &path, const std::string &password, const cert_key &ck,
                  const std::vector<X509 *> &extra = {});

// The subject common name of cert, or empty.
std::string common_name_of(X509 *cert);
