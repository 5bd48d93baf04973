// Reading reply lines: tokens, the format scanner, the line skipper and the
// reply reader with its letter sets. Every token is bounded by the room of
// the buffer it goes to.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/records.h"

// Room of the scanners' own token buffers.
constexpr int SCAN_SCRATCH = 256;

// One output of a format: 'i' stores a token's decimal value into *num,
// 's' copies the token into text (room size, terminator included).
struct scan_out {
    char *text = nullptr;
    size_t size = 0;
    int32_t *num = nullptr;
};

template <size_t N> scan_out scan_text(char (&buf)[N])
{
    return {buf, N, nullptr};
}

inline scan_out scan_int(int32_t &v)
{
    return {nullptr, 0, &v};
}

// Reads the next token of the current line into buf (room size): blanks
// are skipped, a blank or newline ends the token and is consumed. A newline
// before any other byte gives the empty token. Null when a read fails
// (its error number) or the server closed (0); a token that does not fit
// is consumed with its delimiter and fails with C_BADMSG.
char *remote_read_token(uint8_t check, remote_conn *conn, char *buf, size_t size);

// Reads one token per format letter ('i' or 's') into scratch and stores
// it into the next output. 0, or -1 (EINVAL for another letter, after the
// rest of the line is discarded; C_BADMSG for a token longer than its
// output's room).
int32_t remote_scan_fields(uint8_t check, remote_conn *conn, const char *format, char *scratch,
                           size_t scratch_size, const scan_out *outs, size_t count);

// The same with its own scratch buffer.
int32_t remote_scan(uint8_t check, remote_conn *conn, const char *format, std::initializer_list<scan_out> outs);

// True when the last octet taken from the receive buffer was a newline:
// the token just read was the last of its line.
inline bool remote_line_ended(const remote_conn *conn)
{
    return conn->rx_pos > 0 && conn->rx[conn->rx_pos - 1] == '\n';
}

// Reads through the next newline (with the record check); the bytes before
// it go into out (room size, cut to fit) when out is given. 0 or -1.
int32_t remote_skip_line(remote_conn *conn, char *out = nullptr, size_t size = 0);

// Reads one whole line through its newline into buf (room size): the bytes
// before the newline, followed by a zero. Nothing after the newline is
// consumed. Null when a read fails (its error number) or the server closed
// (0); a line that does not fit is consumed with its newline and fails
// with C_BADMSG.
char *remote_read_line(uint8_t check, remote_conn *conn, char *buf, size_t size);

// Reads one reply line. letters is a writable letter set; formats holds one
// format per letter, in the same order. On success letters holds the one
// letter that came and outs the line's tokens. 0, or -1 (EINVAL for a
// letter outside the set or an empty first token; the rest of that line
// stays unread).
int32_t remote_read_reply(remote_conn *conn, char *letters, const char *const *formats,
                          std::initializer_list<scan_out> outs);
