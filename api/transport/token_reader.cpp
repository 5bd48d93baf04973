#include "transport/token_reader.h"

#include <cstring>

#include "platform/lib_errno.h"
#include "transport/conn_io.h"
#include "transport/msg_text.h"

namespace {

// The next token taken straight from the receive buffer, which holds it
// whole with the blank or newline that ends it: the usual case, read
// without a call per octet. False, with nothing consumed, when the buffer
// does not hold it; otherwise *out is what remote_read_token returns.
bool buffered_token(remote_conn *conn, char *buf, size_t size, char **out)
{
    if (conn->closing.load(std::memory_order_acquire))
        return false;
    const uint8_t *p = conn->rx + conn->rx_pos;
    const uint8_t *const end = conn->rx + conn->rx_len;
    while (p < end && *p == ' ')
        ++p;
    const uint8_t *const start = p;
    while (p < end && *p != ' ' && *p != '\n')
        ++p;
    if (p == end)
        return false;
    conn->rx_pos = static_cast<uint32_t>(p + 1 - conn->rx);
    conn->reply_started = 1;
    const size_t n = static_cast<size_t>(p - start);
    if (n >= size) {
        set_lib_errno(C_BADMSG);
        *out = nullptr;
        return true;
    }
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    *out = buf;
    return true;
}

} // namespace

char *remote_read_token(uint8_t check, remote_conn *conn, char *buf, size_t size)
{
    if (char *token; buffered_token(conn, buf, size, &token))
        return token;
    if (conn->rx_pos >= conn->rx_len) {
        // Nothing buffered: one read fills the buffer, and the token is
        // looked for in it again.
        if (remote_fill(conn, check) != 1)
            return nullptr;
        if (char *token; buffered_token(conn, buf, size, &token))
            return token;
    }
    char c;
    do {
        if (remote_read_byte(conn, &c, check) != 1)
            return nullptr;
    } while (c == ' ');
    size_t n = 0;
    bool fits = size > 0;
    while (c != ' ' && c != '\n') {
        if (fits && n + 1 < size)
            buf[n++] = c;
        else
            fits = false;
        if (remote_read_byte(conn, &c, check) != 1)
            return nullptr;
    }
    if (!fits) {
        set_lib_errno(C_BADMSG);
        return nullptr;
    }
    buf[n] = '\0';
    return buf;
}

int32_t remote_scan_fields(uint8_t check, remote_conn *conn, const char *format, char *scratch,
                           size_t scratch_size, const scan_out *outs, size_t count)
{
    for (size_t k = 0; format[k]; ++k) {
        const char letter = format[k];
        const scan_out *out = k < count ? &outs[k] : nullptr;
        if ((letter != 'i' && letter != 's') || !out || (letter == 'i' ? !out->num : !out->text)) {
            remote_skip_line(conn);
            return fail_with_errno(LIB_EINVAL);
        }
        if (!remote_read_token(check, conn, scratch, scratch_size))
            return -1;
        if (letter == 'i') {
            *out->num = dec_value(scratch);
            continue;
        }
        const size_t n = std::strlen(scratch);
        if (n >= out->size)
            return fail_with_errno(C_BADMSG);
        std::memcpy(out->text, scratch, n + 1);
    }
    return 0;
}

int32_t remote_scan(uint8_t check, remote_conn *conn, const char *format, std::initializer_list<scan_out> outs)
{
    char scratch[SCAN_SCRATCH];
    return remote_scan_fields(check, conn, format, scratch, sizeof scratch, outs.begin(), outs.size());
}

namespace {

// Reads through the next newline; the bytes before it go into out (room
// size) as far as they fit, followed by a zero. 1 when the whole line
// fitted, 0 when it was cut, -1 when a read failed.
int take_line(uint8_t check, remote_conn *conn, char *out, size_t size)
{
    size_t n = 0;
    bool fits = true;
    char c;
    for (;;) {
        if (remote_read_byte(conn, &c, check) != 1)
            return -1;
        if (c == '\n')
            break;
        if (out && n + 1 < size)
            out[n++] = c;
        else
            fits = false;
    }
    if (out && size > 0)
        out[n] = '\0';
    return fits ? 1 : 0;
}

} // namespace

int32_t remote_skip_line(remote_conn *conn, char *out, size_t size)
{
    return take_line(1, conn, out, size) < 0 ? -1 : 0;
}

char *remote_read_line(uint8_t check, remote_conn *conn, char *buf, size_t size)
{
    const int r = take_line(check, conn, buf, size);
    if (r == 0)
        set_lib_errno(C_BADMSG);
    return r == 1 ? buf : nullptr;
}

int32_t remote_read_reply(remote_conn *conn, char *letters, const char *const *formats,
                          std::initializer_list<scan_out> outs)
{
    conn->reply_started = 0;
    char scratch[SCAN_SCRATCH];
    if (!remote_read_token(1, conn, scratch, sizeof scratch))
        return -1;
    const char *at = scratch[0] ? std::strchr(letters, scratch[0]) : nullptr;
    if (!at)
        return fail_with_errno(LIB_EINVAL);
    const char *format = formats[at - letters];
    letters[0] = scratch[0];
    letters[1] = '\0';
    return remote_scan_fields(1, conn, format, scratch, sizeof scratch, outs.begin(), outs.size());
}
