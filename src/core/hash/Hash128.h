#pragma once
// The engine's 128-bit content hash: two 64-bit words, accumulated with SpookyHash V2. A hash
// starts as 0, 0; each value fed in is hashed with the current words as the seeds and the
// result becomes the new hash.
#include <cstddef>
#include <cstdint>

#include "core/hash/SpookyHash.h"

struct Hash128
{
    uint64_t u64[2] = {0, 0};

    bool IsValid() const { return (u64[0] | u64[1]) != 0; }
    bool operator==(const Hash128& o) const { return u64[0] == o.u64[0] && u64[1] == o.u64[1]; }
    bool operator!=(const Hash128& o) const { return !(*this == o); }
    bool operator<(const Hash128& o) const { return u64[0] != o.u64[0] ? u64[0] < o.u64[0] : u64[1] < o.u64[1]; }
};

inline void HashBytes(const void* bytes, size_t length, Hash128& hash)
{
    SpookyHash::Hash128(bytes, length, &hash.u64[0], &hash.u64[1]);
}

template<class T>
inline void HashValue(const T& value, Hash128& hash)
{
    HashBytes(&value, sizeof(T), hash);
}
