/*
 * Encodes small images and checks the bytes by reading them back. PNG output goes through
 * DecodePNG, which uses libpng's own reader, so the encoder is not measured against the engine's
 * decoder; JPEG output is checked by its first marker. Images are stored bottom row first and
 * files top row first, so comparisons of several rows turn the order round. Both encoders append
 * to the caller's array, and the failing cases check that it is left as it was.
 */
#include <png.h>

#include <gtest/gtest.h>

#include <cstring>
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
    // libpng's simplified reader needs the structure zeroed and the version set before the first
    // call.
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return {};
    *fileFormat = image.format;
    *width = image.width;
    *height = image.height;
    // Replacing the format asks libpng to convert to it. The file's own format has to be saved
    // before this, and PNG_IMAGE_SIZE has to come after, because it computes the size from this
    // field.
    image.format = format;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, top first. An empty vector tells the caller
    // that reading failed.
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
        // Zeros make a failed read stop at the width check below, before any pixel is indexed.
        png_uint_32 width = 0, height = 0, fileFormat = 0;
        const std::vector<uint8_t> pixels = DecodePNG(bytes, c.readFormat, &width, &height, &fileFormat);
        ASSERT_EQ(width, 3u);
        ASSERT_EQ(height, 2u);
        // An RGB24 image must be written without an alpha channel, not with one filled with 255.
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
    // One byte from before plus the PNG signature of 8 makes 9, so anything above that means
    // chunks were written.
    ASSERT_GT(bytes.size(), 9u);
    EXPECT_EQ(bytes[0], 0xAB);
    EXPECT_EQ(bytes[1], 0x89);
    EXPECT_EQ(bytes[2], 'P');
}

TEST(EncodeImageToPNG, OtherLayoutsAreConvertedFirst)
{
    // Alpha8 has alpha: RGBA (the conversion gives black colour); RGB565 has none: RGB.
    Image alpha(2, 1, kTexFormatAlpha8);
    alpha.GetImageData()[0] = 10;
    alpha.GetImageData()[1] = 250;
    Image rgb565(1, 1, kTexFormatRGB565);
    // The top five bits of RGB565 are red: 31 of 31, which must widen to 255 and not to 248.
    const uint16_t red = 0xF800;
    std::memcpy(rgb565.GetImageData(), &red, 2);
    const struct
    {
        const ImageReference* image;
        uint32_t readFormat;
        std::vector<uint8_t> pixels;
    } cases[] = {
        {&alpha, PNG_FORMAT_RGBA, {0, 0, 0, 10, 0, 0, 0, 250}},
        {&rgb565, PNG_FORMAT_RGB, {255, 0, 0}},
    };
    for (const auto& c : cases)
    {
        dynamic_array<uint8_t> bytes;
        ASSERT_TRUE(EncodeImageToPNG(*c.image, bytes)) << c.image->GetFormat();
        png_uint_32 width = 0, height = 0, fileFormat = 0;
        EXPECT_EQ(DecodePNG(bytes, c.readFormat, &width, &height, &fileFormat), c.pixels) << c.image->GetFormat();
        // The reader would convert any file to the layout asked for, so matching pixels alone
        // would not show which channels the encoder wrote.
        EXPECT_EQ(fileFormat, c.readFormat) << c.image->GetFormat();
    }
}

TEST(EncodeImageToPNG, ImagesWithoutPixelsAreRefused)
{
    LogCapture log;
    dynamic_array<uint8_t> bytes;
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(), bytes));
    uint8_t blocks[16] = {};
    // This one does have memory behind it, but block-compressed data has no single pixels to write
    // as rows. It gets the same message as the empty image, hence the count of 2.
    EXPECT_FALSE(EncodeImageToPNG(ImageReference(4, 4, 8, kTexFormatDXT1, blocks), bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(log.Count("EncodeImageToPNG: the image has no pixels"), 2u) << log.Text();
}

// libjpeg's default error handler ends the process, so reaching the line after the failed call is
// part of what is tested.
TEST(EncodeImageToJPG, ALibraryErrorFailsTheEncodingAndTheProcessGoesOn)
{
    // Wider than the library's largest dimension.
    Image image(65501, 1, kTexFormatRGB24);
    std::memset(image.GetImageData(), 0x40, size_t(image.GetRowBytes()));
    LogCapture log;
    dynamic_array<uint8_t> bytes;
    bytes.push_back(7);
    EXPECT_FALSE(EncodeImageToJPG(image, bytes, 75));
    // The 7 put there beforehand is all that remains: a failed encoding adds no partial output.
    EXPECT_EQ(bytes.size(), 1u);
    EXPECT_TRUE(log.Contains("libjpeg: Maximum supported image dimension is 65500 pixels")) << log.Text();
    // And the next encoding works.
    Image small(4, 4, kTexFormatRGB24);
    std::memset(small.GetImageData(), 0x80, size_t(small.GetRowBytes()) * 4);
    EXPECT_TRUE(EncodeImageToJPG(small, bytes, 75));
    // The array still starts with that 7, so the JPEG's start marker is at index 1.
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xD8);
}
} // namespace
