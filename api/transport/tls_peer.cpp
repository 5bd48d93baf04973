/*
 * Checks the server's certificate after a handshake: OpenSSL's verification result comes first,
 * then, when asked, the reverse DNS name of the connected address is checked against the
 * certificate. The name is looked for among the subjectAltName DNS entries, compared exactly, and
 * then in the subject's first common name, compared ignoring ASCII case. Both comparisons go
 * through text_matches, which demands equal length and no embedded NUL.
 */
#include "transport/tls_peer.h"

#include <cstring>
#include <openssl/x509v3.h>

#include "ubix.h"

namespace {

// Room for the reverse-lookup name and its terminator.
constexpr int HOST_BUF = 1025;

// Only ASCII letters are folded; every other octet must match exactly.
bool ascii_iequal(const unsigned char *a, const char *b, size_t len)
{
    for (size_t i = 0; i < len; ++i) {
        unsigned char x = a[i], y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// A certificate text equals name over its whole length; one holding a NUL
// (which would otherwise end it early) never does.
bool text_matches(const ASN1_STRING *s, const char *name, bool ignore_case)
{
    if (!s)
        return false;
    const unsigned char *data = ASN1_STRING_get0_data(s);
    const int len = ASN1_STRING_length(s);
    // The length test comes first, so the compare loop never reads past either text.
    if (!data || len < 0 || static_cast<size_t>(len) != std::strlen(name) || std::memchr(data, 0, len))
        return false;
    return ignore_case ? ascii_iequal(data, name, len) : std::memcmp(data, name, len) == 0;
}

// Walks the extensions in order for a subjectAltName DNS entry equal to
// name; an extension whose method is unknown ends the walk.
bool alt_name_matches(X509 *cert, const char *name)
{
    for (int i = 0; i < X509_get_ext_count(cert); ++i) {
        X509_EXTENSION *ext = X509_get_ext(cert, i);
        if (std::strcmp(OBJ_nid2sn(OBJ_obj2nid(X509_EXTENSION_get_object(ext))), "subjectAltName") != 0)
            continue;
        if (!X509V3_EXT_get(ext))
            return false;
        auto *names = static_cast<GENERAL_NAMES *>(X509V3_EXT_d2i(ext));
        bool match = false;
        for (int k = 0; names && !match && k < sk_GENERAL_NAME_num(names); ++k) {
            const GENERAL_NAME *g = sk_GENERAL_NAME_value(names, k);
            match = g->type == GEN_DNS && text_matches(g->d.dNSName, name, false);
        }
        GENERAL_NAMES_free(names);
        if (match)
            return true;
    }
    return false;
}

// The subject's first common name, compared ignoring letter case.
bool common_name_matches(X509 *cert, const char *name)
{
    X509_NAME *subject = X509_get_subject_name(cert);
    // Searching from -1 starts at the first entry, so only the first common name is tried.
    const int i = subject ? X509_NAME_get_index_by_NID(subject, NID_commonName, -1) : -1;
    if (i < 0)
        return false;
    return text_matches(X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, i)), name, true);
}

int check_names(X509 *cert, const addrinfo *entry)
{
    char host[HOST_BUF];
    // NI_NAMEREQD makes the lookup fail rather than hand back the numeric address, so an address
    // without a reverse name counts as a mismatch.
    if (!entry || !entry->ai_addr ||
        getnameinfo(entry->ai_addr, entry->ai_addrlen, host, sizeof host, nullptr, 0, NI_NAMEREQD) != 0)
        return C_SSL_FQDN_MISMATCH;
    if (alt_name_matches(cert, host) || common_name_matches(cert, host))
        return 0;
    return C_SSL_FQDN_MISMATCH;
}

} // namespace

int tls_check_peer(SSL *ssl, int verify_host, const addrinfo *entry)
{
    // The reference taken here is released at the end on every outcome that has a certificate.
    X509 *cert = ssl ? SSL_get_peer_certificate(ssl) : nullptr;
    if (!cert)
        return C_SSL_CONNECT_FAILED;
    int r = 0;
    if (SSL_get_verify_result(ssl) != X509_V_OK)
        r = C_SSL_CONNECT_FAILED;
    else if (verify_host)
        r = check_names(cert, entry);
    X509_free(cert);
    return r;
}
