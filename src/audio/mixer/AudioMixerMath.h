#pragma once
// The mixer's number rules: decibels to gain through the fast power of two, and the curves
// that move a parameter along a snapshot transition.
#include <cmath>
#include <cstdint>
#include <cstring>

namespace audiomixer
{
// 2^x as 2^floor(x) (written into a float's exponent bits) times a quadratic in the fraction;
// x is clamped to at least -127.
inline float FastPow2(float x)
{
    if (!(x >= -127.0f))
        x = -127.0f;
    if (x > 127.0f)
        x = 127.0f;
    const float n = std::floor(x);
    const float f = x - n;
    const uint32_t bits = uint32_t(int32_t(n) + 127) << 23;
    float scale = 0.0f;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale * ((0.31772992f * f + 0.6822701f) * f + 1.0f);
}

// 0 at -80 dB and below, else 10^(dB/20).
inline float DecibelsToGain(float decibels)
{
    if (!(decibels > -80.0f))
        return 0.0f;
    return FastPow2(3.3229959f * 0.05f * decibels);
}

// A parameter's value at progress t from start towards target along the curve of a type;
// an unknown type gives 0.
inline float EvaluateTransition(uint32_t type, float start, float target, float t)
{
    switch (type)
    {
    case 0:
        return start + t * (target - start);
    case 1:
    {
        const float s = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        return start + (3.0f * s * s - 2.0f * s * s * s) * (target - start);
    }
    case 2:
        return start + t * t * (target - start);
    case 3:
        return start + std::sqrt(t) * (target - start);
    case 4:
        return t > 1e-9f ? target : start;
    case 5:
        return t < 1.0f ? start : target;
    default:
        return 0.0f;
    }
}
} // namespace audiomixer
