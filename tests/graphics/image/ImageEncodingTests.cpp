#include <png.h>

#include <gtest/gtest.h>

#include <vector>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/ImageReference.h"
#include "support/LogCapture.h"

namespace
{
// Decodes with libpng's simplified reader into the given layout; top row first.
std::vector<uint8_t> DecodePNG(const dynamic_array<uint8_t>& bytes, uint32_t format, png_uint_32* width, png_uint_32* height, png_uint_32* fileFormat)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    *fileFormat = image.format;
    *width = image.width;
    *height = image.height;
    image.format = format;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
        return {};
    return pixels;
}

TEST(EncodeImageToPNG, WritesRGBAAndRGBRowsLastFirst)
{
    const struct
    {
        int32_t textureFormat;
        int channels;
        uint32_t readFormat;
        bool alphaInFile;
    } cases[] = {{kTexFormatRGBA32, 4, PNG_FORMAT_RGBA, true}, {kTexFormatRGB24, 3, PNG_FORMAT_RGB, false}};
    for (const auto& c : cases)
    {
        Image image(3, 2, c.textureFormat);
        for (int y = 0; y < 2; ++y)
        {
            for (int x = 0; x < 3; ++x)
            {
                for (int k = 0; k < c.channels; ++k)
                    image.GetRowPtr(y)[x * c.channels + k] = uint8_t(y * 100 + x * 20 + k * 3 + 1);
            }
        }
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(EncodeImageToPNG(image, bytes)) << c.textureFormat;
        png_uint_32 width = 0, height = 0, fileFormat = 0;
        const std::vector<uint8_t> pixels = DecodePNG(bytes, c.readFormat, &width, &height, &fileFormat);
        ASSERT_EQ(width, 3u);
        ASSERT_EQ(height, 2u);
        EXPECT_EQ((fileFormat & PNG_FORMAT_FLAG_ALPHA) != 0, c.alphaInFile);
        ASSERT_EQ(pixels.size(), size_t(3 * 2 * c.channels));
        for (int fileRow = 0; fileRow < 2; ++fileRow)
        {
            const uint8_t* imageRow = image.GetRowPtr(1 - fileRow);
            for (int i = 0; i < 3 * c.channels; ++i)
                EXPECT_EQ(pixels[fileRow * 3 * c.channels + i], imageRow[i]) << c.textureFormat << " row " << fileRow << " byte " << i;
        }
    }
}

TEST(EncodeImageToPNG, AppendsToWhatTheOutputHolds)
{
    Image image(1, 1, kTexFormatRGBA32);
    image.GetImageData()[0] = 9;
    dynamic_array<uint8_t> bytes;
    bytes.push_back(0xAB);
    ASSERT_TRUE(EncodeImageToPNG(image, bytes));
    ASSERT_GT(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0x89);
    EXPECT_EQ(bytes[2], 'P');
}

TEST(EncodeImageToPNG, OtherFormatsAreRefused)
{
    for (int32_t format : {kTexFormatARGB32, kTexFormatAlpha8, kTexFormatRGB565})
    {
        LogCapture log;
        Image image(2, 2, format);
        dynamic_array<uint8_t> bytes;
        EXPECT_FALSE(EncodeImageToPNG(image, bytes)) << format;
        EXPECT_TRUE(bytes.empty());
        EXPECT_TRUE(log.Contains("can not be written as PNG")) << log.Text();
    }
    LogCapture log;
    dynamic_array<uint8_t> bytes;
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), bytes));
}
} // namespace
