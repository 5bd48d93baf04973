#include "transport/msg_text.h"

#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "platform/lib_errno.h"

namespace {

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

int bad_line()
{
    set_lib_errno(C_BADMSG);
    return -1;
}

// Appends v in decimal at p (room for DEC_CHARS characters); returns the
// new end.
char *put_number(char *p, int32_t v)
{
    return std::to_chars(p, p + DEC_CHARS, v).ptr;
}

// Appends " %d" of v at p (room for 1 + DEC_CHARS characters); returns the
// new end. A single digit, the most common number of a line, is written
// here directly.
inline char *put_dec(char *p, int32_t v)
{
    *p++ = ' ';
    if (v >= 0 && v < 10) {
        *p++ = static_cast<char>('0' + v);
        return p;
    }
    return put_number(p, v);
}

// Appends " %x" of one octet at p; returns the new end.
char *put_hex_octet(char *p, uint8_t v)
{
    static const char digits[] = "0123456789abcdef";
    *p++ = ' ';
    if (v >= 16)
        *p++ = digits[v >> 4];
    *p++ = digits[v & 15];
    return p;
}

// hex_digit of every octet, looked up.
struct hex_table {
    int8_t value[256];
    constexpr hex_table() : value()
    {
        for (int c = 0; c < 256; ++c)
            value[c] = static_cast<int8_t>(hex_digit(static_cast<char>(c)));
    }
};
constexpr hex_table hex_values;

int hex_value(char c)
{
    return hex_values.value[static_cast<uint8_t>(c)];
}

// The next octet token at *cursor, its value in *octet: one hex digit, or
// two (what follows them in the token is not read), the token shorter than
// MSG_TOKEN_SIZE. False, with *cursor unchanged, for any other token and at
// the end of the text.
bool octet_token(const char **cursor, int *octet)
{
    const char *p = *cursor;
    while (*p == ' ')
        ++p;
    const char *const token = p;
    const int hi = hex_value(p[0]);  // -1 at the end of the text
    if (hi < 0)
        return false;
    const int lo = hex_value(p[1]);  // -1 at a blank or the end
    *octet = lo < 0 ? hi : hi << 4 | lo;
    p += lo < 0 ? 1 : 2;
    if (*p != ' ' && *p != '\0') {
        // A longer token: its second character must be a hex digit too.
        if (lo < 0)
            return false;
        while (*p != ' ' && *p != '\0')
            ++p;
        if (p - token >= MSG_TOKEN_SIZE)
            return false;
    }
    *cursor = p;
    return true;
}

} // namespace

int32_t dec_value_n(const char *text, size_t n, bool *digits)
{
    const char *p = text;
    const char *const end = text + n;
    while (p < end && is_space(*p))
        ++p;
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-'))
        negative = *p++ == '-';
    int64_t v = 0;
    bool any = false;
    for (; p < end && is_digit(*p); ++p) {
        any = true;
        if (v <= static_cast<int64_t>(INT32_MAX) + 1)
            v = v * 10 + (*p - '0');
    }
    if (digits)
        *digits = any;
    if (negative)
        v = -v;
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

int32_t token_value(const char *token, size_t n)
{
    // A plain run of at most nine digits cannot overflow: read directly.
    if (n <= 9) {
        int32_t v = 0;
        size_t i = 0;
        while (i < n && is_digit(token[i]))
            v = v * 10 + (token[i++] - '0');
        if (i == n)
            return v;
    }
    return dec_value_n(token, n);
}

int32_t dec_value(const char *text, bool *digits)
{
    return dec_value_n(text, std::strlen(text), digits);
}

bool is_signal_node(const char *text)
{
    // Compared a character at a time: a shorter text ends at its zero.
    static const char prefix[] = "signal";
    constexpr size_t digits_at = sizeof prefix - 1;
    static_assert(digits_at + 2 == SIGNAL_NODE_LEN);
    for (size_t i = 0; i < digits_at; ++i)
        if (text[i] != prefix[i])
            return false;
    return is_digit(text[digits_at]) && is_digit(text[digits_at + 1]) && text[SIGNAL_NODE_LEN] == '\0';
}

bool token_span(const char **cursor, const char **start, size_t *n)
{
    const char *p = *cursor;
    while (*p == ' ')
        ++p;
    *start = p;
    while (*p != ' ' && *p != '\0')
        ++p;
    *cursor = p;
    *n = static_cast<size_t>(p - *start);
    return *n > 0;
}

char *next_token(const char **cursor, char *buf, size_t size)
{
    const char *start;
    size_t n;
    if (!token_span(cursor, &start, &n) || n >= size)
        return nullptr;
    std::memcpy(buf, start, n);
    buf[n] = '\0';
    return buf;
}

int format_msg_line(const ctl_part &ctl, const uint8_t *data, int32_t data_len, char *line, size_t size)
{
    // "p <primitive> <aseid> <node> <sao_id> <length> /": written straight
    // into a line with room for its longest form, else built in a scratch
    // buffer (five numbers of at most 11 characters and a node of at most 8)
    // and copied when it fits.
    char scratch[96];
    char *const start = size >= sizeof scratch + 2 ? line : scratch;
    char *h = start;
    *h++ = 'p';
    h = put_dec(h, ctl.primitive);
    h = put_dec(h, ctl.aseid);
    *h++ = ' ';
    // is_signal_node reads no further than the octet after a signal node's
    // name, well inside the node field.
    static_assert(sizeof ctl.node_id > SIGNAL_NODE_LEN);
    if (is_signal_node(ctl.node_id)) {
        std::memcpy(h, ctl.node_id, SIGNAL_NODE_LEN);
        h += SIGNAL_NODE_LEN;
    } else {
        static const char null_text[] = "NULL";
        std::memcpy(h, null_text, sizeof null_text - 1);
        h += sizeof null_text - 1;
    }
    h = put_dec(h, ctl.sao_id);
    h = put_dec(h, data_len);
    *h++ = ' ';
    *h++ = '/';
    const int head = static_cast<int>(h - start);
    if (static_cast<size_t>(head) + 2 > size)  // the head, its newline and the terminator
        return -1;
    if (start == scratch)
        std::memcpy(line, scratch, static_cast<size_t>(head));
    line[head] = '\0';
    // Each octet takes at most three characters; refuse a line that would
    // not carry every octet rather than send a cut message. The octets that
    // fit at three characters each need no check of their own.
    const size_t limit = size - 2 < static_cast<size_t>(PUTMSG_LINE_MAX) ? size - 2 : PUTMSG_LINE_MAX;
    char *p = line + head;
    const size_t sure = (limit - static_cast<size_t>(head)) / 3;
    const int32_t unchecked = data_len < 0 || static_cast<size_t>(data_len) < sure ? data_len : static_cast<int32_t>(sure);
    int32_t i = 0;
    for (; i < unchecked; ++i)
        p = put_hex_octet(p, data[i]);
    for (; i < data_len; ++i) {
        const size_t room = limit - static_cast<size_t>(p - line);
        const uint8_t v = data[i];
        if (room < (v >= 16 ? 3u : 2u))
            return -1;
        p = put_hex_octet(p, v);
    }
    *p++ = '\n';
    *p = '\0';
    return static_cast<int>(p - line);
}

[[gnu::hot]] int parse_msg_text(char *line, int32_t *aseid, char *node_id, strbuf *data)
{
    // Tokens are read in place: each must be shorter than MSG_TOKEN_SIZE.
    const char *cursor = line;
    const char *token;
    size_t n;
    if (!token_span(&cursor, &token, &n) || n >= MSG_TOKEN_SIZE)
        return bad_line();
    *aseid = token_value(token, n);

    // The node text runs from the aseid to the token before the final " /";
    // it may hold blanks.
    char *rest = line + (cursor - line);
    char *slash = std::strrchr(rest, '/');
    if (!slash || slash == rest || slash[-1] != ' ')
        return bad_line();
    char *end = slash - 2 < rest ? rest : slash - 2;
    while (end > rest && *end != ' ')
        --end;
    *end = '\0';
    char *node = rest;
    while (*node == ' ')
        ++node;
    if (*node == '\0')
        return bad_line();
    // The whole node field: a signal node's name or "NULL", zero-padded.
    static const char null_node[SIGNAL_NODE_LEN] = "NULL";
    std::memcpy(node_id, is_signal_node(node) ? node : null_node, SIGNAL_NODE_LEN);
    std::memset(node_id + SIGNAL_NODE_LEN, 0, sizeof(ctl_part::node_id) - SIGNAL_NODE_LEN);

    cursor = end + 1;
    if (!token_span(&cursor, &token, &n) || n >= MSG_TOKEN_SIZE)
        return bad_line();
    const int32_t len = token_value(token, n);
    data->len = len;
    token_span(&cursor, &token, &n);  // the "/"

    const int32_t room = data->maxlen > 0 ? data->maxlen : 0;
    auto *out = reinterpret_cast<uint8_t *>(data->buf);
    for (int32_t i = 0; i < len; ++i) {
        int v;
        if (!octet_token(&cursor, &v))
            return bad_line();
        if (i < room)
            out[i] = static_cast<uint8_t>(v);
    }
    return 0;
}
