// Where each failure text of the debug report says it happened: a source
// label and a line number that begin the text ("%s:%d ..."). They are part
// of the texts the library writes, fixed here once so that they never move
// with the code that writes them.
#pragma once

struct failure_site {
    const char *label;
    int line;
};

// ubix_send: a new association cannot be allocated.
constexpr failure_site SEND_CLUSTER_ALLOC{"..\\api\\ubix_sen", 24};
// ubix_send: a message cannot be written on the local device path.
constexpr failure_site SEND_PUTMSG{"..\\api\\ubix_sen", 243};
// ubix_send: a message cannot be written to the server.
constexpr failure_site SEND_REMOTE_PUTMSG{"..\\api\\ubix_sen", 251};
// ubix_rcv: a message cannot be read from the server.
constexpr failure_site RCV_REMOTE_GETMSG{"..\\api\\ubix_rcv", 61};
// ubix_rcv: the association of a request from the switch cannot be allocated.
constexpr failure_site RCV_CLUSTER_ALLOC{"..\\api\\ubix_rcv", 117};
// node selection: the server's reply cannot be read.
constexpr failure_site SET_NODE_REPLY{"..\\api\\remote", 1784};
