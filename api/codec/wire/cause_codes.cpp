/*
 * Translates between library cause codes and the two content octets of the cause element 0x08, in
 * both directions, through two row tables, one per coding standard. Received octets go through
 * map_cause, which looks the value up with by_value; nak_cause first finds the element inside a
 * data part. Sending goes through put_cause_element, which looks the code up with sent_code, ITU-T
 * table first. Between them the tables hold each code 0..71 except 48 exactly once, and each table
 * holds a value at most once, so every lookup has at most one match.
 */
#include "codec/wire/cause_codes.h"

#include "codec/wire/data_part.h"
#include "codec/wire/element_ids.h"
#include "core/call_frame.h"

// Rows are code, value, sent; rows whose sent is false are matched only when reading a received
// value, never when writing.
const cause_row itu_cause_map[31] = {
    {0, 28, true},   {1, 111, true},  {3, 50, true},   {5, 96, true},   {6, 100, true},
    {9, 98, true},   {10, 81, true},  {12, 102, true}, {15, 17, true},  {16, 18, true},
    {25, 16, true},  {26, 42, true},  {27, 99, true},  {32, 1, true},   {33, 21, true},
    {34, 22, true},  {35, 31, true},  {36, 34, true},  {37, 41, true},  {38, 58, true},
    {39, 88, true},  {40, 95, true},  {41, 97, true},  {42, 127, true}, {49, 52, false},
    {51, 65, false}, {54, 82, false}, {56, 29, false}, {63, 79, true},  {64, 20, true},
    {65, 27, true},
};

const cause_row net_cause_map[40] = {
    {2, 40, true},   {4, 79, true},   {7, 63, true},   {8, 86, true},   {11, 80, true},
    {13, 15, true},  {14, 11, true},  {17, 43, true},  {18, 87, true},  {19, 27, true},
    {20, 12, true},  {21, 13, true},  {22, 14, true},  {23, 16, true},  {24, 41, true},
    {28, 22, true},  {29, 42, true},  {30, 46, true},  {31, 53, true},  {43, 19, true},
    {44, 20, false}, {45, 21, false}, {46, 30, true},  {47, 38, false}, {50, 23, false},
    {52, 17, false}, {53, 18, false}, {55, 24, false}, {57, 25, false}, {58, 26, false},
    {59, 28, false}, {60, 31, false}, {61, 8, false},  {62, 9, false},  {66, 7, false},
    {67, 10, false}, {68, 29, true},  {69, 5, false},  {70, 6, false},  {71, 4, false},
};

namespace {

template <int N> const cause_row *by_value(const cause_row (&map)[N], int value)
{
    for (const cause_row &r : map)
        if (r.value == value)
            return &r;
    return nullptr;
}

template <int N> const cause_row *sent_code(const cause_row (&map)[N], int code)
{
    for (const cause_row &r : map)
        if (r.code == code && r.sent)
            return &r;
    return nullptr;
}

} // namespace

int map_cause(int coding_octet, int value_octet)
{
    const call_ctx *ctx = current_ctx();
    // Example: coding 0xE0 and value 0x90 give (3 << 16) | 0x10 = 0x30010, with neither table
    // consulted.
    if (ctx != nullptr && ctx->raw_cause_flag == 1)
        return (((coding_octet >> 5) & 3) << 16) | (value_octet & 0x7F);
    // Masking with 0x7F first clears bit 7, so the shift leaves only the two standard bits: coding
    // 0xE0 gives 0x60 >> 5 = 3, the network table; standards 1 and 2 give CAUSE_NONE.
    const int standard = (coding_octet & 0x7F) >> 5;
    const int value = value_octet & 0x7F;
    const cause_row *r = nullptr;
    switch (standard) {
    case 0: r = by_value(itu_cause_map, value); break;
    case 3: r = by_value(net_cause_map, value); break;
    default: return CAUSE_NONE;
    }
    // Example: coding 0x80 and value 0x90 find value 16 in the ITU-T table and give code 25; value
    // 0x7E under standard 0 has no row and gives 48.
    return r ? r->code : CAUSE_OUTSIDE_TABLE;
}

int nak_cause(const uint8_t *data, int length)
{
    // A length of 9 with 0x08 at offset 5 is the prefix 02 01 op 40 04 followed by the element;
    // stepping 5 in leaves the four-octet element, whose octets 2 and 3 the next test reads.
    if (length == 9 && data[5] == IE_CAUSE) {
        data += 5;
        length = 4;
    }
    if (length == 4 && data[0] == IE_CAUSE)
        return map_cause(data[2], data[3]);
    return CAUSE_NONE;
}

void put_cause_element(uint8_t *dp, int code)
{
    uint8_t *at = data_grow(dp, 4);
    at[0] = IE_CAUSE;
    at[1] = 0x02;
    at[2] = 0x80;
    // Example: code 25 finds value 16 and writes 08 02 80 90; code 49 is in this table but not
    // sent, and no network row holds it, so it unwinds C_BADVALUE.
    if (const cause_row *r = sent_code(itu_cause_map, code)) {
        at[3] = static_cast<uint8_t>(r->value | 0x80);
        return;
    }
    // 0xE0 is bit 7 with the standard bits set to 3, the coding of the network table's values.
    at[2] = 0xE0;
    if (const cause_row *r = sent_code(net_cause_map, code)) {
        at[3] = static_cast<uint8_t>(r->value | 0x80);
        return;
    }
    unwind(C_BADVALUE);
}
