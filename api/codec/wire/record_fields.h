// Reading and writing a field of a record by its offset, aligned or not:
// the caller's buffer and the entries of its arrays are not always aligned
// for the field's type (arrays in the 32-bit layout, a record at any
// address), so every access is a copy of the field's octets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

template <class T> void put_field(void *base, std::size_t at, const T &v)
{
    std::memcpy(static_cast<uint8_t *>(base) + at, &v, sizeof v);
}

template <class T> T get_field(const void *base, std::size_t at)
{
    T v;
    std::memcpy(&v, static_cast<const uint8_t *>(base) + at, sizeof v);
    return v;
}

// An int32 field: the value is converted first, whatever its type.
inline void put_i32(void *base, std::size_t at, int32_t v)
{
    put_field<int32_t>(base, at, v);
}
