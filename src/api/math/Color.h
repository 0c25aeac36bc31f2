#pragma once
// TolvaEngine.Color (four floats, the engine's ColorRGBAf) and TolvaEngine.Color32 (four
// bytes, the engine's ColorRGBA32): conversions, comparison, interpolation, the named colours
// and the conversion from hue, saturation and value.
#include <cstddef>
#include <cstdint>

#include "api/math/Vector4.h"

namespace TolvaEngine
{
struct Color
{
    CIL_VALUE_TYPE(Color)
    CIL_FIELD(public, float, r) = 0.0f;
    CIL_FIELD(public, float, g) = 0.0f;
    CIL_FIELD(public, float, b) = 0.0f;
    CIL_FIELD(public, float, a) = 0.0f;

    Color() = default;
    CIL_CONSTRUCTOR(public, Color, (float r, float g, float b, float a)) : r(r), g(g), b(b), a(a) {}
    // Opaque.
    CIL_CONSTRUCTOR(public, Color, (float r, float g, float b)) : r(r), g(g), b(b), a(1.0f) {}

    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);
    // The hash of the colour as a Vector4.
    CIL_METHOD(public, int32_t, GetHashCode, () const) { return op_Implicit(*this).GetHashCode(); }
    // Exactly a boxed Color with equal components (NaN equals NaN).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    // The Vector4 equality: nearly equal colours compare equal.
    CIL_STATIC_METHOD(public, bool, op_Equality, (Color lhs, Color rhs)) { return op_Implicit(lhs) == op_Implicit(rhs); }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (Color lhs, Color rhs)) { return !op_Equality(lhs, rhs); }
    CIL_STATIC_METHOD(public, Color, op_Multiply, (Color a, float b)) { return Color(a.r * b, a.g * b, a.b * b, a.a * b); }
    // t clamped to [0, 1].
    CIL_STATIC_METHOD(public, Color, Lerp, (Color a, Color b, float t))
    {
        t = t < 0.0f ? 0.0f : (t < 1.0f ? t : 1.0f);
        return Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
    }
    CIL_STATIC_METHOD(public, Vector4, op_Implicit, (Color c)) { return Vector4(c.r, c.g, c.b, c.a); }
    // Hue as a fraction of the circle (-1/6 up to 7/6 accepted), alpha 1; HDR: no clamping.
    CIL_STATIC_METHOD(public, Color, FromHsv, (float H, float S, float V)) { return FromHsv(H, S, V, true); }
    CIL_STATIC_METHOD(public, Color, FromHsv, (float H, float S, float V, bool hdr));

    CIL_STATIC_METHOD(public, Color, get_red, ()) { return Color(1.0f, 0.0f, 0.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_green, ()) { return Color(0.0f, 1.0f, 0.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_blue, ()) { return Color(0.0f, 0.0f, 1.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_white, ()) { return Color(1.0f, 1.0f, 1.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_black, ()) { return Color(0.0f, 0.0f, 0.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_yellow, ()) { return Color(1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_cyan, ()) { return Color(0.0f, 1.0f, 1.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_magenta, ()) { return Color(1.0f, 0.0f, 1.0f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_gray, ()) { return Color(0.5f, 0.5f, 0.5f, 1.0f); }
    CIL_STATIC_METHOD(public, Color, get_clear, ()) { return Color(0.0f, 0.0f, 0.0f, 0.0f); }

    CIL_PROPERTY(red, get_red, );
    CIL_PROPERTY(green, get_green, );
    CIL_PROPERTY(blue, get_blue, );
    CIL_PROPERTY(white, get_white, );
    CIL_PROPERTY(black, get_black, );
    CIL_PROPERTY(yellow, get_yellow, );
    CIL_PROPERTY(cyan, get_cyan, );
    CIL_PROPERTY(magenta, get_magenta, );
    CIL_PROPERTY(gray, get_gray, );
    CIL_PROPERTY(clear, get_clear, );

    friend Color operator*(Color a, float b) { return op_Multiply(a, b); }
    friend bool operator==(Color a, Color b) { return op_Equality(a, b); }
};
static_assert(sizeof(Color) == 16 && offsetof(Color, a) == 12, "Color is four floats r, g, b, a");

struct Color32
{
    CIL_VALUE_TYPE(Color32)
    CIL_FIELD(public, uint8_t, r) = 0;
    CIL_FIELD(public, uint8_t, g) = 0;
    CIL_FIELD(public, uint8_t, b) = 0;
    CIL_FIELD(public, uint8_t, a) = 0;

    Color32() = default;
    CIL_CONSTRUCTOR(public, Color32, (uint8_t r, uint8_t g, uint8_t b, uint8_t a)) : r(r), g(g), b(b), a(a) {}

    // Per channel: negative gives 0, otherwise min(c, 1) * 255 truncated.
    CIL_STATIC_METHOD(public, Color32, op_Implicit, (Color c));
    // Each byte over 255.
    CIL_STATIC_METHOD(public, Color, op_Implicit, (Color32 c))
    {
        return Color(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f);
    }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);
};
static_assert(sizeof(Color32) == 4 && offsetof(Color32, a) == 3, "Color32 is four bytes r, g, b, a");
} // namespace TolvaEngine
