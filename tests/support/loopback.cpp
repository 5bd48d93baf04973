/*
 * Builds a connected TCP pair on a loopback address. The constructor binds a listener to port 0,
 * reads back the port the kernel chose, connects a client and accepts it. The destructor closes
 * whichever of the three descriptors were opened.
 */
#include "support/loopback.h"

#include <arpa/inet.h>
#include <initializer_list>
#include <netinet/in.h>
#include <unistd.h>

loopback_pair::loopback_pair(int family)
{
    if (family == AF_INET) {
        auto *a = reinterpret_cast<sockaddr_in *>(&server);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        server_len = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in6 *>(&server);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        server_len = sizeof *a;
    }
    listener = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The cleared address has port 0, so the kernel picks one and getsockname writes it back into
    // server for port() to read; any failed step leaves served at -1, so ok() is false.
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr *>(&server), server_len) != 0 ||
        listen(listener, 4) != 0 || getsockname(listener, reinterpret_cast<sockaddr *>(&server), &server_len) != 0)
        return;
    client = socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client >= 0 && connect(client, reinterpret_cast<sockaddr *>(&server), server_len) == 0)
        served = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

loopback_pair::~loopback_pair()
{
    for (int fd : {listener, client, served})
        if (fd >= 0)
            close(fd);
}

int loopback_pair::port() const
{
    // The stored family decides which address layout holds the port.
    if (server.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in *>(&server)->sin_port);
    return ntohs(reinterpret_cast<const sockaddr_in6 *>(&server)->sin6_port);
}
