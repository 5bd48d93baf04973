// Control lines to the server and their replies: information items
// ("+ I"), node selection ("n", answered by "N"), the server-state control
// request ("i", answered by "I"), the heartbeat period ("+ T") and the
// heartbeat ("h"); and the reply wait that the message receive shares.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "transport/token_reader.h"

// Reads reply lines with the letter set `set` (one format per letter) until
// the letter `end` comes; on the way a "+" line whose first token begins
// with 'V' sets the server version, and every line restarts the silence
// countdown of a supervised descriptor. A "C" line ends the wait with EBADF.
// 0 with the ending line's tokens in t1 and t2 (as its format reads them),
// or -1.
int32_t reply_wait(remote_conn *conn, fd_record *d, const char *set, const char *const *formats, char end,
                   scan_out t1, scan_out t2);

// What every reply line does on the way: it restarts the silence countdown
// of a supervised descriptor.
void note_server_line(fd_record *d);

// "+ I key=value": the number of bytes written, or -1 (EINVAL for a line
// of more than 256 characters, which is not sent).
int32_t remote_set_info(remote_conn *conn, const char *key, const char *value);

// "n node", then the "N" reply: its integer, or -1 (ENXIO for an "N" token
// without a number; EINVAL for a node text of more than 60 characters; 0
// for an "N -1" reply, which carries no error number).
int32_t remote_set_node(remote_conn *conn, const char *node);

// The server-state control request of req (cmd is not used), then its "I"
// reply: 0 with the answer stored over the request, or -1 (an "I -1 e"
// reply leaves e as the error number).
int32_t remote_ioctl(remote_conn *conn, int32_t cmd, ioctl_request *req);

// "+ T seconds": 0 or -1.
int32_t remote_set_timeout(remote_conn *conn, int32_t seconds);

// "h": 0 or -1.
int32_t remote_heartbeat(remote_conn *conn);

// "h" from the heartbeat thread, which must never wait on one connection:
// written only when it can go at once (remote_write_now); 0, or -1 with
// WSAEWOULDBLOCK when it was left out, or another error.
int32_t remote_heartbeat_now(remote_conn *conn);
