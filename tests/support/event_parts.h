// Data parts of received messages written as element lists, and the "G"
// line that carries one from the test server:
//
//   bytes d = data_part({event_type(7), call_id({1, 2}), shift(), item(3, 5)});
//   s.send(g_line(53, 30, d));
#pragma once

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

using bytes = std::vector<uint8_t>;

// Elements, each as it arrives.
inline bytes element(uint8_t id, const bytes &contents)
{
    bytes e{id, static_cast<uint8_t>(contents.size())};
    e.insert(e.end(), contents.begin(), contents.end());
    return e;
}
// Element 0x54: a two-octet length, then the first octet and the text.
inline bytes long_text(uint8_t code, const std::string &text)
{
    const size_t n = text.size() + 1;
    bytes e{0x54, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF), code};
    e.insert(e.end(), text.begin(), text.end());
    return e;
}
inline bytes shift()
{
    return {0x96};
}
// A text, bit 7 of its last octet set as the switch ends a text.
inline bytes ended(const std::string &text)
{
    bytes b(text.begin(), text.end());
    if (!b.empty())
        b.back() |= 0x80;
    return b;
}
// The 7-bit groups of v, most significant first, the last with bit 7 set.
inline bytes groups(uint32_t v)
{
    bytes b;
    do {
        b.insert(b.begin(), static_cast<uint8_t>(v & 0x7F));
        v >>= 7;
    } while (v != 0);
    b.back() |= 0x80;
    return b;
}
inline bytes cat(std::initializer_list<bytes> parts)
{
    bytes b;
    for (const bytes &p : parts)
        b.insert(b.end(), p.begin(), p.end());
    return b;
}
inline bytes event_type(uint8_t type)
{
    return element(0x47, {static_cast<uint8_t>(0x80 | type)});
}
// Cause element 0x08, ITU-T coding, of cause value v.
inline bytes cause(uint8_t v)
{
    return element(0x08, {0x80, static_cast<uint8_t>(0x80 | v)});
}
// Number element id (0x0c, 0x6c, 0x70, 0x74, 0x76): type/plan octet and digits.
inline bytes number(uint8_t id, const std::string &digits, uint8_t type_plan = 0x91)
{
    return element(id, cat({{type_plan}, ended(digits)}));
}
// Item element 0x49 with an integer value, or a text value.
inline bytes item(uint8_t code, uint32_t value)
{
    return element(0x49, cat({{static_cast<uint8_t>(0x80 | code)}, groups(value)}));
}
inline bytes text_item(uint8_t code, const std::string &text)
{
    return element(0x49, cat({{static_cast<uint8_t>(0x80 | code)}, ended(text)}));
}
// Element 0x46: code and integer.
inline bytes code_int(uint8_t code, uint32_t value)
{
    return element(0x46, cat({{static_cast<uint8_t>(0x80 | code)}, groups(value)}));
}

inline bytes call_id(const bytes &octets)
{
    return element(0x10, octets);
}
inline bytes party(uint32_t v)
{
    return element(0x44, groups(v));
}
inline bytes counted(uint8_t code, uint32_t v)
{
    return element(0x17, cat({{static_cast<uint8_t>(0x80 | code)}, groups(v)}));
}
// Element 0x0a: value 1 and the two texts.
inline bytes two_texts(const std::string &t1, const std::string &t2)
{
    return element(0x0a, cat({{0x88}, ended(t1), ended(t2)}));
}
inline bytes display(const std::string &text)
{
    return element(0x7b, cat({{0x80, 0x80, 0x80, 0x80}, ended(text)}));
}

// A 16-bit display copy as it lies in a record, up to its terminating 0.
inline std::u16string wide(const uint16_t *p)
{
    std::u16string s;
    while (p != nullptr && *p != 0)
        s += static_cast<char16_t>(*p++);
    return s;
}

// The data part 0x02 0x01 op 0x40, the content length and the elements.
inline bytes data_part(std::initializer_list<bytes> elements, uint8_t op = 0xB5)
{
    const bytes content = cat(elements);
    bytes d{0x02, 0x01, op, 0x40};
    const size_t n = content.size();
    if (n < 128) {
        d.push_back(static_cast<uint8_t>(n));
    } else if (n < 256) {
        d.insert(d.end(), {0x81, static_cast<uint8_t>(n)});
    } else {
        d.insert(d.end(), {0x82, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n & 0xFF)});
    }
    d.insert(d.end(), content.begin(), content.end());
    return d;
}

// The server's "G" line delivering data part d as primitive p on aseid.
inline std::string g_line(int p, int aseid, const bytes &d)
{
    std::string s = "G " + std::to_string(p) + " " + std::to_string(aseid) + " NULL " + std::to_string(d.size()) + " /";
    char hex[4];
    for (uint8_t o : d) {
        std::snprintf(hex, sizeof hex, " %x", o);
        s += hex;
    }
    return s;
}
