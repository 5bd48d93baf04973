// The two message operations: one "p" line out, and the wait for a "G"
// line in, parsed into a control part and data octets.
#pragma once

#include <cstdint>

#include "core/records.h"

// Writes the message of ctl (len 28, a ctl_part) and data (len -1: none)
// as one "p" line. flags is not used. 0, or -1 with the library errno
// (EINVAL for a message whose line would not carry every octet; nothing is
// written then). A failure also writes the debug report.
int32_t remote_putmsg(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags);
int32_t remote_putmsg_line(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags);

// Reads server lines until a "G" line and parses it: ctl gets its len and
// the control part (12 octets {0, aseid, cause} for an abort from below),
// data its len and at most maxlen octets (len stays as announced). flags is
// not used. 0, or -1 (EBADF for a "C" line or a descriptor that is gone,
// C_BADMSG for a malformed "G" line, or the read's error). The caller holds
// the connection's read turn (read_turn in conn_io.h).
int32_t remote_getmsg(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags);
int32_t remote_getmsg_line(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags);

// Reads the rest of a "G" line after its primitive and parses it into the
// aseid, the node text (16 octets at node_id) and data.
int32_t remote_parse_msg(remote_conn *conn, int32_t *aseid, char *node_id, strbuf *data);
