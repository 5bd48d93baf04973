// Opening and closing a server connection: name resolution, the bounded
// connect, TLS handshake and server check, the open line "o" with its "O"
// reply, the protocol-version exchange with its plain-connection fallback,
// and the close line "c".
#pragma once

#include <cstdint>

#include "core/records.h"

// Time limits of the open, milliseconds.
constexpr int CONNECT_LIMIT_MS = 10000;   // TCP connect; also TLS handshake and "O" reply
constexpr int VERSION_LIMIT_MS = 3000;    // the "+ V" reply
constexpr int PROTOCOL_VERSION = 10;      // the version the client announces

// Opens conn (built in place, never moved afterwards) on host and port:
// connect, open exchange and version exchange. mode: the open flags with
// bit 2 set; bit 4 asks for non-blocking operation. hb_ok: 1 when the
// server's open code was "00". version: the server's protocol version, or
// -1. 0, or -1 with the library errno; a failed open leaves nothing open.
int32_t remote_open(remote_conn *conn, const char *host, int32_t mode, uint16_t port, int32_t tls,
                    int32_t verify_host, uint8_t *hb_ok, int32_t *version);

// Connect and open exchange only.
int32_t remote_connect(remote_conn *conn, const char *host, int32_t mode, uint16_t port, int32_t tls,
                       int32_t verify_host, uint8_t *hb_ok);

// The open exchange on a socket already connected to the server (and its
// TLS object after the handshake, or null): fills conn, writes the open
// line and reads the "O" reply, all within CONNECT_LIMIT_MS. fd must be
// non-blocking. 0 with hb_ok set; or -1 with the library errno, fd closed,
// ssl freed and conn left empty.
int32_t remote_open_exchange(remote_conn *conn, int fd, ssl_st *ssl, int32_t mode, uint8_t *hb_ok);

// Version exchange and decision: a plain connection whose server answers
// below version 10, or not at all, is replaced by a second plain
// connection without the exchange.
int32_t remote_check_version(remote_conn *conn, const char *host, int32_t mode, uint16_t port, uint8_t *hb_ok,
                             int32_t *version);

// The server's answer to "+ v 10", its "+ V" line read whole within
// VERSION_LIMIT_MS: its version (1 or more), 9 for a version text
// beginning with 'C', or -1 (no reply in time, a line of another form or
// one too long for a version reply).
int32_t remote_get_version(remote_conn *conn);

// Closes the connection: releases its statistics slot, writes "c", waits
// up to five slices for the server, then marks the connection closing (every
// later read or write fails with EBADF, a receive blocked on another thread
// is woken), ends TLS and shuts the socket down. 0, or -1 when the close
// line could not be written (the connection is closed all the same).
// The socket number and TLS object stay reserved until remote_release, so
// that a thread still using the connection never reaches a reused socket.
int32_t remote_close(remote_conn *conn);

// The close in its steps, for a caller that waits for many servers at once:
// remote_close_begin releases the statistics slot and writes "c" (0; or -1
// when the line could not be written, the connection then being closed
// already; with at_once the line is written only if it can go at once, see
// remote_write_now, so a server that stopped reading holds nobody up); the caller then waits up to CLOSE_WAIT_SLICES slices for the
// socket to become readable and, once it has, one slice more; and
// remote_close_end marks the connection closing, ends TLS and shuts the
// socket down.
constexpr int CLOSE_WAIT_SLICES = 5;
int32_t remote_close_begin(remote_conn *conn, bool at_once);
void remote_close_end(remote_conn *conn);

// Frees what the connection holds (statistics slot, TLS object, socket). Run once no thread
// uses the connection any more: by the last holder of its descriptor
// record, or right after remote_close for a connection that never got one.
// Leaves sock -1; harmless on a connection already released.
void remote_release(remote_conn *conn);
