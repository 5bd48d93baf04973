// Text work on protocol lines without any I/O: decimal numbers as the
// protocol reads them, blank-delimited tokens, the message line "p" and the
// rest of a "G" line. The transport feeds these from its receive buffer;
// tests and fuzzers feed them directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/records.h"

// Longest "p" line before its newline.
constexpr int PUTMSG_LINE_MAX = 3135;
// Room for the rest of a "G" line after its primitive, terminator included.
constexpr int GETMSG_REST_SIZE = 3088;
// Room for one token of a "G" line, terminator included.
constexpr int MSG_TOKEN_SIZE = 1024;

// The leading decimal integer of text: leading white space and a sign are
// accepted and conversion stops at the first non-digit. A value beyond the
// int32 range is clamped to it. *digits (when given) tells whether any
// digit was seen; without digits the value is 0.
int32_t dec_value(const char *text, bool *digits = nullptr);

// The same for the first n characters of text, read as if they ended there.
int32_t dec_value_n(const char *text, size_t n, bool *digits = nullptr);

// dec_value_n of a token (n > 0 characters, no blank), quicker for the
// usual short run of digits.
int32_t token_value(const char *token, size_t n);

// True when text is exactly "signal" followed by two decimal digits.
bool is_signal_node(const char *text);

// Characters of a signal node's name, "signal" and its two digits.
constexpr size_t SIGNAL_NODE_LEN = 8;

// Characters of the longest int32 in decimal, "-2147483648".
constexpr int DEC_CHARS = 11;

// True for a decimal digit, 0-9.
constexpr bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of one hexadecimal digit (0-9, a-f, A-F), or -1.
constexpr int hex_digit(char c)
{
    if (is_digit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The next blank-delimited token at *cursor, in place: *start and its
// length *n, with *cursor left on the delimiter. False at the end of the
// text (*n is then 0).
bool token_span(const char **cursor, const char **start, size_t *n);

// Copies the next blank-delimited token at *cursor into buf (room size),
// leaving *cursor on the delimiter. Null at the end of the text, and also
// for a token that does not fit buf (the cursor then passes it).
char *next_token(const char **cursor, char *buf, size_t size);

// Writes the message line of a control part and a data part (len -1: no
// data part) with its newline into line (room size, terminator included).
// Returns the line's length, or -1 when it would exceed PUTMSG_LINE_MAX
// characters before the newline or size.
int format_msg_line(const ctl_part &ctl, const uint8_t *data, int32_t data_len, char *line, size_t size);

// Parses the rest of a "G" line after its primitive, NUL-terminated in line
// (which is modified): the aseid, the node text (stored in node_id, 16
// octets, as itself when it is "signal" and two digits, else as "NULL"),
// the data length (stored in data->len) and as many octets as data->maxlen
// allows. 0, or -1 with C_BADMSG in the library errno for a malformed line.
int parse_msg_text(char *line, int32_t *aseid, char *node_id, strbuf *data);
