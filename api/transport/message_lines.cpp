#include "transport/message_lines.h"

#include <algorithm>
#include <cstring>

#include "core/conn_stats.h"
#include "core/debug_report.h"
#include "core/registry.h"
#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/line_protocol.h"
#include "transport/msg_text.h"
#include "transport/token_reader.h"

[[gnu::hot]] int32_t remote_putmsg_line(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t)
{
    if (!ctl || !ctl->buf || ctl->len < static_cast<int32_t>(sizeof(ctl_part)))
        return fail_with_errno(LIB_EINVAL);
    const int32_t data_len = data ? data->len : -1;
    if (data_len > 0 && !data->buf)
        return fail_with_errno(LIB_EINVAL);
    ctl_part c;
    std::memcpy(&c, ctl->buf, sizeof c);
    char line[PUTMSG_LINE_MAX + 2];
    const int n = format_msg_line(c, data_len > 0 ? reinterpret_cast<const uint8_t *>(data->buf) : nullptr, data_len,
                                  line, sizeof line);
    if (n < 0)
        return fail_with_errno(LIB_EINVAL);
    switch_nonblocking(conn);
    if (remote_write(conn, line, n) <= 0)
        return -1;
    fd_pin found;
    fd_record *d = conn_record(conn, found);
    if (!d)
        return -1;
    hb_restart_timer(d->hb);
    return 0;
}

int32_t remote_putmsg(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags)
{
    const conn_mark mark = conn_mark_enter(conn->stats, CONN_PUTMSG);
    const int32_t r = remote_putmsg_line(conn, ctl, data, flags);
    if (r != 0) {
        const int e = lib_errno();
        debug_report(conn, -1, e, "remote_putmsg");
        set_lib_errno(e);
    }
    conn_mark_return(mark);
    return r;
}

namespace {

// The length of the rest of a "G" line when the receive buffer holds all of
// it through its newline and it fits GETMSG_REST_SIZE with its terminator:
// the line ends at the first newline after its first " /" whose blank is not
// the line's first character, as read_rest_of_line reads it. False when the
// buffer holds less, or a line too long (read_rest_of_line then fails it).
bool buffered_rest_length(const remote_conn *conn, uint32_t *length)
{
    const uint8_t *const p = conn->rx + conn->rx_pos;
    const uint32_t window = std::min(conn->rx_len - conn->rx_pos, static_cast<uint32_t>(GETMSG_REST_SIZE));
    if (window < 3)
        return false;
    const uint8_t *const end = p + window;
    const uint8_t *slash = p + 1;
    do {
        slash = static_cast<const uint8_t *>(std::memchr(slash + 1, '/', static_cast<size_t>(end - slash - 1)));
        if (!slash)
            return false;
    } while (slash[-1] != ' ');
    const auto *nl = static_cast<const uint8_t *>(std::memchr(slash + 1, '\n', static_cast<size_t>(end - slash - 1)));
    if (!nl)
        return false;
    *length = static_cast<uint32_t>(nl - p);
    return true;
}

// Copies the rest of a "G" line through its newline out of the connection
// into line (room GETMSG_REST_SIZE), zero-terminated in place of the
// newline. 0, or -1 (the read's error, C_BADMSG for a line that does not
// end within GETMSG_REST_SIZE octets). Either way what it took is
// consumed: a line through its newline; of a line that does not end within
// GETMSG_REST_SIZE octets, those octets and no more, so that the next
// receive begins right behind them.
int32_t read_rest_of_line(remote_conn *conn, char *line)
{
    // The line ends at the first newline after a " /"; newlines before it
    // belong to the line. What the receive buffer holds is taken in one
    // pass; a byte more is read only when it runs empty.
    int i = 0;
    bool armed = false;
    for (;;) {
        if (remote_fill(conn, 1) != 1)
            return -1;
        const uint8_t *p = conn->rx + conn->rx_pos;
        const uint32_t avail = conn->rx_len - conn->rx_pos;
        uint32_t k = 0;
        bool ended = false;
        while (!ended && k < avail && i < GETMSG_REST_SIZE) {
            // Never more than the line has room for, its end included.
            const uint32_t span = std::min(avail - k, static_cast<uint32_t>(GETMSG_REST_SIZE - i));
            if (!armed && i >= 3 && line[i - 2] == ' ' && line[i - 1] == '/')
                armed = true;
            if (armed) {
                // The rest runs to the next newline: taken whole.
                const auto *nl = static_cast<const uint8_t *>(std::memchr(p + k, '\n', span));
                const uint32_t n = nl ? static_cast<uint32_t>(nl - (p + k)) : span;
                std::memcpy(line + i, p + k, n);
                i += static_cast<int>(n);
                k += n;
                if (nl) {
                    line[i] = '\0';
                    ++k;
                    ended = true;
                }
                continue;
            }
            // Taken up to and including the next "/", where the line may
            // end; a newline before the " /" belongs to the line.
            const auto *slash = static_cast<const uint8_t *>(std::memchr(p + k, '/', span));
            const uint32_t n = slash ? static_cast<uint32_t>(slash - (p + k)) + 1 : span;
            std::memcpy(line + i, p + k, n);
            i += static_cast<int>(n);
            k += n;
        }
        conn->rx_pos += k;
        conn->reply_started = 1;
        if (ended)
            return 0;
        if (i == GETMSG_REST_SIZE)
            return fail_with_errno(C_BADMSG);  // the room is full and the line has not ended
    }
}

// The same for a line that arrives in pieces: copied out as it comes, then
// parsed. Kept apart so that the line's room is not set up on every call.
[[gnu::noinline]] int32_t parse_copied_line(remote_conn *conn, int32_t *aseid, char *node_id, strbuf *data)
{
    char line[GETMSG_REST_SIZE];
    if (read_rest_of_line(conn, line) != 0)
        return -1;
    return parse_msg_text(line, aseid, node_id, data);
}

} // namespace

int32_t remote_parse_msg(remote_conn *conn, int32_t *aseid, char *node_id, strbuf *data)
{
    if (remote_fill(conn, 1) != 1)
        return -1;
    uint32_t n;
    if (buffered_rest_length(conn, &n)) {
        // The whole line is here: parsed where it lies. It is consumed, so
        // its newline may become its terminator.
        char *const line = reinterpret_cast<char *>(conn->rx + conn->rx_pos);
        line[n] = '\0';
        conn->rx_pos += n + 1;
        conn->reply_started = 1;
        return parse_msg_text(line, aseid, node_id, data);
    }
    return parse_copied_line(conn, aseid, node_id, data);
}

namespace {

// The head of a message line, "G <primitive> ", when the receive buffer
// holds it in this usual form with a primitive other than 0: taken in place,
// as the reply wait would read it, without its steps per token. False, with
// nothing consumed, for anything else (an abort from below, blanks, another
// letter, a line still arriving), which the reply wait reads.
bool buffered_message_head(remote_conn *conn, int32_t *primitive)
{
    if (conn->closing.load(std::memory_order_acquire))
        return false;
    const uint8_t *const p = conn->rx + conn->rx_pos;
    const uint8_t *const end = conn->rx + conn->rx_len;
    if (end - p < 4 || p[0] != 'G' || p[1] != ' ')
        return false;
    // At most DEC_CHARS digits here; a longer number is left to the reply
    // wait.
    const uint8_t *const digits = p + 2;
    const uint8_t *q = digits;
    while (q < end && q - digits < DEC_CHARS && is_digit(static_cast<char>(*q)))
        ++q;
    if (q == digits || q == end || *q != ' ')
        return false;
    const int32_t v = token_value(reinterpret_cast<const char *>(digits), static_cast<size_t>(q - digits));
    if (v == 0)
        return false;
    conn->rx_pos = static_cast<uint32_t>(q + 1 - conn->rx);
    conn->reply_started = 1;
    *primitive = v;
    return true;
}

// The message line's primitive: its head read in place when the buffer
// holds it (filled first by one read when empty), else through the reply
// wait, which also passes over the lines that come before it. 0 or -1.
int32_t read_message_head(remote_conn *conn, fd_record *d, int32_t *primitive)
{
    if (conn->rx_pos >= conn->rx_len) {
        conn->reply_started = 0;  // a new reply: nothing of it has come yet
        if (remote_fill(conn, 1) != 1)
            return -1;
    }
    if (buffered_message_head(conn, primitive)) {
        note_server_line(d);
        return 0;
    }
    static const char *const formats[] = {"ss", "s", "s", ""};
    char t1[SCAN_SCRATCH];
    char t2[SCAN_SCRATCH];
    if (reply_wait(conn, d, "+CGH", formats, 'G', scan_text(t1), scan_text(t2)) != 0)
        return -1;
    *primitive = dec_value(t1);
    return 0;
}

} // namespace

int32_t remote_getmsg_line(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t)
{
    switch_nonblocking(conn);
    fd_pin found;
    fd_record *d = conn_record(conn, found);
    if (!d)
        return -1;
    if (!ctl || !ctl->buf || ctl->maxlen < static_cast<int32_t>(sizeof(ctl_part)) || !data ||
        (data->maxlen > 0 && !data->buf))
        return fail_with_errno(LIB_EINVAL);

    const nonblocking_call_bound bound(conn);
    int32_t primitive = 0;
    if (read_message_head(conn, d, &primitive) != 0)
        return -1;
    std::memcpy(ctl->buf, &primitive, sizeof primitive);

    if (primitive == 0) {
        // An abort from below: {0, aseid, cause}; the rest of the line, if
        // the cause did not end it, is not used.
        ctl->len = sizeof(abort_ctl);
        data->len = 0;
        abort_ctl a{0, 0, 0};
        if (remote_scan(1, conn, "ii", {scan_int(a.aseid), scan_int(a.cause)}) != 0)
            return -1;
        std::memcpy(ctl->buf, &a, sizeof a);
        if (!remote_line_ended(conn))
            remote_skip_line(conn);
        return 0;
    }
    ctl->len = sizeof(ctl_part);
    ctl_part c;
    std::memcpy(&c, ctl->buf, sizeof c);
    const int32_t r = remote_parse_msg(conn, &c.aseid, c.node_id, data);
    std::memcpy(ctl->buf, &c, sizeof c);
    return r;
}

int32_t remote_getmsg(remote_conn *conn, strbuf *ctl, strbuf *data, int32_t flags)
{
    const conn_mark mark = conn_mark_enter(conn->stats, CONN_GETMSG);
    const int32_t r = remote_getmsg_line(conn, ctl, data, flags);
    conn_mark_return(mark);
    return r;
}
