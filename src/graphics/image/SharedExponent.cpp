/*
 * Packs three float channels into one 32-bit word under the exponent of the largest channel, and
 * unpacks such a word into floats or a byte colour.
 */
#include "graphics/image/SharedExponent.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kMaxSharedExponentValue = 65408.0f; // 511 / 512 * 2^16

// NaN fails the comparison and so takes the 0 branch; std::min alone would not guarantee that.
float ClampChannel(float v) { return v > 0.0f ? std::min(v, kMaxSharedExponentValue) : 0.0f; }

int32_t FloatExponent(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return int32_t((bits >> 23) & 0xFF) - 127;
}
} // namespace

void EncodeRGB9E5(float r, float g, float b, uint32_t& word)
{
    r = ClampChannel(r);
    g = ClampChannel(g);
    b = ClampChannel(b);
    const float largest = std::max({r, g, b});
    // A largest channel of 0 has FloatExponent -127; the floor of -16 keeps the stored field,
    // exponent + 16, at 0 or above.
    int32_t exponent = std::max(FloatExponent(largest), -16);
    double scale = std::ldexp(1.0, exponent - 8);
    // Rounding can need a tenth bit: 1.998046875 / (1/256) is 511.5, which rounds to 512. The
    // exponent then goes from 0 to 1 and the mantissa becomes 256, decoding to 2.0.
    if (std::floor(largest / scale + 0.5) == 512.0)
    {
        ++exponent;
        scale *= 2.0;
    }
    const uint32_t red = uint32_t(std::floor(r / scale + 0.5));
    const uint32_t green = uint32_t(std::floor(g / scale + 0.5));
    const uint32_t blue = uint32_t(std::floor(b / scale + 0.5));
    word = (red & 0x1FF) | (green & 0x1FF) << 9 | (blue & 0x1FF) << 18 | uint32_t(exponent + 16) << 27;
}

ColorRGBAf DecodeRGB9E5(uint32_t word)
{
    const float scale = std::ldexp(1.0f, int32_t(word >> 27) - 24);
    return ColorRGBAf(float(word & 0x1FF) * scale, float((word >> 9) & 0x1FF) * scale, float((word >> 18) & 0x1FF) * scale, 1.0f);
}

ColorRGBA32 DecodeRGB9e5Texel(const uint32_t* texel)
{
    uint32_t word;
    std::memcpy(&word, texel, 4);
    return ColorRGBA32::FromColorRGBAf(DecodeRGB9E5(word));
}
