#pragma once
// The global random generator's state: xorshift-128, advanced by the script API's random
// functions. Seeded at start-up from the current time.
#include <cstdint>

struct RandomState
{
    uint32_t x, y, z, w;

    void SetSeed(uint32_t seed)
    {
        x = seed;
        y = x * 1812433253u + 1u;
        z = y * 1812433253u + 1u;
        w = z * 1812433253u + 1u;
    }

    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};

RandomState& GetGlobalRandomState();
// Before the engine starts: the seed the global generator starts from, in place of the clock's
// second, for a run that must repeat exactly.
void SetGlobalRandomStartSeed(uint32_t seed);
