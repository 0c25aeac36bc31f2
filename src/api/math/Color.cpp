/*
 * Implements the out-of-line parts of the float and byte colours: text, equality, the HSV
 * conversion and the narrowing to bytes. The asserts pin both layouts to the engine's types. Text
 * and equality of the float colour go through the shared component helpers, while channel limits
 * come from the two local functions below.
 */
#include "api/math/Color.h"

#include <cmath>

#include "api/formatting/TextFormat.h"
#include "api/math/Components.h"
#include "core/math/Color.h"

namespace TolvaEngine
{
static_assert(sizeof(Color) == sizeof(ColorRGBAf) && offsetof(Color, b) == offsetof(ColorRGBAf, b),
              "Color crosses as the engine's ColorRGBAf");
static_assert(sizeof(Color32) == sizeof(ColorRGBA32) && offsetof(Color32, b) == offsetof(ColorRGBA32, b),
              "Color32 crosses as the engine's ColorRGBA32");

namespace
{
float Clamp01(float value)
{
    // NaN fails both tests and gives 1.
    return value < 0.0f ? 0.0f : (value < 1.0f ? value : 1.0f);
}

uint8_t ToByte(float channel)
{
    if (channel < 0.0f)
        return 0;
    // Truncated, not rounded: 0.5 gives 127.5 and so 127; only 1 and above reach 255. NaN also
    // ends up as 255.
    return uint8_t(FloatToInt32((channel < 1.0f ? channel : 1.0f) * 255.0f));
}
} // namespace

cilnat::Ref<System::String> Color::ToString() const
{
    return api::FormatComponents("RGBA({0:F3}, {1:F3}, {2:F3}, {3:F3})", {r, g, b, a});
}

bool Color::Equals(cilnat::Ref<System::Object> other) const
{
    return api::ComponentsEqual(*this, other);
}

Color Color::FromHsv(float H, float S, float V, bool hdr)
{
    if (S == 0.0f)
        return Color(V, V, V, 1.0f);
    if (V == 0.0f)
        return Color(0.0f, 0.0f, 0.0f, 1.0f);
    Color result(0.0f, 0.0f, 0.0f, 1.0f);
    float h6 = H * 6.0f;
    // The sector of the hue circle, with f the position inside it. H = 0.25 gives h6 = 1.5, k = 1,
    // f = 0.5; with S = V = 1 that makes p = 0 and q = 0.5, so the result is (0.5, 1, 0).
    int32_t k = FloatToInt32(std::floor(h6));
    float f = h6 - float(k);
    float p = V * (1.0f - S);
    float q = V * (1.0f - S * f);
    float t = V * (1.0f - S * (1.0f - f));
    switch (k)
    {
    case 0:
    // H = 1 lands here with f = 0 and gives the same red as H = 0.
    case 6:
        result = Color(V, t, p, 1.0f);
        break;
    case 1:
        result = Color(q, V, p, 1.0f);
        break;
    case 2:
        result = Color(p, V, t, 1.0f);
        break;
    case 3:
        result = Color(p, q, V, 1.0f);
        break;
    case 4:
        result = Color(t, p, V, 1.0f);
        break;
    case 5:
    // Floor rounds down, so a slightly negative hue wraps into the last sector: H = -0.1 gives k =
    // -1, f = 0.4.
    case -1:
        result = Color(V, p, q, 1.0f);
        break;
    default:
        break;   // outside -1/6 .. 7/6: black
    }
    if (!hdr)
    {
        result.r = Clamp01(result.r);
        result.g = Clamp01(result.g);
        result.b = Clamp01(result.b);
    }
    return result;
}

Color32 Color32::op_Implicit(Color c)
{
    return Color32(ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a));
}

cilnat::Ref<System::String> Color32::ToString() const
{
    // FormatComponents takes floats, so the bytes are boxed here and print as whole numbers.
    auto args = cilnat::Array<cilnat::Ref<System::Object>>::New(4);
    (*args)[0] = cilnat::Box(r);
    (*args)[1] = cilnat::Box(g);
    (*args)[2] = cilnat::Box(b);
    (*args)[3] = cilnat::Box(a);
    return TextFormat::Format(System::String::New("RGBA({0}, {1}, {2}, {3})"), args);
}
} // namespace TolvaEngine
