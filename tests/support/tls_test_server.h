// A small TLS server for tests, running on a thread of its own: it accepts
// connections one after the other, runs the handshake, notes what the
// client presented, answers an open line "o ..." with "O 00" and serves
// until the client closes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <openssl/ssl.h>
#include <string>
#include <thread>
#include <vector>

struct tls_server_options {
    std::string cert_chain_pem;  // the server's certificate, then its chain
    std::string key_pem;
    std::string client_ca_pem;   // non-empty: ask for a client certificate and check it against this CA
    std::string address = "127.0.0.1";
};

// What the server saw of one connection.
struct tls_peer_seen {
    bool handshake_ok = false;
    std::string client_cn;         // common name of the client's certificate; empty: none sent
    int client_chain_length = 0;   // certificates the client sent
    long client_verify = -1;       // verification result of the client certificate
    std::string first_line;        // first line received, without its newline
};

struct tls_test_server {
    explicit tls_test_server(const tls_server_options &options);
    ~tls_test_server();
    tls_test_server(const tls_test_server &) = delete;
    tls_test_server &operator=(const tls_test_server &) = delete;

    bool ok() const { return listener >= 0 && ctx != nullptr; }
    int port = 0;

    // Waits (up to 10 seconds) until n connections have been served; then
    // returns what was seen of each.
    std::vector<tls_peer_seen> wait_seen(size_t n);

private:
    void run();
    void serve(int fd);

    SSL_CTX *ctx = nullptr;
    int listener = -1;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::condition_variable changed;
    std::vector<tls_peer_seen> seen;
    std::thread thread;
};
