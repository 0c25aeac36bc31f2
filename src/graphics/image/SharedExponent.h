#pragma once
// The shared-exponent colour format RGB9e5: three 9-bit mantissas without a leading one and
// a 5-bit exponent with bias 15 (red bits 0-8, green 9-17, blue 18-26, exponent 27-31).
#include <cstdint>

#include "core/math/Color.h"

// Channels are clamped to 0..65408 (negative values and NaN become 0); mantissas round to
// nearest.
void EncodeRGB9E5(float r, float g, float b, uint32_t& word);
// The three channels as floats, alpha 1.
ColorRGBAf DecodeRGB9E5(uint32_t word);
// One texel as a four-byte colour.
ColorRGBA32 DecodeRGB9e5Texel(const uint32_t* texel);
