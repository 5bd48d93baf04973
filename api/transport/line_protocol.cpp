/*
 * Sends control lines to the server and, for the node selection and the server-state request,
 * waits for their replies. Each request that expects a reply first takes the connection's read
 * turn and writes its line through put_line. It then holds a nonblocking bound while reply_wait
 * reads lines until the expected letter. Every line read passes through note_server_line, which
 * restarts a supervised descriptor's silence countdown. The timeout and heartbeat lines are only
 * written.
 */
#include "transport/line_protocol.h"

#include <cstdio>
#include <cstring>

#include "core/debug_report.h"
#include "core/registry.h"
#include "core/failure_sites.h"
#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/msg_text.h"

namespace {

// Writes a whole line; 0, or -1 with the write's error.
int put_line(remote_conn *conn, const char *line, int len)
{
    // Callers may pass snprintf's result straight in, so a negative length becomes EINVAL instead
    // of a write.
    if (len < 0)
        return fail_with_errno(LIB_EINVAL);
    // Any positive write count counts as success.
    return remote_write(conn, line, len) > 0 ? 0 : -1;
}

} // namespace

int32_t reply_wait(remote_conn *conn, fd_record *d, const char *set, const char *const *formats, char end,
                   scan_out t1, scan_out t2)
{
    for (;;) {
        // The reader overwrites the set with the letter it found: a fresh
        // copy (at most seven letters) for each line.
        char letters[8];
        size_t k = 0;
        for (; k < sizeof letters - 1 && set[k] != '\0'; ++k)
            letters[k] = set[k];
        letters[k] = '\0';
        // t1 and t2 receive the tokens of each line read, so once the loop ends they hold the
        // ending line's.
        if (remote_read_reply(conn, letters, formats, {t1, t2}) != 0)
            return -1;
        const char letter = letters[0];
        // The "C" test comes before the end letter is compared, so a "C" line fails the wait even
        // when the set lists it.
        if (letter == 'C')
            return fail_with_errno(LIB_EBADF);
        // For example, a "+" line whose tokens are "V7" and "5" sets server_version to 5.
        if (letter == '+' && t1.text && t1.text[0] == 'V' && t2.text)
            d->server_version = dec_value(t2.text);
        note_server_line(d);
        if (letter == end)
            return 0;
    }
}

void note_server_line(fd_record *d)
{
    // Descriptors without FD_SC_HEARTBEAT are left untouched.
    if (d->has(FD_SC_HEARTBEAT))
        hb_restart_silence(d->hb);
}

int32_t remote_set_info(remote_conn *conn, const char *key, const char *value)
{
    char line[257];
    const int n = std::snprintf(line, sizeof line, "+ I %s=%s\n", key, value);
    // A result above 256 means snprintf cut the line short, so nothing is sent.
    if (n < 0 || n > 256)
        return fail_with_errno(LIB_EINVAL);
    // This returns the write's byte count, not put_line's 0.
    return remote_write(conn, line, n);
}

int32_t remote_set_node(remote_conn *conn, const char *node)
{
    fd_pin found;
    fd_record *d = conn_record(conn, found);
    if (!d)
        return -1;
    char line[64];
    const int n = std::snprintf(line, sizeof line, "n %s\n", node);
    // The 64-byte buffer holds "n ", the node, the newline and the terminator, so a 61-character
    // node gives n = 64 and EINVAL.
    if (n < 0 || n >= static_cast<int>(sizeof line))
        return fail_with_errno(LIB_EINVAL);
    const read_turn turn(conn, false);
    if (!turn.held())
        return fail_with_errno(WSAEWOULDBLOCK);
    if (put_line(conn, line, n) != 0)
        return -1;

    // Each format belongs to the set letter at the same index: "+" reads two tokens, "H" none and
    // "N" one.
    static const char *const formats[] = {"ss", "", "s"};
    char t1[128];
    char t2[128];
    const nonblocking_call_bound bound(conn);
    if (reply_wait(conn, d, "+HN", formats, 'N', scan_text(t1), scan_text(t2)) != 0) {
        // The error number is taken before the debug output can change it.
        const int e = lib_errno();
        dead_data_printf("%s:%d expected N\n", SET_NODE_REPLY.label, SET_NODE_REPLY.line);
        debug_report(conn, -1, e, "remote_set_node");
        return fail_with_errno(e);
    }
    bool digits = false;
    const int32_t v = dec_value(t1, &digits);
    if (!digits)
        return fail_with_errno(LIB_ENXIO);
    // The caller reads -1 as a failure and maps the error number, which no
    // read set here: the server gave none, never a stale one (C_OSER).
    if (v == -1)
        set_lib_errno(0);
    return v;
}

int32_t remote_ioctl(remote_conn *conn, int32_t, ioctl_request *req)
{
    server_state_request head;
    if (!req || !req->ic_dp || req->ic_len < static_cast<int32_t>(sizeof(server_state_reply)))
        return fail_with_errno(LIB_EINVAL);
    auto *buf = static_cast<char *>(req->ic_dp);
    std::memcpy(&head, buf, sizeof head);
    // This is computed in 64 bits, so a large count cannot wrap; every entry must lie inside
    // ic_len.
    if (static_cast<int64_t>(sizeof head) + static_cast<int64_t>(sizeof(server_state_req_entry)) * head.count >
        req->ic_len)
        return fail_with_errno(LIB_EINVAL);

    constexpr int room = 512;
    char line[room];
    int n = std::snprintf(line, room, "i %d %d", head.type, head.count);
    for (int i = 0; i < head.count; ++i) {
        // Before each entry, 29 characters must remain, enough for a blank, 14 node characters, a
        // blank and an 11-character number.
        if (n + 29 > room)
            return fail_with_errno(LIB_EINVAL);
        server_state_req_entry e;
        std::memcpy(&e, buf + sizeof head + i * sizeof e, sizeof e);
        n += std::snprintf(line + n, static_cast<size_t>(room - n), " %.14s %d", e.node, e.server);
    }
    // A line the newline does not fit would run into the next one.
    if (n + 1 > room - 1)
        return fail_with_errno(LIB_EINVAL);
    line[n++] = '\n';
    line[n] = '\0';
    const read_turn turn(conn, false);
    if (!turn.held())
        return fail_with_errno(WSAEWOULDBLOCK);
    if (put_line(conn, line, n) != 0)
        return -1;

    fd_pin found;
    fd_record *d = conn_record(conn, found);
    if (!d)
        return -1;
    // Sending the request restarts the heartbeat timer.
    hb_restart_timer(d->hb);

    static const char *const formats[] = {"ss", "", "s"};
    char t1[SCAN_SCRATCH];
    char t2[SCAN_SCRATCH];
    const nonblocking_call_bound bound(conn);
    if (reply_wait(conn, d, "+HI", formats, 'I', scan_text(t1), scan_text(t2)) != 0)
        return -1;
    // After "I -1" the error number is the next integer; if that read fails, the read's own error
    // stays.
    if (dec_value(t1) == -1) {
        int32_t e = 0;
        if (remote_scan(1, conn, "i", {scan_int(e)}) == 0)
            set_lib_errno(e);
        return -1;
    }
    server_state_reply reply;
    // The reply is first copied from buf, so any bytes other than result and reason keep what the
    // caller put there.
    std::memcpy(&reply, buf, sizeof reply);
    if (remote_scan(1, conn, "ii", {scan_int(reply.result), scan_int(reply.reason)}) != 0)
        return -1;
    std::memcpy(buf, &reply, sizeof reply);
    return 0;
}

int32_t remote_set_timeout(remote_conn *conn, int32_t seconds)
{
    char line[64];
    return put_line(conn, line, std::snprintf(line, sizeof line, "+ T %d\n", seconds));
}

int32_t remote_heartbeat(remote_conn *conn)
{
    return put_line(conn, "h\n", 2);
}

int32_t remote_heartbeat_now(remote_conn *conn)
{
    // This uses remote_write_now rather than put_line, so it never waits for the connection.
    return remote_write_now(conn, "h\n", 2) > 0 ? 0 : -1;
}
