/*
 * Maps a seven-bit event type to its event_kind through a 128-entry table built at compile time
 * from the kinds pairs. Every type not listed there maps to OTHER_KIND.
 */
#include <array>
#include <cstddef>

#include "codec/wire/event_kinds.h"

namespace {

constexpr int32_t OTHER_KIND = 20;

struct kind_pair {
    uint8_t type;
    uint8_t kind;
};

constexpr kind_pair kinds[] = {
    {1, 0},   {2, 7},   {4, 4},   {6, 13},  {7, 3},   {8, 5},   {11, 1},  {12, 6},  {14, 21},
    {15, 14}, {17, 11}, {18, 8},  {19, 10}, {21, 9},  {22, 2},  {23, 15}, {24, 16}, {25, 17},
    {27, 19}, {29, 22}, {33, 45}, {34, 47}, {35, 46}, {37, 48}, {38, 49}, {41, 25}, {42, 26},
};

constexpr std::array<uint8_t, 128> build()
{
    std::array<uint8_t, 128> t{};
    for (auto &k : t)
        k = OTHER_KIND;
    for (const kind_pair &p : kinds)
        t[p.type] = p.kind;
    return t;
}

constexpr std::array<uint8_t, 128> event_kinds = build();

} // namespace

int32_t ie_event_kind(int event_type)
{
    // Masking with 0x7F keeps the index inside the table; for example, type 0x82 reads entry 2,
    // giving kind 7.
    return event_kinds[static_cast<std::size_t>(event_type & 0x7F)];
}
