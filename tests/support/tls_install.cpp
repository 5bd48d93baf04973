/*
 * Sets up an installation below a temporary system root. The constructor creates the folders that
 * the path accessors rely on, so CA files and scratch files can be written at once.
 */
#include "support/tls_install.h"

#include <filesystem>

tls_install::tls_install(bool with_registry)
{
    // The registered folder is stored as a file below the root whose content is windows_dir
    // followed by a newline.
    if (with_registry)
        root.write("registry/HKEY_LOCAL_MACHINE/SOFTWARE/ORVINEX/MIRVOS Client/4.1/IniDirectory/@", windows_dir + "\n");
    std::filesystem::create_directories(certs() + "/ca");
    root.make_dir("scratch");
}

// The local counterpart of windows_dir on drive c, below the temporary root.
std::string tls_install::certs() const { return root.at("c/Program Files/Orvinex/MIRVOS Client/certs"); }
std::string tls_install::primary_ca() const { return certs() + "/ca/qmtCerts.cer"; }
std::string tls_install::fallback_ca() const { return certs() + "/ca/vezedodizid.cer"; }
std::string tls_install::default_keystore() const { return certs() + "/mirvosClient.pfx"; }
std::string tls_install::file(const std::string &name) const { return root.at("scratch/" + name); }
