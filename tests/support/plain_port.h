// Servers on the fixed plain port. A descriptor opened without TLS always
// goes to port 9999, so each test process listens there on a loopback
// address of its own (127.x.y.z derived from its process id): tests running
// at the same time, in this checkout or another, never collide.
#pragma once

#include <string>
#include <vector>

#include "server/test_server.h"

constexpr unsigned short PLAIN_PORT_NUMBER = 9999;

// This process's k-th own loopback address (k 0 to 2).
std::string private_loopback_address(int k = 0);

// Options of a plain server on port 9999 at private_loopback_address(k).
server_options plain_port_options(std::vector<script> scripts, int k = 0);

// Opens a plain descriptor on srv (a server of plain_port_options) through
// the exported call: the descriptor, or -1.
int open_plain(const test_server &srv, int flags = 0);
