/*
 * Turns float channels into bytes, text into bytes and a colour temperature into float RGB. Text
 * takes one of two paths by its first character: a '#' commits it to the hexadecimal reading,
 * anything else is looked up in the name table. The functions share no changeable state, and only
 * the text reader can report failure.
 */
#include "core/math/Color.h"

#include <algorithm>
#include <cmath>

#include "core/text/StringUtilities.h"

namespace
{
struct NamedColor
{
    const char* name;
    ColorRGBA32 value;
};

// Tried in this order.
const NamedColor kNamedColors[] = {
    {"red", {0xff, 0x00, 0x00, 0xff}},      {"cyan", {0x00, 0xff, 0xff, 0xff}},
    {"blue", {0x00, 0x00, 0xff, 0xff}},     {"darkblue", {0x00, 0x00, 0xa0, 0xff}},
    {"lightblue", {0xad, 0xd8, 0xe6, 0xff}}, {"purple", {0x80, 0x00, 0x80, 0xff}},
    {"yellow", {0xff, 0xff, 0x00, 0xff}},   {"lime", {0x00, 0xff, 0x00, 0xff}},
    {"fuchsia", {0xff, 0x00, 0xff, 0xff}},  {"white", {0xff, 0xff, 0xff, 0xff}},
    {"silver", {0xc0, 0xc0, 0xc0, 0xff}},   {"grey", {0x80, 0x80, 0x80, 0xff}},
    {"black", {0x00, 0x00, 0x00, 0xff}},    {"orange", {0xff, 0xa5, 0x00, 0xff}},
    {"brown", {0xa5, 0x2a, 0x2a, 0xff}},    {"maroon", {0x80, 0x00, 0x00, 0xff}},
    {"green", {0x00, 0x80, 0x00, 0xff}},    {"olive", {0x80, 0x80, 0x00, 0xff}},
    {"navy", {0x00, 0x00, 0x80, 0xff}},     {"teal", {0x00, 0x80, 0x80, 0xff}},
    {"aqua", {0x00, 0xff, 0xff, 0xff}},     {"magenta", {0xff, 0x00, 0xff, 0xff}},
};

bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Four channels at once, without branches (text and GUI code convert a colour per call).
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Int4 __attribute__((vector_size(16)));

float Clamp01(float v)
{
    if (v < 0.0f)
        return 0.0f;
    if (v > 1.0f)
        return 1.0f;
    return v;
}
} // namespace

ColorRGBA32 ColorRGBA32::FromColorRGBAf(const ColorRGBAf& c)
{
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Float4 one = {1.0f, 1.0f, 1.0f, 1.0f};
    Float4 v = {c.r, c.g, c.b, c.a};
    // A failed comparison takes the bound: NaN becomes 0.
    v = v > zero ? v : zero;
    v = v < one ? v : one;
    // After the clamp the largest value is 255.5, which truncates to 255, so it fits the byte. A
    // channel of 0.5 gives 127.5 + 0.5 = 128.
    const Int4 bytes = __builtin_convertvector(v * 255.0f + 0.5f, Int4);
    return ColorRGBA32(uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3]));
}

bool ParseColorString(std::string_view text, ColorRGBA32& out)
{
    out = ColorRGBA32(0xff, 0xff, 0xff, 0xff);
    if (!text.empty() && text[0] == '#')
    {
        const size_t length = text.size();
        // Rejecting long text first bounds the scan and lets at most 8 digits reach the 9-byte
        // buffer, which also holds the terminator.
        if (length > 9)
            return false;
        for (size_t i = 1; i < length; ++i)
            if (!IsHexDigit(text[i]))
                return false;

        char digits[9];
        size_t count = 0;
        if (length == 4 || length == 5)
        {
            for (size_t i = 1; i < length; ++i)
            {
                // The short form doubles each digit: #f80 becomes ff8800.
                digits[count++] = text[i];
                digits[count++] = text[i];
            }
        }
        else if (length == 7 || length == 9)
        {
            for (size_t i = 1; i < length; ++i)
                digits[count++] = text[i];
        }
        else
        {
            return false;
        }
        digits[count] = '\0';

        // Six digits fill only three bytes, so the alpha preset here stays 255.
        uint8_t bytes[4] = {0xff, 0xff, 0xff, 0xff};
        if (!HexStringToBytes(digits, count / 2, bytes))
            return false;
        out = ColorRGBA32(bytes[0], bytes[1], bytes[2], bytes[3]);
        return true;
    }

    for (const NamedColor& c : kNamedColors)
    {
        if (EqualsIgnoreCase(text, c.name))
        {
            out = c.value;
            return true;
        }
    }
    return false;
}

ColorRGBAf CorrelatedColorTemperatureToRGB(float kelvin)
{
    // The fits below take thousands of kelvin, held to 1 to 40: 500 K is treated as 1000 K.
    const float x = kelvin < 1000.0f ? 1.0f : std::min(kelvin, 40000.0f) / 1000.0f;
    const float x2 = x * x;
    float r, g, b;
    if (x < 6.57f)
    {
        r = 1.0f;
        g = (414.271f * x - 399.809f + 111.543f * x2) / (164.143f * x + 2779.24f + 84.7356f * x2);
    }
    else
    {
        // These denominators reach zero near x = 3.53 and x = 2.72, so this fit is usable only on
        // the upper side of the split.
        r = (0.216422f * x + 1.35651f + 0.000633715f * x2) / (0.918711f * x - 3.24223f);
        g = (734.616f * x + 1370.38f + 0.689955f * x2) / (1699.87f * x - 4625.69f);
    }
    if (x > 6.57f)
        b = 1.0f;
    else
        b = (348.963f - 523.53f * x + 183.62f * x2) / (2848.82f - 214.52f * x + 78.8614f * x2);
    // The fits overshoot a little: blue at 1500 K comes to about -0.009 and ends as 0, and red
    // just above the split is about 1.004 and ends as 1.
    return ColorRGBAf(Clamp01(r), Clamp01(g), Clamp01(b), 1.0f);
}
