// The scriptable test server: speaks the server side of the line protocol,
// plain or TLS, on 127.0.0.1 or ::1, so the library and the tools can be
// tested against a real peer on loopback.
//
// A script is a list of steps run on one accepted connection, on a thread of
// its own. Every line the client sends is recorded exactly as it arrived
// (without its newline). A step that sees something other than what it
// expected records a failure and ends the connection.
//
//   script s;
//   s.expect("o 02").send("O 00").expect("+ v 10").send("+ V 10");
//   test_server srv(server_options{.scripts = {s}});
//   ... client connects to 127.0.0.1:srv.port() ...
//   srv.wait_finished(0, 5000);
//   EXPECT_TRUE(srv.failures().empty());
//   EXPECT_EQ(srv.lines(0), (std::vector<std::string>{"o 02", "+ v 10", "c"}));
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "server/script.h"

enum class addr_family { ipv4, ipv6 };

struct server_options {
    addr_family family = addr_family::ipv4;  // 127.0.0.1 or ::1
    // IPv4 only: listen on this loopback address (any of 127.0.0.0/8) in
    // place of 127.0.0.1, so that servers on one fixed port, such as the
    // tools' plain port 9999, can run side by side. Empty: 127.0.0.1.
    std::string ipv4_address;
    uint16_t port = 0;                       // 0: an ephemeral port, see port()
    std::string cert_file;                   // both set: TLS with this PEM
    std::string key_file;                    //   certificate chain and key
    std::vector<script> scripts;             // one per accepted connection, in order
    bool repeat_last = false;                // further connections run the last script
                                             // (else they are closed and noted as failures)
    // Never accept: the listener has backlog 0 and the server fills its
    // accept queue with a connection of its own, so Linux drops every
    // further SYN (net.ipv4.tcp_abort_on_overflow 0, the default) and a
    // client's connect stays pending until the client gives up; a closed
    // port would refuse at once instead. Scripts are not run.
    bool never_accept = false;
    // Called with (connection, line) for every received line, on the
    // connection's thread.
    std::function<void(size_t, const std::string &)> on_line;
};

struct server_state;

// Listens at construction (throws std::runtime_error when it cannot) and
// stops at destruction: closes the listener and every connection and joins
// the threads. All accessors are safe to call from any thread.
struct test_server {
    explicit test_server(server_options options);
    ~test_server();
    test_server(const test_server &) = delete;
    test_server &operator=(const test_server &) = delete;

    uint16_t port() const;
    std::string address() const;  // "127.0.0.1" (or ipv4_address) or "::1"

    size_t connections() const;                  // accepted so far
    bool wait_connections(size_t n, int timeout_ms) const;
    // Lines received on connection `conn` (0-based, in accept order).
    std::vector<std::string> lines(size_t conn) const;
    bool wait_lines(size_t conn, size_t n, int timeout_ms) const;
    // True once connection `conn`'s script has ended and its socket is closed.
    bool finished(size_t conn) const;
    bool wait_finished(size_t conn, int timeout_ms) const;
    // Script failures of every connection ("conn 0: expected ... got ...")
    // and TLS handshake failures; empty when everything went as scripted.
    std::vector<std::string> failures() const;

  private:
    std::unique_ptr<server_state> st;
};
