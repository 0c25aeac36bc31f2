/*
 * Hashes bytes by XORing each one in before multiplying by the prime; both overloads give the same
 * value for the same text.
 */
#pragma once
// FNV-1a, 32-bit: the common-string table's hash.
#include <cstddef>
#include <cstdint>

inline constexpr uint32_t kFNV1aOffsetBasis = 0x811C9DC5u;
inline constexpr uint32_t kFNV1aPrime = 0x01000193u;

inline uint32_t FNV1a32(const void* bytes, size_t n, uint32_t hash = kFNV1aOffsetBasis)
{
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i < n; ++i)
        hash = (hash ^ p[i]) * kFNV1aPrime;
    return hash;
}

// NUL-terminated text.
constexpr uint32_t FNV1a32(const char* text)
{
    uint32_t hash = kFNV1aOffsetBasis;
    // The cast keeps bytes from 128 up from being sign-extended where char is signed.
    for (; *text != '\0'; ++text)
        hash = (hash ^ static_cast<unsigned char>(*text)) * kFNV1aPrime;
    return hash;
}
