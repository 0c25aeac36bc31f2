// Pixel reads and writes per format, wrap rules, rectangles, partial decoding of compressed
// images, decode vectors and the shared-exponent format.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../decoders/TextureBlocks.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/PixelAccess.h"
#include "graphics/image/SharedExponent.h"
#include "support/LogCapture.h"

namespace
{
using namespace texture_blocks;

TEST(PixelAccess, ReadsAndWritesPerFormat)
{
    const uint8_t alpha = 0x40;
    // Alpha8 holds no colour, so red, green and blue read as 1; the alpha is 64 / 255 = 0.2509804.
    const ColorRGBAf a = ReadPixelColor(&alpha, kTexFormatAlpha8);
    EXPECT_EQ(1.0f, a.r);
    EXPECT_FLOAT_EQ(0.2509804f, a.a);
    EXPECT_EQ(ColorRGBA32(255, 255, 255, 64), ReadPixelColor32(&alpha, kTexFormatAlpha8));

    uint8_t pixel[16] = {};
    WritePixelColor(pixel, ColorRGBAf(1.2f, -0.5f, 0.5f, 1.0f), kTexFormatRGB565);
    // Channels are clamped before packing: red 1.2 becomes 31, green -0.5 becomes 0, and blue 0.5
    // * 31 = 15.5 rounds to 16. Reading back repeats the high bits, so blue 16 becomes 16 << 3 |
    // 16 >> 2 = 132.
    EXPECT_EQ(31u << 11 | 16u, uint32_t(pixel[0] | pixel[1] << 8));
    EXPECT_EQ(ColorRGBA32(255, 0, 132, 255), ReadPixelColor32(pixel, kTexFormatRGB565));

    // Byte layouts round trip; ARGB32 keeps alpha first.
    for (int32_t format : {3, 4, 5, 8, 14, 1000})
    {
        std::memset(pixel, 0, sizeof(pixel));
        WritePixelColor32(pixel, ColorRGBA32(10, 20, 30, 40), format);
        const ColorRGBA32 back = ReadPixelColor32(pixel, format);
        // Codes 3 and 8 have no alpha byte; the 40 is lost and reads back as 255.
        EXPECT_EQ(ColorRGBA32(10, 20, 30, format == 3 || format == 8 ? 255 : 40), back) << format;
    }
    WritePixelColor32(pixel, ColorRGBA32(10, 20, 30, 40), kTexFormatARGB32);
    EXPECT_EQ(40, pixel[0]);

    // Half and float formats fill missing channels with 1.
    WritePixelColor(pixel, ColorRGBAf(0.5f, 0.25f, 0.125f, 1.0f), kTexFormatRGHalf);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), ReadPixelColor(pixel, kTexFormatRGHalf));
    WritePixelColor(pixel, ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f), kTexFormatARGBFloat);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 0.125f, 0.75f), ReadPixelColor(pixel, kTexFormatARGBFloat));
    WritePixelColor(pixel, ColorRGBAf(0.6f, 0.2f, 1.0f, 0.9f), kTexFormatRGBA4444);
    // Each channel rounds to 0..15 and widens by 17: 0.6 gives 9 and 153, 0.2 gives 3 and 51, 0.9
    // gives 13.5, so 14 and 238.
    EXPECT_EQ(ColorRGBA32(153, 51, 255, 238), ReadPixelColor32(pixel, kTexFormatRGBA4444));

    LogCapture capture;
    uint8_t untouched[4] = {9, 9, 9, 9};
    // The byte writer refuses this format and leaves the pixel alone, while the float writer
    // WritePixelColor accepts it. A read of an unsupported format logs its own message and returns
    // white.
    WritePixelColor32(untouched, ColorRGBA32(1, 2, 3, 4), kTexFormatRGB9e5Float);
    EXPECT_TRUE(capture.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, RGB24, Alpha8 or one of float formats"));
    EXPECT_EQ(9, untouched[0]);
    EXPECT_EQ(ColorRGBAf(1, 1, 1, 1), ReadPixelColor(untouched, kTexFormatAlpha16));
    EXPECT_TRUE(capture.Contains("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf or one "
                                 "of supported compressed formats."));
}

TEST(PixelAccess, WrapsOrClampsCoordinates)
{
    // The last argument chooses clamping. Without it, negative coordinates repeat from the far
    // end: -1 and -5 both land on 3 of 4. A size of 0 gives 0, where a plain modulo would divide
    // by zero.
    EXPECT_EQ(3, ApplyWrapMode(-1, 4, false));
    EXPECT_EQ(3, ApplyWrapMode(-5, 4, false));
    EXPECT_EQ(0, ApplyWrapMode(4, 4, false));
    EXPECT_EQ(0, ApplyWrapMode(-1, 4, true));
    EXPECT_EQ(3, ApplyWrapMode(9, 4, true));
    EXPECT_EQ(0, ApplyWrapMode(7, 0, false));

    uint8_t pixels[4] = {};
    const ImageReference image(4, 1, 4, kTexFormatAlpha8, pixels);
    // Repeating sends x = -1 to column 3; clamping, in the next call, sends it to column 0, where
    // alpha 0.5 is stored as 127.5 rounded to 128.
    SetImagePixel(image, -1, 0, false, false, ColorRGBAf(0, 0, 0, 1.0f));
    EXPECT_EQ(255, pixels[3]);
    SetImagePixel(image, -1, 0, true, true, ColorRGBAf(0, 0, 0, 0.5f));
    EXPECT_EQ(128, pixels[0]);
}

TEST(PixelAccess, BilinearSamplesHaveNoHalfTexelOffset)
{
    const uint8_t pixels[4] = {0, 100, 200, 250};
    EXPECT_FLOAT_EQ(0.0f, GetImagePixelBilinear(pixels, 4, 1, kTexFormatAlpha8, true, true, 0.0f, 0.0f).a);
    // u = 0.125 times width 4 is position 0.5, halfway between texels 0 and 100, hence 50. With a
    // half-texel offset it would hit the first texel exactly.
    EXPECT_FLOAT_EQ(50.0f / 255.0f, GetImagePixelBilinear(pixels, 4, 1, kTexFormatAlpha8, true, true, 0.5f / 4.0f, 0.0f).a);
    // Past the right edge a repeating image blends the last and the first texel.
    EXPECT_FLOAT_EQ(125.0f / 255.0f, GetImagePixelBilinear(pixels, 4, 1, kTexFormatAlpha8, false, false, 3.5f / 4.0f, 0.0f).a);

    // Compressed formats that cannot be decoded in part: one error per sample and white.
    const std::vector<uint8_t> blocks(64, 0);
    for (int32_t format : {int32_t(kTexFormatDXT1), int32_t(kTexFormatPVRTC_RGB2)})
    {
        LogCapture capture;
        const ColorRGBAf c = GetImagePixelBilinear(blocks.data(), 8, 8, format, false, false, 0.3f, 0.6f);
        // A bilinear sample blends several texels, yet the message must be logged once per sample,
        // not once per texel.
        EXPECT_EQ(1u, capture.Count("Unsupported texture format - needs to be ARGB32, RGBA32, BGRA32, RGB24, Alpha8, RGBAFloat, RGBAHalf "
                                    "or one of supported compressed formats."))
            << format;
        EXPECT_TRUE(c.r == 1.0f && c.g == 1.0f && c.b == 1.0f && c.a == 1.0f) << format;
    }
}

TEST(PixelAccess, RectanglesAreCheckedBeforeReading)
{
    std::vector<uint8_t> pixels(4 * 4 * 4, 7);
    ColorRGBAf colors[16];
    LogCapture capture;
    EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, -1, 0, 2, 2, colors));
    EXPECT_TRUE(capture.Contains("Texture rectangle is out of bounds (-1 < 0)"));
    EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 3, 0, 2, 2, colors));
    EXPECT_TRUE(capture.Contains("Texture rectangle is out of bounds (3 + 2 > 4)"));
    EXPECT_FALSE(GetImagePixels(pixels.data(), 4, 4, kTexFormatRGBA32, 0, 0, 0, 2, colors));
    EXPECT_TRUE(capture.Contains("Width and height must be positive"));
    ColorRGBA32 bytes[4];
    // This rectangle ends exactly on the image's last row and column: 2 + 2 > 4 is false, so it is
    // accepted.
    ASSERT_TRUE(GetImagePixels32(pixels.data(), 4, 4, kTexFormatRGBA32, 2, 2, 2, 2, bytes));
    EXPECT_EQ(ColorRGBA32(7, 7, 7, 7), bytes[3]);

    // Half reads are refused, half writes accepted.
    std::vector<uint16_t> halves(4, 0);
    // Clearing also drops the out-of-bounds messages logged above, so the last check of this test
    // can only match a new one.
    capture.Clear();
    EXPECT_FALSE(GetImagePixels(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, kTexFormatRHalf, 0, 0, 2, 2, colors));
    EXPECT_TRUE(capture.Contains("Unsupported texture format"));
    const ColorRGBAf four[4] = {{1, 0, 0, 1}, {0.5f, 0, 0, 1}, {0, 0, 0, 1}, {2, 0, 0, 1}};
    EXPECT_TRUE(SetImagePixels(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, kTexFormatRHalf, 0, 0, 2, 2, four, 4));
    EXPECT_EQ(0x3C00, halves[0]);
    EXPECT_EQ(0x4000, halves[3]);
    // The final argument counts the colours supplied; 3 are too few for 2 x 2 pixels.
    EXPECT_FALSE(SetImagePixels(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, kTexFormatRHalf, 0, 0, 2, 2, four, 3));
    EXPECT_TRUE(capture.Contains("Array size must be at least width*height"));
    EXPECT_FALSE(SetImagePixels(reinterpret_cast<uint8_t*>(halves.data()), 2, 2, kTexFormatRHalf, 1, 0, 2, 2, four, 4));
    EXPECT_TRUE(capture.Contains("Texture rectangle is out of bounds"));
}

TEST(PixelAccess, CompressedImagesDecodeWholeBlocksAroundTheRectangle)
{
    // An 8 x 4 ETC image: a dark block then a bright one.
    std::vector<uint8_t> etc;
    AppendBigEndian(etc, EtcIndividual(2, 2, 2, 2, 2, 2, 0, 0, false, Uniform(0)));
    AppendBigEndian(etc, EtcIndividual(12, 12, 12, 12, 12, 12, 0, 0, false, Uniform(0)));
    ColorRGBA32 bytes[2];
    // Columns 3 and 4 lie on either side of the block border, so each result comes from a
    // different block. The 4-bit base 2 widens to 34 and 12 to 204, and the modifier adds 2: 36
    // and 206.
    ASSERT_TRUE(GetImagePixels32(etc.data(), 8, 4, kTexFormatETC_RGB4, 3, 1, 2, 1, bytes));
    EXPECT_EQ(ColorRGBA32(36, 36, 36, 255), bytes[0]);
    EXPECT_EQ(ColorRGBA32(206, 206, 206, 255), bytes[1]);
    EXPECT_FLOAT_EQ(206.0f / 255.0f, GetImagePixel(etc.data(), 8, 4, kTexFormatETC_RGB4, false, false, 6, 3).r);

    // ASTC 6 x 6: a 7 x 7 image is 2 x 2 blocks; the region holds whole blocks.
    std::vector<uint8_t> astc;
    // Red grows by 0x4000 per block. Row 6 lies in the second block row, so x = 5 reads block 2,
    // 0x8000 or 128, and x = 6 reads block 3, 0xC000 or 191.
    for (int i = 0; i < 4; ++i)
    {
        const auto block = AstcConstantBlock(uint16_t(i * 0x4000), 0, 0, 0xFFFF);
        astc.insert(astc.end(), block.begin(), block.end());
    }
    ASSERT_TRUE(GetImagePixels32(astc.data(), 7, 7, kTexFormatASTC_RGBA_6x6, 5, 6, 2, 1, bytes));
    EXPECT_EQ(ColorRGBA32(128, 0, 0, 255), bytes[0]);
    EXPECT_EQ(ColorRGBA32(191, 0, 0, 255), bytes[1]);

    // PVRTC only as a whole image.
    std::vector<uint8_t> pvrtc(8 * 8 / 2, 0);
    LogCapture capture;
    ColorRGBAf colors[64];
    EXPECT_FALSE(GetImagePixels(pvrtc.data(), 8, 8, kTexFormatPVRTC_RGBA4, 0, 0, 4, 4, colors));
    EXPECT_TRUE(capture.Contains(
        "Cannot access pixel data of compressed texture formats which cannot be partially decompressed (such as Crunch)."));
    EXPECT_TRUE(GetImagePixels(pvrtc.data(), 8, 8, kTexFormatPVRTC_RGBA4, 0, 0, 8, 8, colors));
    capture.Clear();
    // DXT5 is refused even as a whole image, and before its blocks are read: 8 x 8 pixels would
    // take 64 bytes and this buffer holds 32.
    EXPECT_FALSE(GetImagePixels(pvrtc.data(), 8, 8, kTexFormatDXT5, 0, 0, 8, 8, colors));
    EXPECT_TRUE(capture.Contains("(such as Crunch)."));
}

TEST(TextureDecodeValues, ByUsageAndColorSpace)
{
    const TextureDecodeValues hdr = GetTextureDecodeValues(5, true);
    // In linear space x is the gamma-space range raised to 2.2: 5 ^ 2.2 = 34.493 here, 2 ^ 2.2 =
    // 4.595 for usage 7.
    EXPECT_FLOAT_EQ(34.493244f, hdr.x);
    EXPECT_FLOAT_EQ(2.2f, hdr.y);
    EXPECT_EQ(0.0f, hdr.z);
    EXPECT_EQ(1.0f, hdr.w);
    EXPECT_FLOAT_EQ(4.5947936f, GetTextureDecodeValues(7, true).x);
    EXPECT_EQ(2.0f, GetTextureDecodeValues(1, false).x);
    EXPECT_EQ(-1.0f, GetTextureDecodeValues(4, false).z);
    for (bool linear : {false, true})
    {
        const TextureDecodeValues other = GetTextureDecodeValues(12, linear);
        EXPECT_EQ(1.0f, other.x);
        EXPECT_EQ(1.0f, other.y);
        EXPECT_EQ(0.0f, other.w);
    }
    // Intensity multiplies x: 5 * 2 = 10. In the next check 0.5 first goes through the sRGB curve
    // and becomes 0.214; an intensity of 1 changes nothing.
    EXPECT_FLOAT_EQ(10.0f, GetTextureDecodeValuesWithIntensity(2, false, 0, 2.0f).x);
    EXPECT_NEAR(0.21404114f, GetTextureDecodeValuesWithIntensity(0, false, 1, 0.5f).x, 1e-6f);
    EXPECT_FLOAT_EQ(34.493244f, GetTextureDecodeValuesWithIntensity(9, true, 1, 1.0f).x);
}

TEST(SharedExponent, EncodesAndDecodesTexels)
{
    // Starting from 1 shows that black really writes the word.
    uint32_t word = 1;
    EncodeRGB9E5(0, 0, 0, word);
    EXPECT_EQ(0u, word);
    // 65408 is the largest value the format holds: mantissa 511 at exponent 31 is 511 * 2 ^ (31 -
    // 24) = 511 * 128. Larger inputs are held to it and negative ones to 0, so the next word comes
    // out equal.
    EncodeRGB9E5(65408.0f, 0, 0, word);
    EXPECT_EQ(511u, word & 0x1FF);
    EXPECT_EQ(31u, word >> 27);
    uint32_t above = 0;
    EncodeRGB9E5(1.0e9f, -3.0f, 0, above);
    EXPECT_EQ(word, above);
    EncodeRGB9E5(0.5f, 0.25f, 1.0f, word);
    const ColorRGBAf back = DecodeRGB9E5(word);
    EXPECT_EQ(ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), back);

    // A channel is its mantissa times 2 ^ (exponent - 24). Exponent 15 with 256 gives 0.5, stored
    // as 128; exponent 16 with 256, 128 and 64 gives 1, 0.5 and 0.25. Values above 1 stop at 255,
    // and 511 at exponent 0 is too small to show.
    const struct
    {
        uint32_t texel;
        ColorRGBA32 expected;
    } texels[] = {
        {0u, ColorRGBA32(0, 0, 0, 255)},
        {15u << 27 | 256u, ColorRGBA32(128, 0, 0, 255)},
        {16u << 27 | 64u << 18 | 128u << 9 | 256u, ColorRGBA32(255, 128, 64, 255)},
        {0xFFFFFFFFu, ColorRGBA32(255, 255, 255, 255)},
        {511u, ColorRGBA32(0, 0, 0, 255)},
    };
    for (const auto& t : texels)
        EXPECT_EQ(t.expected, DecodeRGB9e5Texel(&t.texel)) << std::hex << t.texel;

    // The pixel writers round trip through the format.
    uint8_t pixel[4];
    WritePixelColor(pixel, ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f), kTexFormatRGB9e5Float);
    // The largest channel, 2.0, sets the shared exponent to 17, so the steps are 1 / 128 and both
    // 2.0 and 0.5 are exact. Alpha is not stored and reads as 1.
    EXPECT_EQ(ColorRGBAf(2.0f, 0.5f, 0.0f, 1.0f), ReadPixelColor(pixel, kTexFormatRGB9e5Float));
}
} // namespace
