// An installation for TLS tests below a fresh UBIX_SYSROOT: the registry
// value naming the installation folder, and the local paths of its CA files
// and default key store.
#pragma once

#include <string>

#include "support/temp_dir.h"

struct tls_install {
    temp_sysroot root;
    // The installation folder as the registry holds it.
    std::string windows_dir = "c:\\Program Files\\Orvinex\\MIRVOS Client\\";

    // with_registry false: no installation folder is registered.
    explicit tls_install(bool with_registry = true);

    std::string certs() const;            // local path of the certificate folder
    std::string primary_ca() const;       // certs/ca/qmtCerts.cer
    std::string fallback_ca() const;      // certs/ca/vezedodizid.cer
    std::string default_keystore() const; // certs/mirvosClient.pfx
    std::string file(const std::string &name) const;  // a scratch file outside the installation
};
