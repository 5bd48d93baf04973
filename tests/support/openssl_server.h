// The `openssl s_server` command as a TLS peer that this project did not
// write. It listens on 127.0.0.1 at a port of its own choosing, serves one
// connection and sends what was given as its standard input to the client
// once the handshake is done.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

struct openssl_s_server {
    // args: further options of s_server (certificate, key, client checks).
    openssl_s_server(const std::vector<std::string> &args, const std::string &input);
    ~openssl_s_server();
    openssl_s_server(const openssl_s_server &) = delete;
    openssl_s_server &operator=(const openssl_s_server &) = delete;

    bool ok() const { return port > 0; }
    int port = 0;

    // Everything the command printed so far.
    std::string output();

private:
    pid_t pid = -1;
    int in_fd = -1;
    int out_fd = -1;
    std::mutex lock;
    std::string text;
    std::thread reader;
};
