// Texture2D::EncodeTo: PNG colour types and row order, the refused formats, EXR channels,
// sample types and compression read back with tinyexr, and round trips through the decoders.
#include <png.h>
#include <tinyexr.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/TextureEncoding.h"
#include "graphics/textures/TextureTestDevice.h"

namespace
{
// Fills small textures with computed texel values, encodes them through Texture2D::EncodeTo and
// reads the bytes back with libraries outside the engine. The two reader helpers flatten a file
// into plain structs whose pixels run top row first, while texture rows run bottom-up, so the
// comparisons flip y. A reader that fails leaves its pixels empty or its ok flag false, and the
// tests assert on that before they index the pixels. The last test also sends the bytes through
// the engine's own decoder, which keeps the texture's row order.
struct ReadPng
{
    int colorType = -1;
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> rgba; // top row first
};

// libpng's simplified reader, as any other program would read the file.
ReadPng ReadWithSimplifiedReader(const dynamic_array<uint8_t>& bytes)
{
    ReadPng out;
    // A PNG opens with an 8-byte signature, then the IHDR chunk: 4 bytes of length, 4 of type, 4
    // of width, 4 of height and 1 of bit depth, which puts the colour type at byte 25. The raw
    // byte is read because the conversion below hides how the pixels were stored.
    if (bytes.size() > 25)
        out.colorType = bytes[25];
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return out;
    // Asking for RGBA gives four bytes per pixel whatever the file holds, with alpha 255 for an
    // opaque RGB file. It has to be set before PNG_IMAGE_SIZE, which computes the buffer size from
    // it: 2 x 2 pixels need 16 bytes.
    image.format = PNG_FORMAT_RGBA;
    out.width = image.width;
    out.height = image.height;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows. Clearing on failure makes the callers' size
    // assertions fail instead of letting half-read pixels be compared.
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
        out.rgba.clear();
    return out;
}

struct ReadExr
{
    // Set only once the pixels have loaded; the compression, names and types come from the header
    // and may be filled while this is false.
    bool ok = false;
    int compression = -1;
    std::vector<std::string> names;
    std::vector<int> storedTypes;
    std::vector<std::vector<float>> planes; // in the file's channel order, top row first
    int width = 0, height = 0;
};

ReadExr ReadWithTinyExr(const dynamic_array<uint8_t>& bytes)
{
    ReadExr out;
    EXRVersion version;
    if (ParseEXRVersionFromMemory(&version, bytes.data(), bytes.size()) != TINYEXR_SUCCESS)
        return out;
    EXRHeader header;
    InitEXRHeader(&header);
    const char* error = nullptr;
    if (ParseEXRHeaderFromMemory(&header, &version, bytes.data(), bytes.size(), &error) != TINYEXR_SUCCESS)
    {
        FreeEXRErrorMessage(error);
        return out;
    }
    out.compression = header.compression_type;
    for (int i = 0; i < header.num_channels; ++i)
    {
        out.names.push_back(header.channels[i].name);
        out.storedTypes.push_back(header.pixel_types[i]);
        // Half samples are widened to float on loading, which is what makes the cast to const
        // float* below valid. The stored type has to be noted from pixel_types, since the loaded
        // planes no longer show it.
        header.requested_pixel_types[i] = TINYEXR_PIXELTYPE_FLOAT;
    }
    EXRImage image;
    InitEXRImage(&image);
    if (LoadEXRImageFromMemory(&image, &header, bytes.data(), bytes.size(), &error) == TINYEXR_SUCCESS)
    {
        out.ok = true;
        out.width = image.width;
        out.height = image.height;
        for (int i = 0; i < image.num_channels; ++i)
        {
            const float* plane = reinterpret_cast<const float*>(image.images[i]);
            // Copied out because FreeEXRImage releases the planes.
            out.planes.emplace_back(plane, plane + size_t(image.width) * size_t(image.height));
        }
        FreeEXRImage(&image);
    }
    else
    {
        FreeEXRErrorMessage(error);
    }
    FreeEXRHeader(&header);
    return out;
}

// Points into the texture's own pixels, so writing through it is how the tests fill a texture. Row
// 0 is the bottom row.
uint8_t* Row(Texture2D& texture, int y) { return texture.GetTextureData()->GetImageReference(0, 0).GetRowPtr(y); }

class TextureEncoding : public TextureFixture
{
};

TEST_F(TextureEncoding, PngColourTypesAndTheTexturesLastRowFirst)
{
    // PNG colour type 2 is RGB without alpha and 6 is RGB with alpha. ARGB32 expects the same type
    // as RGBA32, so the encoder has to reorder its bytes.
    const struct
    {
        int32_t format;
        int colorType;
    } cases[] = {{kTexFormatRGB24, 2}, {kTexFormatRGBA32, 6}, {kTexFormatARGB32, 6}};
    for (const auto& c : cases)
    {
        Texture2D* texture = MakeTexture(2, 2, c.format, false);
        const int bytes = c.format == kTexFormatRGB24 ? 3 : 4;
        // Pixel (x, y) of the texture, bottom-up, holds R = 10 + x, G = 20 + y, B = 30, A = 40 + x + y.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
            {
                uint8_t* p = Row(*texture, y) + x * bytes;
                const uint8_t r = uint8_t(10 + x), g = uint8_t(20 + y), b = 30, a = uint8_t(40 + x + y);
                if (c.format == kTexFormatARGB32)
                {
                    // Alpha comes first in memory here: pixel (1, 1) is stored as 42, 11, 21, 30
                    // and must come back as 11, 21, 30, 42.
                    p[0] = a, p[1] = r, p[2] = g, p[3] = b;
                }
                else
                {
                    p[0] = r, p[1] = g, p[2] = b;
                    if (bytes == 4)
                        p[3] = a;
                }
            }
        dynamic_array<uint8_t> output;
        ASSERT_TRUE(texture->EncodeTo(output, kTextureEncodePNG, 0)) << c.format;
        const ReadPng png = ReadWithSimplifiedReader(output);
        EXPECT_EQ(png.colorType, c.colorType) << c.format;
        ASSERT_EQ(png.rgba.size(), 16u) << c.format;
        for (int fileRow = 0; fileRow < 2; ++fileRow)
            for (int x = 0; x < 2; ++x)
            {
                // File row 0 is texture row 1, so its green must be 21. Red depends on x alone and
                // green on y alone, which tells a flipped row from a swapped column.
                const int y = 1 - fileRow;
                const uint8_t* p = &png.rgba[size_t(fileRow * 2 + x) * 4];
                EXPECT_EQ(p[0], 10 + x) << c.format;
                EXPECT_EQ(p[1], 20 + y) << c.format << " file row " << fileRow;
                EXPECT_EQ(p[2], 30) << c.format;
                EXPECT_EQ(p[3], bytes == 4 ? 40 + x + y : 255) << c.format;
            }
    }
}

TEST_F(TextureEncoding, CompressedAndNonHDRFormatsAreRefused)
{
    for (int32_t format : {kTexFormatDXT1, kTexFormatDXT5, kTexFormatETC_RGB4})
    {
        Texture2D* texture = MakeTexture(4, 4, format, false);
        for (int32_t kind : {kTextureEncodePNG, kTextureEncodeJPG, kTextureEncodeEXR})
        {
            LogCapture log;
            dynamic_array<uint8_t> output;
            EXPECT_FALSE(texture->EncodeTo(output, kind, 0)) << format;
            EXPECT_TRUE(output.empty());
            EXPECT_TRUE(log.Contains(kEncodeCompressedFormatMessage)) << log.Text();
        }
    }
    Texture2D* rgba = MakeTexture(2, 2, kTexFormatRGBA32, false);
    LogCapture log;
    dynamic_array<uint8_t> output;
    EXPECT_FALSE(rgba->EncodeTo(output, kTextureEncodeEXR, 0));
    EXPECT_TRUE(log.Contains("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format."));
    EXPECT_TRUE(output.empty());

    // No pixels in memory: the texture was uploaded and is no longer readable.
    rgba->Apply(false, true);
    log.Clear();
    EXPECT_FALSE(rgba->EncodeTo(output, kTextureEncodePNG, 0));
    EXPECT_TRUE(log.Contains("Unable to retrieve image reference")) << log.Text();

    // A kind that names no encoder.
    Texture2D* other = MakeTexture(2, 2, kTexFormatRGBA32, false);
    // A second texture is needed because the first has lost its pixels and would be refused for
    // that alone.
    log.Clear();
    EXPECT_FALSE(other->EncodeTo(output, 7, 0));
    EXPECT_TRUE(log.Contains("Failed to encode to an unknown format")) << log.Text();
}

// Maps a float to its 16-bit half pattern by table. For 0.5, which is 2 to the power -1, the
// biased exponent is 15 - 1 = 14, and 14 shifted left by 10 gives 0x3800. A value not listed comes
// back as 0, so a new test value needs a row here.
uint16_t Half(float value)
{
    // The few values the test uses, exactly.
    if (value == 0.25f) return 0x3400;
    if (value == 0.5f) return 0x3800;
    if (value == 1.0f) return 0x3C00;
    if (value == 2.0f) return 0x4000;
    return 0;
}

TEST_F(TextureEncoding, ExrChannelsSampleTypesAndCompression)
{
    // RGBAHalf 2 x 2: pixel (x, y) = (0.25 * (1 + x), 0.5, 1.0 + y, 2.0) with x only 0 or 1.
    Texture2D* rgbaHalf = MakeTexture(2, 2, kTexFormatRGBAHalf, false);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
        {
            // Red is 0.25 or 0.5 and blue 1.0 or 2.0, all of them in Half's table; a third column
            // would need 0.75, which is not.
            const uint16_t values[4] = {Half(0.25f * float(1 + x)), Half(0.5f), Half(1.0f + float(y)), Half(2.0f)};
            std::memcpy(Row(*rgbaHalf, y) + x * 8, values, 8);
        }
    Texture2D* rHalf = MakeTexture(2, 1, kTexFormatRHalf, false);
    const uint16_t reds[2] = {Half(0.25f), Half(2.0f)};
    std::memcpy(Row(*rHalf, 0), reds, 4);

    // Channel names are expected in alphabetical order, the order EXR files keep them in. Samples
    // stay half unless kEXRFloat is given. When two compression flags are set one wins: ZIP over
    // RLE, and RLE over PIZ. A red-only texture still yields B, G and R, but no A.
    const struct
    {
        Texture2D* texture;
        int32_t flags;
        std::vector<std::string> names;
        int compression;
        int storedType;
    } cases[] = {
        {rgbaHalf, 0, {"A", "B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_HALF},
        {rgbaHalf, kEXRFloat, {"A", "B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_FLOAT},
        {rgbaHalf, kEXRCompressZIP | kEXRCompressRLE, {"A", "B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_ZIP, TINYEXR_PIXELTYPE_HALF},
        {rgbaHalf, kEXRCompressRLE | kEXRCompressPIZ, {"A", "B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_RLE, TINYEXR_PIXELTYPE_HALF},
        {rgbaHalf, kEXRCompressPIZ | kEXRFloat, {"A", "B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_PIZ, TINYEXR_PIXELTYPE_FLOAT},
        {rHalf, kEXRFloat, {"B", "G", "R"}, TINYEXR_COMPRESSIONTYPE_NONE, TINYEXR_PIXELTYPE_FLOAT},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "format " << c.texture->GetTextureFormat() << " flags " << c.flags);
        dynamic_array<uint8_t> output;
        ASSERT_TRUE(c.texture->EncodeTo(output, kTextureEncodeEXR, c.flags));
        const ReadExr exr = ReadWithTinyExr(output);
        ASSERT_TRUE(exr.ok);
        EXPECT_EQ(exr.names, c.names);
        EXPECT_EQ(exr.compression, c.compression);
        for (int type : exr.storedTypes)
            EXPECT_EQ(type, c.storedType);
        // R sorts last in both name lists: index 3 of A, B, G, R and index 2 of B, G, R.
        const int rPlane = int(exr.names.size()) - 1;
        if (c.texture == rgbaHalf)
        {
            // The file's first row is the texture's last (y = 1).
            for (int fileRow = 0; fileRow < 2; ++fileRow)
                for (int x = 0; x < 2; ++x)
                {
                    const size_t i = size_t(fileRow * 2 + x);
                    EXPECT_EQ(exr.planes[0][i], 2.0f);                          // A
                    EXPECT_EQ(exr.planes[1][i], fileRow == 0 ? 2.0f : 1.0f);    // B
                    EXPECT_EQ(exr.planes[2][i], 0.5f);                          // G
                    EXPECT_EQ(exr.planes[rPlane][i], 0.25f * float(1 + x));     // R
                }
        }
        else
        {
            EXPECT_EQ(exr.planes[rPlane][0], 0.25f);
            EXPECT_EQ(exr.planes[rPlane][1], 2.0f);
        }
    }
}

TEST_F(TextureEncoding, RoundTripsThroughTheDecoders)
{
    Texture2D* source = MakeTexture(33, 17, kTexFormatRGBA32, false);
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
        {
            uint8_t* p = Row(*source, y) + x * 4;
            // Red reaches 224 and green 240 without wrapping; x * y reaches 512, so blue is cut to
            // its low byte.
            p[0] = uint8_t(x * 7), p[1] = uint8_t(y * 15), p[2] = uint8_t((x * y) & 0xFF), p[3] = uint8_t(255 - x);
        }
    dynamic_array<uint8_t> png;
    ASSERT_TRUE(source->EncodeTo(png, kTextureEncodePNG, 0));

    // Through the engine's decoder into format 5 (A, R, G, B): the same pixels at the same place.
    Texture2D* decoded = MakeTexture(1, 1, kTexFormatRGBA32, false);
    ASSERT_TRUE(DecodeImageIntoTexture(*decoded, png.data(), png.size(), false, false));
    ASSERT_EQ(decoded->GetDataWidth(), 33);
    ASSERT_EQ(decoded->GetDataHeight(), 17);
    // And through libpng's simplified reader, top row first.
    const ReadPng simple = ReadWithSimplifiedReader(png);
    ASSERT_EQ(simple.rgba.size(), size_t(33 * 17 * 4));
    for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 33; ++x)
        {
            const uint8_t* expected = Row(*source, y) + x * 4;
            const uint8_t* argb = Row(*decoded, y) + x * 4;
            const uint8_t* file = &simple.rgba[size_t((16 - y) * 33 + x) * 4];
            for (int c = 0; c < 4; ++c)
            {
                // decoded holds A, R, G, B: red (c = 0) is at byte 1 and alpha (c = 3) wraps to
                // byte 0.
                ASSERT_EQ(argb[(c + 1) % 4], expected[c]) << x << "," << y;
                ASSERT_EQ(file[c], expected[c]) << x << "," << y;
            }
        }

    // JPEG of a smooth image at quality 95: every sample within 8 of the source.
    Texture2D* smooth = MakeTexture(32, 32, kTexFormatRGB24, false);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* p = Row(*smooth, y) + x * 3;
            // Nothing wraps: red and green stop at 248 and blue stays between 66 and 190. A wrap
            // would make a hard edge, which JPEG reproduces badly.
            p[0] = uint8_t(x * 8), p[1] = uint8_t(y * 8), p[2] = uint8_t(128 + x * 2 - y * 2);
        }
    dynamic_array<uint8_t> jpeg;
    ASSERT_TRUE(smooth->EncodeTo(jpeg, kTextureEncodeJPG, 95));
    ASSERT_EQ(jpeg[0], 0xFF);
    Texture2D* fromJpeg = MakeTexture(1, 1, kTexFormatRGBA32, false);
    ASSERT_TRUE(DecodeImageIntoTexture(*fromJpeg, jpeg.data(), jpeg.size(), false, false));
    // JPEG has no alpha, so the target changes from RGBA32 to RGB24. The loop below relies on it:
    // it compares 96 bytes per row, 32 pixels of 3 bytes, in both textures.
    ASSERT_EQ(fromJpeg->GetTextureData()->GetFormat(), kTexFormatRGB24);
    int worst = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 96; ++x)
            worst = std::max(worst, std::abs(int(Row(*fromJpeg, y)[x]) - int(Row(*smooth, y)[x])));
    EXPECT_LE(worst, 8);
}
} // namespace
