/*
 * Writes the TLS files for one test server: a CA certificate in the installation's primary CA
 * file, and a server certificate chain and key that the CA signed.
 */
#include "support/tls_server_files.h"

#include <stdexcept>

tls_server_files::tls_server_files()
{
    // Any failed write throws, so a half-written set-up never reaches a test.
    if (!write_cert_pem(inst.primary_ca(), ca.cert.get()) || !use_server_cert(make_cert(ca, {"localhost", {"localhost"}})))
        throw std::runtime_error("cannot write the TLS test files");
}

bool tls_server_files::use_server_cert(const cert_key &ck)
{
    // The chain is the leaf and then the CA. Calling this again overwrites both files, so a test
    // can switch certificates before apply.
    return write_certs_pem(cert_file, {ck.cert.get(), ca.cert.get()}) && write_key_pem(key_file, ck.key.get());
}

void tls_server_files::apply(server_options &o) const
{
    o.cert_file = cert_file;
    o.key_file = key_file;
}
