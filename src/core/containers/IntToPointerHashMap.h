#pragma once
// Map from 32-bit integer keys to pointers (behind the instance-ID map): the engine's
// open-addressing map with Robert Jenkins' 32-bit integer hash.
#include <cstdint>

#include "core/containers/OpenHashMap.h"

struct JenkinsIntHash32
{
    // Robert Jenkins' 32-bit integer mix (inline: every lookup starts with it).
    uint32_t operator()(int32_t key) const
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ED55D16u) + (a << 12);
        a = (a ^ 0xC761C23Cu) ^ (a >> 19);
        a = (a + 0x165667B1u) + (a << 5);
        a = (a + 0xD3A2646Cu) ^ (a << 9);
        a = (a + 0xFD7046C5u) + (a << 3);
        a = (a ^ 0xB55A4F09u) ^ (a >> 16);
        return a;
    }
};

class IntToPointerHashMap : public OpenHashMap<int32_t, void*, JenkinsIntHash32>
{
public:
    explicit IntToPointerHashMap(MemLabelId label = kMemHashMap) : OpenHashMap(label) {}

    static uint32_t Hash(int32_t key) { return JenkinsIntHash32()(key); }

    void* lookup(int32_t key, void* fallback = nullptr)
    {
        iterator it = find(key);
        return it == end() ? fallback : it->value;
    }
};
