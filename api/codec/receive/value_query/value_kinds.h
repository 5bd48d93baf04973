// The kinds of the values of a value list (the switch's answer to an item-14
// value query): whether the value of a code is a number or a text.
#pragma once

#include <cstdint>

constexpr int32_t VQ_KIND_TEXT = 0;
constexpr int32_t VQ_KIND_NUMBER = 1;
constexpr int32_t VQ_KIND_NONE = -1;   // a code that the query cannot select
constexpr int VQ_VALUE_KINDS = 184;

// Indexed by the association's item_row plus the value code: each row of
// eight is one octet of the request's bitmap (bit 7 is never a value), and
// item_row selects the segment of the request's second code (0, 88, 136,
// 160).
extern const int32_t vq_value_kinds[VQ_VALUE_KINDS];

// The kind at index k; VQ_KIND_NONE outside the table.
int32_t vq_value_kind(int64_t k);
