#pragma once
// Helpers shared by the rect transform tests.
#include <cstdint>
#include <cstring>

class RectTransform;

// The float the given number of representable steps away (tolerance checks near a bound).
inline float UlpsAway(float f, int ulps)
{
    int32_t bits;
    std::memcpy(&bits, &f, 4);
    bits += ulps;
    std::memcpy(&f, &bits, 4);
    return f;
}

// A driven-properties hook that counts its calls.
inline int gReapplyCount = 0;
inline void CountReapply(RectTransform&) { ++gReapplyCount; }
