/*
 * Builds a trusted TLS set-up. A new CA is written as the installation's primary CA, and a
 * localhost certificate it issued is written with its key to scratch files. The CA's key is not
 * kept once the constructor returns.
 */
#include "support/tls_trust.h"

#include <gtest/gtest.h>

#include "support/test_certs.h"

tls_trust::tls_trust() : cert_file(inst.file("server.pem")), key_file(inst.file("server.key"))
{
    cert_key ca = make_ca("test root");
    cert_key server = make_cert(ca, {"localhost", {"localhost"}});
    // Write failures are reported through EXPECT, so the test goes on and fails instead of the
    // constructor throwing.
    EXPECT_TRUE(write_cert_pem(inst.primary_ca(), ca.cert.get()));
    EXPECT_TRUE(write_certs_pem(cert_file, {server.cert.get(), ca.cert.get()}));
    EXPECT_TRUE(write_key_pem(key_file, server.key.get()));
}

server_options tls_trust::options(std::vector<script> scripts) const
{
    // Returns a fresh options value each time, holding only the certificate files and the given
    // scripts.
    server_options o;
    o.cert_file = cert_file;
    o.key_file = key_file;
    o.scripts = std::move(scripts);
    return o;
}
