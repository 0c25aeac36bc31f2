#pragma once
// Float to half-precision conversion through a 256-entry table, one entry per biased float
// exponent: bits 0-15 the doubled half result for that exponent, bits 16-23 the right shift
// of the float's mantissa. The extra low bit rounds half up.
#include <array>
#include <cstdint>

extern const std::array<uint32_t, 256> kFloatToHalfTable;

uint16_t FloatToHalf(float value);
// The inverse, for checks and readers of half data.
float HalfToFloat(uint16_t half);
