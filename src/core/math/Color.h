#pragma once
// Colours: four floats (ColorRGBAf, serialized as "ColorRGBA") and four bytes r, g, b, a in that
// memory order (ColorRGBA32).
#include <cstdint>
#include <string_view>

struct ColorRGBAf
{
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;
    float a = 0.0f;

    constexpr ColorRGBAf() = default;
    constexpr ColorRGBAf(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const ColorRGBAf& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

// The serialized type name of the float colour.
using ColorRGBA = ColorRGBAf;

struct ColorRGBA32
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    constexpr ColorRGBA32() = default;
    constexpr ColorRGBA32(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const ColorRGBA32& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }

    // Each channel clamped to [0, 1] (NaN gives 0), times 255, plus 0.5, truncated.
    static ColorRGBA32 FromColorRGBAf(const ColorRGBAf& c);
};

// "#" with 3, 4, 6 or 8 hexadecimal digits, or one of 22 colour names (case ignored). The output
// is set to white first and stays white on failure.
bool ParseColorString(std::string_view text, ColorRGBA32& out);

// A colour temperature in kelvin as a linear RGB colour with alpha 1.
ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin);
