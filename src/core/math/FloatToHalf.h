#pragma once
// Float to half-precision conversion through a 256-entry table, one entry per biased float
// exponent: bits 0-15 the doubled half result for that exponent, bits 16-23 the right shift
// of the float's mantissa. The extra low bit rounds half up.
#include <cstdint>

extern const uint32_t kFloatToHalfTable[256];

uint16_t FloatToHalf(float value);
// The inverse, for checks and readers of half data.
float HalfToFloat(uint16_t half);
