// A TCP connection on a loopback address made with plain socket calls: the
// listener, the client end and the accepted end.
#pragma once

#include <sys/socket.h>

struct loopback_pair {
    int listener = -1, client = -1, served = -1;
    sockaddr_storage server{};  // the listener's address
    socklen_t server_len = 0;

    // family AF_INET (127.0.0.1) or AF_INET6 (::1)
    explicit loopback_pair(int family = AF_INET);
    ~loopback_pair();
    loopback_pair(const loopback_pair &) = delete;
    loopback_pair &operator=(const loopback_pair &) = delete;

    bool ok() const { return served >= 0; }
    int port() const;  // the listener's port, host byte order
};
