// The BIO that carries a TLS connection over its socket: plain socket reads
// and writes that never raise SIGPIPE and never close the socket.
#pragma once

#include <openssl/bio.h>

// A new BIO over socket fd, or null.
BIO *socket_bio_new(int fd);
