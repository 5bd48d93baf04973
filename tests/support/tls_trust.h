// A trusted TLS server set-up for tests: an installation (below a fresh
// UBIX_SYSROOT) whose CA file holds a new CA, and a server certificate that
// CA issued, in files the test server loads. Make it before the first TLS
// open of the process, which reads the CA file.
#pragma once

#include <string>
#include <vector>

#include "server/test_server.h"
#include "support/tls_install.h"

struct tls_trust {
    tls_install inst;
    std::string cert_file, key_file;

    tls_trust();

    // Options of a TLS test server with this certificate running scripts.
    server_options options(std::vector<script> scripts) const;
};
