/*
 * Reverses the bytes of one value in place, choosing the 2, 4 or 8 byte swap at compile time from
 * the size of its type.
 */
#pragma once
// Byte-order reversal of the primitive values that serialized data stores.
#include <cstdint>
#include <cstring>
#include <type_traits>

template<typename T>
inline void SwapEndianBytes(T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain values are swapped");
    // A size with no branch here, such as one byte, leaves the value unchanged.
    if constexpr (sizeof(T) == 2)
    {
        uint16_t v;
        memcpy(&v, &value, 2);
        v = __builtin_bswap16(v);
        memcpy(&value, &v, 2);
    }
    else if constexpr (sizeof(T) == 4)
    {
        uint32_t v;
        memcpy(&v, &value, 4);
        v = __builtin_bswap32(v);
        memcpy(&value, &v, 4);
    }
    else if constexpr (sizeof(T) == 8)
    {
        uint64_t v;
        memcpy(&v, &value, 8);
        v = __builtin_bswap64(v);
        memcpy(&value, &v, 8);
    }
}
