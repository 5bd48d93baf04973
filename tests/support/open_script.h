// The server's side of a descriptor's open, for tests of the exported calls.
#pragma once

#include <string>

#include "server/test_server.h"

// The identification line every descriptor opened with "00" sends first.
extern const std::string APIVER_LINE;

// The open exchange answered "00" with version 10, then the "apiver" item;
// unsets SEND_ID, so nothing else of the identification follows.
script opened_script();

// The calling thread's code, as ubixGetErrno gives it.
int last_code();
