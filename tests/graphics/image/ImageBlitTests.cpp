// Blits: copying, converting, point and bilinear scaling, filtered resampling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <stb/stb_image_resize.h>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/ImageResample.h"
#include "support/LogCapture.h"

namespace
{
TEST(ImageBlit, CopyTakesTheTopLeftPartAndConverts)
{
    uint8_t source[64];
    for (int i = 0; i < 64; ++i)
        source[i] = uint8_t(i);
    const ImageReference from(4, 4, 16, kTexFormatRGBA32, source);
    uint8_t same[16] = {};
    ImageReference(2, 2, 8, kTexFormatRGBA32, same).BlitImage(from, kBlitCopy);
    EXPECT_EQ((std::vector<uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23}), std::vector<uint8_t>(same, same + 16));
    uint8_t argb[16] = {};
    ImageReference(2, 2, 8, kTexFormatARGB32, argb).BlitImage(from, kBlitCopy);
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 1, 2, 7, 4, 5, 6, 19, 16, 17, 18, 23, 20, 21, 22}), std::vector<uint8_t>(argb, argb + 16));
    // Mode 3 between equal sizes is the same conversion.
    uint8_t resampled[16] = {};
    ImageReference(4, 1, 16, kTexFormatARGB32, resampled).BlitImage(ImageReference(4, 1, 16, kTexFormatRGBA32, source), kBlitFilteredResample);
    EXPECT_EQ((std::vector<uint8_t>{3, 0, 1, 2, 7, 4, 5, 6, 11, 8, 9, 10, 15, 12, 13, 14}), std::vector<uint8_t>(resampled, resampled + 16));
}

TEST(ImageBlit, ScalesByPointAndBilinearSampling)
{
    struct Case
    {
        const char* name;
        int32_t format, mode, sourceWidth, sourceHeight;
        std::vector<uint8_t> source;
        int32_t destinationWidth, destinationHeight;
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {"point 4 -> 2 takes pixels 1 and 3", kTexFormatAlpha8, kBlitPointScale, 4, 1, {10, 20, 30, 40}, 2, 1, {20, 40}},
        {"bilinear halving averages footprints", kTexFormatAlpha8, kBlitBilinearScale, 4, 2, {10, 21, 40, 40, 10, 21, 40, 40}, 2, 1, {15, 40}},
        {"bilinear 2 -> 3 hits both ends", kTexFormatAlpha8, kBlitBilinearScale, 2, 1, {10, 20}, 3, 1, {10, 15, 20}},
        {"bilinear into one pixel samples the middle", kTexFormatAlpha8, kBlitBilinearScale, 4, 1, {0, 100, 200, 250}, 1, 1, {150}},
        {"point scaling of an unconvertible format", kTexFormatR8, kBlitPointScale, 4, 1, {1, 2, 3, 4}, 2, 1, {2, 4}},
        {"565 bilinear", kTexFormatRGB565, kBlitBilinearScale, 2, 1, {0x00, 0x00, 0xFF, 0xFF}, 3, 1, {0x00, 0x00, 0xEF, 0x7B, 0xFF, 0xFF}},
        {"4444 bilinear", kTexFormatRGBA4444, kBlitBilinearScale, 2, 1, {0x00, 0x00, 0xFF, 0xFF}, 3, 1, {0x00, 0x00, 0x77, 0x77, 0xFF, 0xFF}},
        {"RGB24 bilinear", kTexFormatRGB24, kBlitBilinearScale, 2, 1, {0, 10, 200, 100, 20, 0}, 3, 1, {0, 10, 200, 50, 15, 100, 100, 20, 0}},
    };
    for (const Case& c : cases)
    {
        const int32_t bpp = int32_t(c.source.size()) / (c.sourceWidth * c.sourceHeight);
        std::vector<uint8_t> source = c.source;
        std::vector<uint8_t> out(c.expected.size(), 0xEE);
        ImageReference(c.destinationWidth, c.destinationHeight, c.destinationWidth * bpp, c.format, out.data())
            .BlitImage(ImageReference(c.sourceWidth, c.sourceHeight, c.sourceWidth * bpp, c.format, source.data()), c.mode);
        EXPECT_EQ(c.expected, out) << c.name;
    }
}

TEST(ImageBlit, ScalingAcrossFormatsConvertsOnTheWorkingFormat)
{
    // RGBA32 source halved into ARGB32 bilinearly: working format ARGB32.
    uint8_t source[16] = {10, 20, 30, 40, 30, 40, 50, 60, 10, 20, 30, 40, 30, 40, 50, 60};
    uint8_t out[4] = {};
    ImageReference(1, 1, 4, kTexFormatARGB32, out).BlitImage(ImageReference(2, 2, 8, kTexFormatRGBA32, source), kBlitBilinearScale);
    EXPECT_EQ((std::vector<uint8_t>{50, 20, 30, 40}), std::vector<uint8_t>(out, out + 4));
    // Point enlargement Alpha8 -> RGBA32 converts the narrower source side.
    uint8_t alpha[2] = {7, 9};
    uint8_t wide[16] = {};
    ImageReference(4, 1, 16, kTexFormatRGBA32, wide).BlitImage(ImageReference(2, 1, 2, kTexFormatAlpha8, alpha), kBlitPointScale);
    EXPECT_EQ(7, wide[3]);
    EXPECT_EQ(7, wide[7]);
    EXPECT_EQ(9, wide[11]);
    EXPECT_EQ(9, wide[15]);
}

TEST(ImageBlit, MissingConversionsAreLoggedAndLeaveTheDestination)
{
    LogCapture capture;
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t out[2] = {0xEE, 0xEE};
    ImageReference(2, 1, 2, kTexFormatR8, out).BlitImage(ImageReference(4, 1, 4, kTexFormatR8, source), kBlitBilinearScale);
    EXPECT_TRUE(capture.Contains("Remapping between formats 63 -> 5 is not supported"));
    EXPECT_EQ(0xEE, out[0]);
    EXPECT_EQ(0xEE, out[1]);

    capture.Clear();
    float floats[64] = {};
    float small[4] = {5, 5, 5, 5};
    ImageReference(2, 2, 8, kTexFormatRFloat, small).BlitImage(ImageReference(4, 4, 64, kTexFormatRGBAFloat, floats), kBlitPointScale);
    EXPECT_TRUE(capture.Contains("Bilinear floating-point blitter is not supported for different pixel formats"));
    EXPECT_EQ(5.0f, small[0]);

    // Scaled positions are 16.16 fixed point: a source row of 32768 pixels is refused, in both
    // the byte and the float scalers; the copy of its first pixels still works.
    struct Oversized
    {
        int32_t format, bytesPerPixel, mode;
    };
    for (const Oversized& c : {Oversized{kTexFormatAlpha8, 1, kBlitBilinearScale}, Oversized{kTexFormatAlpha8, 1, kBlitPointScale},
                               Oversized{kTexFormatRFloat, 4, kBlitBilinearScale}})
    {
        capture.Clear();
        std::vector<uint8_t> wide(size_t(32768 * c.bytesPerPixel), 7);
        std::vector<uint8_t> two(size_t(2 * c.bytesPerPixel), 0xEE);
        const ImageReference from(32768, 1, 32768 * c.bytesPerPixel, c.format, wide.data());
        ImageReference to(2, 1, 2 * c.bytesPerPixel, c.format, two.data());
        to.BlitImage(from, c.mode);
        EXPECT_TRUE(capture.Contains("Scaling an image of 32768 x 1 into 2 x 1 is not supported: sides are limited to 32767 pixels"))
            << "format " << c.format << " mode " << c.mode;
        EXPECT_EQ(std::vector<uint8_t>(two.size(), 0xEE), two) << "format " << c.format << " mode " << c.mode;
        to.BlitImage(from, kBlitCopy);
        EXPECT_EQ(std::vector<uint8_t>(two.size(), wide[0]), two) << "format " << c.format;
    }
}

TEST(ImageBlit, FloatImagesScaleBilinearly)
{
    float source[4] = {0.0f, 1.0f, 2.0f, 3.0f}; // 2 x 2 RFloat
    float out[9] = {};
    ImageReference(3, 3, 12, kTexFormatRFloat, out).BlitImage(ImageReference(2, 2, 8, kTexFormatRFloat, source), kBlitBilinearScale);
    EXPECT_FLOAT_EQ(0.0f, out[0]);
    EXPECT_FLOAT_EQ(0.5f, out[1]);
    EXPECT_FLOAT_EQ(1.5f, out[4]);
    EXPECT_FLOAT_EQ(3.0f, out[8]);
    // Float source into a byte destination goes through a float temporary.
    uint8_t bytes[4] = {};
    const float ones[8] = {1, 1, 0, 0, 1, 1, 0, 0};
    ImageReference(1, 1, 4, kTexFormatARGB32, bytes)
        .BlitImage(ImageReference(2, 2, 16, kTexFormatRGFloat, const_cast<float*>(ones)), kBlitBilinearScale);
    EXPECT_EQ((std::vector<uint8_t>{255, 128, 128, 255}), std::vector<uint8_t>(bytes, bytes + 4)); // no blue: 255
}

TEST(ImageBlit, OffsetBlitClipsToBothImages)
{
    uint8_t source[4] = {1, 2, 3, 4};
    uint8_t out[3] = {0, 0, 0};
    ImageReference target(3, 1, 3, kTexFormatAlpha8, out);
    target.BlitImage(-1, 0, ImageReference(4, 1, 4, kTexFormatAlpha8, source));
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 4}), std::vector<uint8_t>(out, out + 3));
    target.BlitImage(2, 0, ImageReference(4, 1, 4, kTexFormatAlpha8, source));
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 1}), std::vector<uint8_t>(out, out + 3));
    target.BlitImage(3, 0, ImageReference(4, 1, 4, kTexFormatAlpha8, source));
    EXPECT_EQ((std::vector<uint8_t>{2, 3, 1}), std::vector<uint8_t>(out, out + 3));
}

TEST(ImageResample, ChoosesFiltersPerAxis)
{
    const struct
    {
        int32_t format, width, height;
        int32_t horizontal, vertical;
    } cases[] = {
        {4, 32, 32, 5, 5}, {4, 128, 128, 3, 3}, {4, 128, 32, 3, 5}, {4, 64, 32, 3, 5},
        {20, 32, 32, 6, 6}, {6, 32, 32, 6, 6},   {7, 32, 32, 0, 0},
    };
    for (const auto& c : cases)
    {
        const ImageReference source(64, 64, 64 * 16, c.format, reinterpret_cast<void*>(16));
        const ImageReference destination(c.width, c.height, c.width * 16, c.format, reinterpret_cast<void*>(16));
        const ResampleFilters filters = ChooseResampleFilters(source, destination);
        EXPECT_EQ(c.horizontal, filters.horizontal) << c.format << " " << c.width << "x" << c.height;
        EXPECT_EQ(c.vertical, filters.vertical) << c.format << " " << c.width << "x" << c.height;
    }
    for (float x = -2.5f; x <= 2.5f; x += 0.01f)
        EXPECT_GE(PositiveMitchellKernel(x), 0.0f) << x;
    EXPECT_NEAR(26.0f / 35.0f, PositiveMitchellKernel(0.0f), 1e-6f);
    EXPECT_NEAR(0.1f, PositiveMitchellKernel(1.0f), 1e-6f);

    // A format outside the table is left alone.
    uint16_t source565[4] = {1, 2, 3, 4};
    uint16_t out565[1] = {0xABCD};
    EXPECT_EQ(0, ResampleImage(ImageReference(2, 2, 4, 7, source565), ImageReference(1, 1, 2, 7, out565), false));
    EXPECT_EQ(0xABCD, out565[0]);
}

TEST(ImageResample, OwnResamplerMatchesTheLibraryOnItsKernel)
{
    std::mt19937 random(77);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    const struct
    {
        int32_t sw, sh, dw, dh;
    } sizes[] = {{17, 9, 5, 4}, {8, 8, 20, 3}, {31, 7, 31, 2}};
    for (const auto& s : sizes)
    {
        std::vector<float> source(size_t(s.sw * s.sh * 4));
        for (float& v : source)
            v = value(random);
        const int32_t h = s.dw >= s.sw ? 3 : 5;
        const int32_t v = s.dh >= s.sh ? 3 : 5;
        std::vector<float> ours(size_t(s.dw * s.dh * 4)), library(ours.size());
        ResampleFloatImage(source.data(), s.sw, s.sh, s.sw * 16, ours.data(), s.dw, s.dh, s.dw * 16, 4, h, v);
        ASSERT_EQ(1, stbir_resize(source.data(), s.sw, s.sh, s.sw * 16, library.data(), s.dw, s.dh, s.dw * 16, STBIR_TYPE_FLOAT, 4, 3,
                                  STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, stbir_filter(h), stbir_filter(v),
                                  STBIR_COLORSPACE_LINEAR, nullptr));
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(library[i], ours[i], 1e-5f) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh << " at " << i;
    }
}

TEST(ImageResample, FilteredBlitKeepsFlatImagesFlat)
{
    std::vector<uint8_t> source(64 * 64 * 4, 0);
    for (size_t i = 0; i < source.size(); i += 4)
    {
        source[i] = 200;
        source[i + 3] = 255;
    }
    Image halved(32, 32, kTexFormatRGB24);
    halved.BlitImage(ImageReference(64, 64, 256, kTexFormatRGBA32, source.data()), kBlitFilteredResample);
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 32; ++x)
            ASSERT_EQ(200, halved.GetRowPtr(y)[x * 3]) << x << "," << y;
    std::vector<float> hdr(16 * 16 * 4, 2.5f);
    std::vector<float> out(8 * 8 * 4, 0.0f);
    EXPECT_EQ(1, ResampleImage(ImageReference(16, 16, 256, 20, hdr.data()), ImageReference(8, 8, 128, 20, out.data()), false));
    for (float v : out)
        ASSERT_NEAR(2.5f, v, 1e-5f);
}
} // namespace
