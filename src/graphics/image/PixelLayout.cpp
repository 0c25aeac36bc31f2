/*
 * Finds the channel positions of a pixel by numeric format code, in a table built at compile time.
 * Small helpers describe integer formats as bit fields and float and half formats as component
 * indices. The lookup scans the table and returns a reference to constant data, which stays valid
 * while the program runs.
 */
#include "graphics/image/PixelLayout.h"

namespace
{
constexpr PixelChannel Field(int32_t bits, int32_t shift)
{
    // The mask is built in 64 bits and then narrowed: Field(5, 11) gives 31 << 11 = 0xF800, and
    // Field(8, 24) gives 0xFF000000 without signed overflow.
    return PixelChannel{bits, shift, uint32_t(((uint64_t(1) << bits) - 1) << shift)};
}
constexpr PixelChannel Component(int32_t index) { return PixelChannel{1, index, 1u << index}; }
// Zero bits mark an absent channel; a shift of 0 does not, since present channels use it too.
constexpr PixelChannel kNone{0, 0, 0};

// Channels are passed as alpha, red, green, blue, the member order of PixelLayout, whatever their
// order within the pixel.
constexpr PixelLayout Integer(int32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{true, false, false, bytes, a, r, g, b};
}
constexpr PixelLayout Float(int32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{false, true, false, bytes, a, r, g, b};
}
constexpr PixelLayout Half(int32_t bytes, PixelChannel a, PixelChannel r, PixelChannel g, PixelChannel b)
{
    return PixelLayout{false, false, true, bytes, a, r, g, b};
}

// Shared by the entry for code 4 and the fallback of the lookup.
constexpr PixelLayout kRGBA32 = Integer(4, Field(8, 24), Field(8, 0), Field(8, 8), Field(8, 16));

struct LayoutEntry
{
    int32_t format;
    PixelLayout layout;
};
constexpr LayoutEntry kLayouts[] = {
    {1, Integer(1, Field(8, 0), kNone, kNone, kNone)},
    {2, Integer(2, Field(4, 12), Field(4, 8), Field(4, 4), Field(4, 0))},
    {3, Integer(3, kNone, Field(8, 0), Field(8, 8), Field(8, 16))},
    {4, kRGBA32},
    {5, Integer(4, Field(8, 0), Field(8, 8), Field(8, 16), Field(8, 24))},
    {6, Float(16, Component(0), Component(1), Component(2), Component(3))},
    {7, Integer(2, kNone, Field(5, 11), Field(6, 5), Field(5, 0))},
    {8, Integer(3, kNone, Field(8, 16), Field(8, 8), Field(8, 0))},
    {13, Integer(2, Field(4, 0), Field(4, 12), Field(4, 8), Field(4, 4))},
    {14, Integer(4, Field(8, 24), Field(8, 16), Field(8, 8), Field(8, 0))},
    {15, Half(2, kNone, Component(0), kNone, kNone)},
    {16, Half(4, kNone, Component(0), Component(1), kNone)},
    {17, Half(8, Component(3), Component(0), Component(1), Component(2))},
    {18, Float(4, kNone, Component(0), kNone, kNone)},
    {19, Float(8, kNone, Component(0), Component(1), kNone)},
    {20, Float(16, Component(3), Component(0), Component(1), Component(2))},
    {21, Integer(2, kNone, Field(8, 8), Field(8, 0), kNone)},
    {23, Float(12, kNone, Component(0), Component(1), Component(2))},
    {62, Integer(2, kNone, Field(8, 8), Field(8, 0), kNone)},
    {63, Integer(1, kNone, Field(8, 0), kNone, kNone)},
    {1000, Integer(4, Field(8, 0), Field(8, 24), Field(8, 16), Field(8, 8))},
    {1002, Integer(2, Field(1, 15), Field(5, 10), Field(5, 5), Field(5, 0))},
};
} // namespace

const PixelLayout& GetPixelLayout(int32_t format)
{
    for (const LayoutEntry& entry : kLayouts)
    {
        if (entry.format == format)
            return entry.layout;
    }
    return kRGBA32;
}
