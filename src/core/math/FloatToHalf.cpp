#include "core/math/FloatToHalf.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t Entry(uint32_t base, uint32_t shift)
{
    return (base & 0xFFFF) | (shift << 16);
}

constexpr uint32_t TableEntry(int biased)
{
    const int e = biased - 127;
    if (biased == 255)
        return Entry(0xF800, 12);
    if (e < -25)
        return Entry(0, 24);
    if (e <= -15)
        return Entry(1024u >> (-15 - e), static_cast<uint32_t>(-2 - e));
    if (e <= 15)
        return Entry(static_cast<uint32_t>(e + 15) << 11, 12);
    return Entry(0xF800, 24);
}

struct HalfTable
{
    uint32_t values[256];
    constexpr HalfTable() : values()
    {
        for (int i = 0; i < 256; ++i)
            values[i] = TableEntry(i);
    }
};

// Built at compile time, so the conversion works from the first static constructor on.
constexpr HalfTable kBuilt;
} // namespace

const uint32_t kFloatToHalfTable[256] = {
#define ROW(i) kBuilt.values[i], kBuilt.values[i + 1], kBuilt.values[i + 2], kBuilt.values[i + 3], \
               kBuilt.values[i + 4], kBuilt.values[i + 5], kBuilt.values[i + 6], kBuilt.values[i + 7]
    ROW(0), ROW(8), ROW(16), ROW(24), ROW(32), ROW(40), ROW(48), ROW(56),
    ROW(64), ROW(72), ROW(80), ROW(88), ROW(96), ROW(104), ROW(112), ROW(120),
    ROW(128), ROW(136), ROW(144), ROW(152), ROW(160), ROW(168), ROW(176), ROW(184),
    ROW(192), ROW(200), ROW(208), ROW(216), ROW(224), ROW(232), ROW(240), ROW(248),
#undef ROW
};

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t biased = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    const uint32_t entry = kFloatToHalfTable[biased];
    const uint32_t v = (entry & 0xFFFF) | (mantissa >> ((entry >> 16) & 0xFF));
    uint32_t result;
    if (biased == 255 && mantissa != 0)
        result = ((v >> 1) & 0x7FFF) | 0x100; // stays a NaN
    else
        result = ((v & 0xFFFF) + 1) >> 1;
    return static_cast<uint16_t>(result | sign);
}

float HalfToFloat(uint16_t half)
{
    const uint32_t sign = (half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1F;
    const uint32_t mantissa = half & 0x3FF;
    float magnitude;
    if (exponent == 0)
        magnitude = std::ldexp(static_cast<float>(mantissa), -24);
    else if (exponent == 31)
        magnitude = mantissa ? NAN : INFINITY;
    else
        magnitude = std::ldexp(static_cast<float>(mantissa | 0x400), static_cast<int>(exponent) - 25);
    uint32_t bits;
    memcpy(&bits, &magnitude, 4);
    bits |= sign;
    float result;
    memcpy(&result, &bits, 4);
    return result;
}
