// Connections for transport tests: a descriptor record whose connection is
// one end of a socket pair (the test plays the server on the other end), or
// one opened with remote_open on a real server.
#pragma once

#include <cstdint>
#include <string>

#include "core/records.h"
#include "core/registry.h"

// A new record for a connection, released (connection and record) by its
// last holder. Not linked.
fd_record *new_conn_record();

struct pair_conn {
    fd_record *d = nullptr;
    int peer = -1;

    // nonblocking: the connection was opened for non-blocking operation and
    // has been switched to it.
    explicit pair_conn(bool nonblocking = false);
    ~pair_conn();
    pair_conn(const pair_conn &) = delete;
    pair_conn &operator=(const pair_conn &) = delete;

    remote_conn *conn() { return &d->conn; }
    // Bytes from the server's end.
    void send(const std::string &bytes) const;
    // What the client has written so far.
    std::string received() const;
};

// A record opened on host:port with remote_open and linked, or rc -1.
struct opened_conn {
    fd_record *d = nullptr;
    int32_t rc = -1;
    int err = 0;  // library errno after a failed open
    uint8_t hb_ok = 0xff;
    int32_t version = -99;

    opened_conn(const std::string &host, uint16_t port, int32_t mode = 2, int32_t tls = 0, int32_t verify_host = 0);
    ~opened_conn();
    opened_conn(const opened_conn &) = delete;
    opened_conn &operator=(const opened_conn &) = delete;

    remote_conn *conn() { return &d->conn; }
    // remote_close and unlink; the result of remote_close.
    int32_t close();
};
