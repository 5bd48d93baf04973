#include "codec/receive/value_query/value_kinds.h"

namespace {

constexpr int32_t N = VQ_KIND_NUMBER;
constexpr int32_t T = VQ_KIND_TEXT;
constexpr int32_t X = VQ_KIND_NONE;

} // namespace

// clang-format off
const int32_t vq_value_kinds[VQ_VALUE_KINDS] = {
    // item_row 0: second codes 3 and 19, bitmap octets 0 to 10
    N, T, T, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, T, N, T, X,
    T, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, X, N, T, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    // item_row 88: second code 1, octets 0 to 5
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    T, T, N, T, N, N, N, X,
    N, N, N, N, N, N, N, X,
    N, N, N, N, X, X, X, X,
    // item_row 136: second code 12, octets 0 to 2
    N, N, N, N, N, N, N, X,
    N, N, N, N, N, N, N, X,
    T, T, X, X, X, X, X, X,
    // item_row 160: second code 9, octets 0 to 2
    N, N, N, N, N, N, N, X,
    N, N, N, N, T, N, N, X,
    N, T, T, T, T, T, T, T,
};
// clang-format on

int32_t vq_value_kind(int64_t k)
{
    return k >= 0 && k < VQ_VALUE_KINDS ? vq_value_kinds[k] : VQ_KIND_NONE;
}
