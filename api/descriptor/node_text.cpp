/*
 * Parses the open argument: split_node_text finds the colons and hands the text after one to
 * port_value, which reads a number the way atoi does but wraps.
 */
#include "descriptor/node_text.h"

#include <cstring>

uint16_t port_value(const char *text)
{
    const char *p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // Unsigned arithmetic wraps instead of overflowing; only the low 16 bits
    // are kept in the end.
    uint32_t v = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        v = v * 10 + static_cast<uint32_t>(*p - '0');
    // Negation wraps too: "-1" gives 65535.
    if (negative)
        v = 0u - v;
    return static_cast<uint16_t>(v);
}

void split_node_text(const char *node, node_target *out)
{
    char text[NODE_TEXT_MAX + 1];
    std::strncpy(text, node, NODE_TEXT_MAX);
    text[NODE_TEXT_MAX] = '\0';

    char *first = std::strchr(text, ':');
    char *last = std::strrchr(text, ':');
    out->port = PLAIN_PORT;
    if (first && first == last) {
        *first = '\0';
        out->port = port_value(first + 1);
    } else if (first && text[0] == '[' && last[-1] == ']') {
        last[-1] = '\0';
        out->port = port_value(last + 1);
        std::memmove(text, text + 1, std::strlen(text + 1) + 1);
    }
    std::memcpy(out->host, text, sizeof text);
}
