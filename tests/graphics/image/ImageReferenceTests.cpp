// Image views and owned images: addressable formats, clipping, flipping, clearing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/image/ImageReference.h"
#include "support/LogCapture.h"

namespace
{
TEST(ImageReference, ViewsOfUnaddressableFormatsOrNoPixelsHaveNoData)
{
    uint8_t pixels[64] = {};
    // Codes 1001, 10 and 9 yield null data although a real buffer is passed, and so do a zero
    // width and code 0.
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 1001, pixels).data);
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 10, pixels).data);
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 9, pixels).data);
    EXPECT_EQ(nullptr, ImageReference(0, 4, 0, 4, pixels).data);
    EXPECT_EQ(nullptr, ImageReference(4, 4, 16, 0, pixels).data);
    EXPECT_EQ(pixels, ImageReference(4, 4, 16, 4, pixels).data);
    EXPECT_EQ(pixels, ImageReference(4, 4, 8, 1002, pixels).data);
    Image empty(0, 4, 4);
    EXPECT_EQ(nullptr, empty.data);
    EXPECT_EQ(0, empty.rowBytes);
}

TEST(ImageReference, ClipsToTheParent)
{
    uint8_t pixels[64] = {};
    const ImageReference parent(4, 4, 16, 4, pixels);
    // A negative x moves to 0 without shortening the width: -2 with width 3 still gives 3 columns.
    // A start past the right edge gives width 0 and null data while the height stays 3. At (2, 2)
    // a 10 x 10 request is cut to 4 - 2 = 2 each way, and its data starts 2 * 4 + 2 * 16 = 40
    // bytes in.
    const struct
    {
        int x, y, w, h;
        int expectedWidth, expectedHeight;
        uint8_t* expectedData;
    } cases[] = {
        {-2, 0, 3, 3, 3, 3, pixels},
        {5, 0, 3, 3, 0, 3, nullptr},
        {2, 2, 10, 10, 2, 2, pixels + 2 * 4 + 2 * 16},
        {1, 3, 2, 1, 2, 1, pixels + 4 + 3 * 16},
    };
    for (const auto& c : cases)
    {
        const ImageReference clip = parent.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(c.expectedWidth, clip.width) << c.x << "," << c.y;
        EXPECT_EQ(c.expectedHeight, clip.height) << c.x << "," << c.y;
        EXPECT_EQ(c.expectedData, clip.data) << c.x << "," << c.y;
        // A clip walks the parent's memory, so it keeps the parent's pitch of 16 bytes, even when
        // it is empty.
        EXPECT_EQ(16, clip.rowBytes);
    }
    const ImageReference none = ImageReference(4, 4, 16, 10, pixels).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(0, none.width);
    EXPECT_EQ(0, none.rowBytes);
    EXPECT_EQ(10, none.format);
}

TEST(ImageReference, FlipSwapsRowsPairwise)
{
    // Three rows of two RGB24 pixels, padded to 8 bytes a row: padding stays.
    uint8_t pixels[24];
    for (int i = 0; i < 24; ++i)
        pixels[i] = uint8_t(i);
    ImageReference three(2, 3, 8, 3, pixels);
    three.FlipImageY();
    // Bytes 0-5 and 16-21 trade places; the middle row stays, and so do the padding bytes 6, 7, 22
    // and 23.
    const uint8_t expected[24] = {16, 17, 18, 19, 20, 21, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 22, 23};
    EXPECT_EQ(0, std::memcmp(expected, pixels, 24));

    uint8_t before[24];
    std::memcpy(before, pixels, 24);
    ImageReference oneRow(2, 1, 8, 3, pixels);
    oneRow.FlipImageY();
    // With a negative pitch the data pointer names the highest row in memory, so the rows sit at
    // bytes 16, 8 and 0. FlipImageY leaves such an image as it was.
    ImageReference bottomUp(2, 3, -8, 3, pixels + 16);
    bottomUp.FlipImageY();
    EXPECT_EQ(0, std::memcmp(before, pixels, 24));
}

TEST(ImageReference, ClearWritesTheSelectedChannels)
{
    uint16_t rgb565[4] = {0x1234, 0x1234, 0x1234, 0x1234};
    ImageReference image(2, 2, 4, 7, rgb565);
    // RGB565 has no alpha bits, so an alpha-only clear changes nothing.
    image.ClearImage(ColorRGBA32(255, 128, 0, 255), kClearAlpha);
    for (uint16_t pixel : rgb565)
        EXPECT_EQ(0x1234, pixel);
    image.ClearImage(ColorRGBA32(255, 128, 0, 255), kClearAll);
    // Red 255 becomes 31 << 11 = 0xF800, green 128 becomes 32 << 5 = 0x0400 and blue adds 0.
    for (uint16_t pixel : rgb565)
        EXPECT_EQ(0xFC00, pixel);

    // RGB24 (3-byte pixels) and RGBA32 with colour only.
    uint8_t rgb24[6] = {};
    ImageReference(2, 1, 6, 3, rgb24).ClearImage(ColorRGBA32(1, 2, 3, 4));
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 1, 2, 3}), std::vector<uint8_t>(rgb24, rgb24 + 6));
    uint8_t rgba32[4] = {9, 9, 9, 9};
    ImageReference(1, 1, 4, 4, rgba32).ClearImage(ColorRGBA32(1, 2, 3, 4), kClearColor);
    EXPECT_EQ((std::vector<uint8_t>{1, 2, 3, 9}), std::vector<uint8_t>(rgba32, rgba32 + 4));
    // RGBA4444: each channel keeps its top four bits.
    uint16_t rgba4444 = 0;
    ImageReference(1, 1, 2, 13, &rgba4444).ClearImage(ColorRGBA32(0xF0, 0x80, 0x10, 0xC0));
    // The nibbles are F, 8, 1 and C from red to alpha, with red on top.
    EXPECT_EQ(0xF81C, rgba4444);
}

TEST(ImageReference, ClearingHalfImagesIsRefused)
{
    uint16_t halves[4] = {1, 2, 3, 4};
    LogCapture capture;
    ImageReference(4, 1, 8, 15, halves).ClearImage(ColorRGBA32(255, 255, 255, 255));
    EXPECT_TRUE(capture.Contains("Clearing float images not supported in player"));
    EXPECT_EQ((std::vector<uint16_t>{1, 2, 3, 4}), std::vector<uint16_t>(halves, halves + 4));
}

TEST(Image, OwnsAPaddedBufferAndReformats)
{
    Image image(8, 8, 4);
    ASSERT_NE(nullptr, image.data);
    EXPECT_EQ(32, image.rowBytes);
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(image.data) % 16);
    // The 8 rows end at byte 256; the 16 bytes after them belong to the buffer too and start out
    // as zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, image.data[8 * 32 + i]);
    uint8_t* buffer = image.data;
    // With false, the 64 bytes of the 4 x 4 image reuse the 256-byte buffer, so the pointer stays
    // the same.
    image.ReformatImage(4, 4, 4, false);
    EXPECT_EQ(buffer, image.data);
    EXPECT_EQ(16, image.rowBytes);
    Image exact(8, 8, 4);
    exact.ReformatImage(4, 4, 4, true);
    ASSERT_NE(nullptr, exact.data);
    EXPECT_EQ(16, exact.rowBytes);
    exact.ReformatImage(4, 4, 10, false);
    EXPECT_EQ(nullptr, exact.data);

    uint8_t source[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    Image copy;
    copy.SetImage(ImageReference(1, 2, 4, 4, source));
    ASSERT_NE(nullptr, copy.data);
    EXPECT_EQ(0, std::memcmp(source, copy.data, 8));
    // Here the source view points into the image's own buffer, so the pixels must survive being
    // both source and target.
    copy.SetImage(copy);
    EXPECT_EQ(0, std::memcmp(source, copy.data, 8));
}
} // namespace
