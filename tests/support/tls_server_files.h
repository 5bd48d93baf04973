// A TLS test installation that trusts one CA, with a server certificate
// from that CA written for the test server.
#pragma once

#include <string>

#include "server/test_server.h"
#include "support/test_certs.h"
#include "support/tls_install.h"

struct tls_server_files {
    tls_install inst;
    cert_key ca = make_ca("transport test CA");
    std::string cert_file = inst.file("server.pem");
    std::string key_file = inst.file("server.key");

    // A certificate for "localhost" from the CA; false when a file could not
    // be written.
    tls_server_files();
    bool use_server_cert(const cert_key &ck);
    // Makes o a TLS server with the current certificate.
    void apply(server_options &o) const;
};
