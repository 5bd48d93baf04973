#include "support/plain_port.h"

#include <unistd.h>

#include "ubix.h"

std::string private_loopback_address(int k)
{
    // Process ids stay below 2^22, so the second octet stays below 65 and
    // each k gets a range of its own.
    const unsigned pid = static_cast<unsigned>(getpid());
    return "127." + std::to_string(1 + (pid >> 16 & 63) + 64 * static_cast<unsigned>(k)) + "." +
           std::to_string(pid >> 8 & 255) + "." + std::to_string(pid & 255);
}

server_options plain_port_options(std::vector<script> scripts, int k)
{
    server_options o;
    o.port = PLAIN_PORT_NUMBER;
    o.ipv4_address = private_loopback_address(k);
    o.scripts = std::move(scripts);
    return o;
}

int open_plain(const test_server &srv, int flags)
{
    return ubix_open_port(srv.address().c_str(), flags, PLAIN_PORT_NUMBER, 0, 0);
}
