/*
 * Maps the library's error codes, which are zero or negative, to fixed texts. Code -n selects
 * entry n of a 27-entry table, and every other value gets one shared fallback text.
 */
#include "core/error_text.h"

namespace {

// The table is indexed by the negated code, so its order is the code order: entry 13, for code
// -13, is the corrupt-message text. A new code needs its text appended here, the array size raised
// and the bound in code_text moved with it.
const char *const code_texts[27] = {
    "No error (0).",
    "No such file or directory (C_NOENT).",
    "Unknown or improper context for a characteristic (C_BADCHAR).",
    "Characteristic's value is invalid (C_BADCHARVAL).",
    "The Cluster ID is invalid for the given stream (C_BADCLUSTID).",
    "File descriptor was not returned by ubix_open() (C_BADFD).",
    "Communications are flow controlled (C_BADFLOW).",
    "An invalid value was given for the ubix_open() flags (C_BADFLAG).",
    "UBIX service error (C_SYSER).",
    "Service is being provided by another application (C_SERVEX).",
    "Node is not available (C_BADNODE).",
    "A system call was interrupted by a signal (C_INTR).",
    "A system call failed (C_OSER).",
    "A corrupt message was received on the given stream (C_BADMSG).",
    "The send or receive buffer is too small for the capability (C_BADLNG).",
    "Cannot send an unknown capability (C_UNCAP).",
    "The request has a missing or invalid matching parameter (C_BADPMATCH).",
    "The request has an invalid parameter value (C_BADVALUE).",
    "A variable length field pointed to by a parameter was too big (C_TOOBIG).",
    "The stream has active communication instances (C_ACTIVE).",
    "The client is not authorized to connect to this server (C_INVALID_CLIENT).",
    "The CTI link is down at the server (C_LINKDOWN).",
    "Not a MIRVOS Server (C_NOTMIRVOS).",
    "The client does not have permission to perform this operation (C_NOPERM).",
    "Could not initialize SSL (C_SSL_INIT_FAILED).",
    "The client failed to negotiate an SSL connection (C_SSL_CONNECT_FAILED).",
    "Mismatched fully qualified domain name in certificate (C_SSL_FQDN_MISMATCH).",
};

} // namespace

const char *code_text(int code)
{
    // The range check keeps the index within 0 to 26. Positive codes and codes below -26, such as
    // 1 or -27, give the fallback text.
    if (code <= 0 && code >= -26)
        return code_texts[-code];
    return "Unknown Error.";
}
