/*
 * Converts between float and half on the bit patterns. The float's exponent picks a table entry
 * with the base bits and the mantissa shift, so normal, subnormal, zero and overflowing input
 * share one path and only NaN branches off. The way back scales the mantissa by a power of two.
 */
#include "core/math/FloatToHalf.h"

#include "core/utility/ConstexprTable.h"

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
    // Subnormal halves have no implied leading 1, so the base carries it as a real bit: 2^-25
    // gives base 1, which rounds up to the smallest half.
    if (e <= -15)
        return Entry(1024u >> (-15 - e), static_cast<uint32_t>(-2 - e));
    if (e <= 15)
        return Entry(static_cast<uint32_t>(e + 15) << 11, 12);
    return Entry(0xF800, 24);
}

} // namespace

// Built at compile time, so the conversion works from the first static constructor on.
constinit const std::array<uint32_t, 256> kFloatToHalfTable = MakeConstexprTable<256>([](uint32_t i) { return TableEntry(int(i)); });

uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000;
    const uint32_t biased = (bits >> 23) & 0xFF;
    const uint32_t mantissa = bits & 0x7FFFFF;
    const uint32_t entry = kFloatToHalfTable[biased];
    // 1.0 gives v = 0x7800, then (0x7800 + 1) >> 1 = 0x3C00. 65520 gives 0xF7FF, whose carry
    // yields infinity, 0x7C00.
    const uint32_t v = (entry & 0xFFFF) | (mantissa >> ((entry >> 16) & 0xFF));
    uint32_t result;
    // Rounding would carry a full payload, v = 0xFFFF, to 0x8000, a zero. The added bit keeps an
    // emptied payload from reading as infinity.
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
    // Setting the sign as a bit keeps negative zero.
    bits |= sign;
    float result;
    memcpy(&result, &bits, 4);
    return result;
}
