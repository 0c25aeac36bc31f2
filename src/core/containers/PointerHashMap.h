#pragma once
// Map from pointer keys (surface handles and the like) to values: the engine's
// open-addressing map, hashing a key by one multiplication. With pointer keys and values a
// bucket is {stored hash, key, value} in 24 bytes.
#include <cstdint>

#include "core/containers/OpenHashMap.h"

struct PointerKeyHash
{
    // The key times 1419247029; the map masks the product down to its bucket.
    uint32_t operator()(const void* key) const { return uint32_t(uint64_t(uintptr_t(key)) * 1419247029u); }
};

template<class Value>
using PointerHashMap = OpenHashMap<const void*, Value, PointerKeyHash>;
