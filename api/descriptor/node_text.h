// The open argument of ubix_open: a host, host:port, or [IPv6 address]:port.
#pragma once

#include <cstdint>

constexpr int NODE_TEXT_MAX = 255;  // characters of the argument that count
constexpr uint16_t PLAIN_PORT = 9999;  // the server's plain port; others are TLS

struct node_target {
    char host[NODE_TEXT_MAX + 1];
    uint16_t port;
};

// Splits the first 255 characters of node into host and port. Without a
// colon the whole text is the host and the port is the plain port; with one
// colon the port follows it; with more colons only "[address]:port" gives a
// port, any other text is all host (and the plain port).
void split_node_text(const char *node, node_target *out);

// The decimal value of text as a port: leading blanks and a sign accepted,
// conversion stops at the first non-digit (no digits give 0), truncated to
// 16 bits.
uint16_t port_value(const char *text);
