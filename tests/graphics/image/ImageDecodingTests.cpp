// PNG and JPEG bytes into textures: what every kind of file becomes, the pixel layouts of
// each decoder, the placeholder for bytes that do not decode, and the texture's upload.
#include <png.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/formats/TextureFormat.h"
#include "graphics/image/ImageDecoding.h"
#include "graphics/image/ImageEncoding.h"
#include "graphics/image/JpegDecoder.h"
#include "graphics/image/PngDecoder.h"
#include "graphics/textures/TextureTestDevice.h"
#include "ImageTestFiles.h"

namespace
{
// Channels are ints, not bytes, so that -1 can mark something no pixel can hold: a format
// TexturePixel does not know, or a place where a test expects nothing.
typedef std::array<int, 4> RGBA;

// The texture's pixel at column x of the file's row `fileRow` (top first), as R, G, B, A.
RGBA TexturePixel(const Texture2D& texture, int x, int fileRow)
{
    const ImageReference image = texture.GetTextureData()->GetImageReference(0, 0);
    const int32_t format = image.GetFormat();
    const int bytes = format == kTexFormatRGB24 ? 3 : 4;
    // Image rows run bottom-up, so the file's row is counted back from the last one: in an image 2
    // high, file row 0 is image row 1.
    const uint8_t* p = image.GetRowPtr(image.GetHeight() - 1 - fileRow) + x * bytes;
    switch (format)
    {
        case kTexFormatRGB24: return {p[0], p[1], p[2], 255};
        case kTexFormatRGBA32: return {p[0], p[1], p[2], p[3]};
        case kTexFormatARGB32: return {p[1], p[2], p[3], p[0]};
        case kTexFormatBGRA32: return {p[2], p[1], p[0], p[3]};
        default: return {-1, -1, -1, -1};
    }
}

// The 8 x 8 placeholder as the table of rows gives it, bottom row first.
std::vector<uint8_t> ExpectedPlaceholder()
{
    // Read from the last string to the first, the R cells draw a red question mark on white.
    const char* rows[8] = {"WWWRRWWW", "WWWRRWWW", "WWWWWWWW", "WWWRRWWW", "WWWWRRWW", "WRRWWRRW", "WRRWWRRW", "WWRRRRWW"};
    std::vector<uint8_t> bytes;
    for (const char* row : rows)
        for (int x = 0; x < 8; ++x)
        {
            // Red is 255 in both colours, so only green and blue tell R (255, 0, 0) from W (255,
            // 255, 255). The whole comes to 8 * 8 * 3 = 192 bytes.
            bytes.push_back(255);
            bytes.push_back(row[x] == 'R' ? 0 : 255);
            bytes.push_back(row[x] == 'R' ? 0 : 255);
        }
    return bytes;
}

// In a 3 x 2 RGB image the 18 samples all differ, from 10 up to 10 + 80 + 70 + 34 = 194 without
// wrapping, so a swapped row, column or channel changes the result.
uint8_t Gradient(uint32_t x, uint32_t y, int c) { return uint8_t(10 + 40 * x + 70 * y + 17 * c); }
// Takes the top byte of a product that wraps at 32 bits. The values look random but depend on the
// arguments alone, so a test can work out the expected pixel again instead of storing it.
uint8_t Noise(uint32_t x, uint32_t y, int c) { return uint8_t((x * 7919u + y * 104729u + uint32_t(c) * 31u) * 2654435761u >> 24); }

std::vector<uint8_t> RGBPng() { return WriteTestPng(MakeTestPng(3, 2, false, &Gradient)); }

// A JPEG of a solid colour (or, with `split`, the colour over its top half and `other` below).
std::vector<uint8_t> SolidJpeg(int width, int height, RGBA color, int quality = 100, bool split = false, RGBA other = {})
{
    Image image(width, height, kTexFormatRGB24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Images are bottom-up: the file's top half is the image's upper rows.
            const RGBA& c = split && y < height / 2 ? other : color;
            uint8_t* p = image.GetRowPtr(y) + x * 3;
            p[0] = uint8_t(c[0]);
            p[1] = uint8_t(c[1]);
            p[2] = uint8_t(c[2]);
        }
    dynamic_array<uint8_t> bytes;
    // EXPECT, not ASSERT: the ASSERT macros return without a value and do not compile in a
    // function that returns one.
    EXPECT_TRUE(EncodeImageToJPG(image, bytes, quality));
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ExpectNear(const RGBA& actual, const RGBA& expected, int tolerance, const std::string& what)
{
    // A tolerance of 0 asks for equality, which the lossless PNG cases use; the JPEG cases need a
    // few steps of slack.
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(actual[c], expected[c], tolerance) << what << " channel " << c;
}

class ImageDecoding : public TextureFixture
{
protected:
    // Neither this size nor this format is that of an image the table test below loads, so there
    // the load has to change both.
    Texture2D* Fresh() { return MakeTexture(2, 2, kTexFormatRGBA32, false); }
};

// Each case pairs a file with the format, size and pixels its texture must end up with. PNG
// becomes ARGB32 whatever its colour type, even without alpha, and JPEG becomes RGB24. A load that
// succeeds must also log nothing, including the one with the damaged checksum.
TEST_F(ImageDecoding, EveryKindOfFileBecomesTheTexturesPixelsTopRowLast)
{
    // 8-bit palette of four entries, the first three with tRNS alphas.
    TestPngFile palette;
    palette.width = 4;
    palette.height = 1;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.bitDepth = 2;
    palette.palette = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
    // One alpha fewer than there are palette entries: the fourth entry has none and must come out
    // opaque, hence the second 255 in the expected alphas.
    palette.transparency = {0, 128, 255};
    // Two bits a pixel, highest bits first: 00, 01, 10, 11 pick entries 0, 1, 2 and 3, so column x
    // has red 10 + 30 * x.
    palette.rows = {{0b00011011}};

    TestPngFile sixteen;
    sixteen.width = 2;
    sixteen.height = 1;
    sixteen.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
    sixteen.bitDepth = 16;
    // Samples are big-endian and only the high byte is expected to survive. The low bytes show
    // that nothing is rounded: 0x12AB must give 0x12, where scaling to the nearest value would
    // give 0x13, and 0x00FF must give 0, not 1.
    sixteen.rows = {{0x12, 0xAB, 0x34, 0xCD, 0x56, 0xEF, 0x78, 0x01, 0xFF, 0xFF, 0x00, 0xFF, 0x80, 0x7F, 0x01, 0x00}};

    TestPngFile oneBit;
    oneBit.width = 8;
    oneBit.height = 2;
    oneBit.colorType = PNG_COLOR_TYPE_GRAY;
    oneBit.bitDepth = 1;
    // One byte is a row of eight pixels, leftmost in the highest bit. The second row is the
    // inverse of the first, so swapped rows would fail at each pixel.
    oneBit.rows = {{0b10110010}, {0b01001101}};

    TestPngFile greyAlpha;
    greyAlpha.width = 2;
    greyAlpha.height = 1;
    greyAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
    // Pairs of grey and alpha. The second pixel has alpha 0 and must still keep its grey of 200,
    // so colour is not multiplied by alpha.
    greyAlpha.rows = {{50, 100, 200, 0}};

    // Adam7 interlacing works in tiles of 8 x 8; at 9 x 9 the last column and row fall into
    // partial tiles, and the passes differ in width and height.
    TestPngFile interlaced = MakeTestPng(9, 9, true, &Noise);
    interlaced.interlaced = true;

    // Linear samples shown at screen gamma 2.0: 64 becomes 255 * sqrt(64 / 255).
    TestPngFile linearGrey;
    linearGrey.width = 1;
    linearGrey.height = 1;
    linearGrey.colorType = PNG_COLOR_TYPE_GRAY;
    linearGrey.rows = {{64}};
    // In numbers: 64 / 255 is 0.251, its root 0.501, and 255 times that about 127.7, so 128 is
    // expected with a tolerance of 1.
    linearGrey.gamma = 1.0;

    std::vector<uint8_t> damaged = RGBPng();
    const size_t crc = FindPngChunkCrc(damaged, "IDAT");
    // A PNG starts with its signature, so offset 0 can't be a checksum and serves as the answer
    // for a chunk that was not found.
    ASSERT_NE(crc, 0u);
    // XOR with a value other than zero is sure to change the byte. Only the checksum is touched,
    // not the compressed pixels, so the case expects the same gradient as the undamaged file.
    damaged[crc + 3] ^= 0x5A;

    // The JPEG case's lambda captures this by reference, so it has to outlive the table.
    const RGBA jpegColor = {200, 100, 50, 255};
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t format;
        int width, height;
        // Takes file coordinates, top row first. A negative first channel means the pixel is not
        // compared.
        std::function<RGBA(int x, int y)> expected;
        int tolerance;
    } cases[] = {
        {"RGB without alpha", RGBPng(), kTexFormatARGB32, 3, 2,
         [](int x, int y) { return RGBA{Gradient(x, y, 0), Gradient(x, y, 1), Gradient(x, y, 2), 255}; }, 0},
        {"palette with tRNS", WriteTestPng(palette), kTexFormatARGB32, 4, 1,
         [](int x, int) {
             const int alphas[4] = {0, 128, 255, 255};
             return RGBA{10 + 30 * x, 20 + 30 * x, 30 + 30 * x, alphas[x]};
         },
         0},
        {"16-bit samples", WriteTestPng(sixteen), kTexFormatARGB32, 2, 1,
         [](int x, int) { return x == 0 ? RGBA{0x12, 0x34, 0x56, 0x78} : RGBA{0xFF, 0x00, 0x80, 0x01}; }, 0},
        {"1-bit grey", WriteTestPng(oneBit), kTexFormatARGB32, 8, 2,
         [](int x, int y) {
             const uint8_t bits = y == 0 ? 0b10110010 : 0b01001101;
             const int v = (bits >> (7 - x)) & 1 ? 255 : 0;
             return RGBA{v, v, v, 255};
         },
         0},
        {"grey with alpha", WriteTestPng(greyAlpha), kTexFormatARGB32, 2, 1,
         [](int x, int) { return x == 0 ? RGBA{50, 50, 50, 100} : RGBA{200, 200, 200, 0}; }, 0},
        {"interlaced", WriteTestPng(interlaced), kTexFormatARGB32, 9, 9,
         [](int x, int y) { return RGBA{Noise(x, y, 0), Noise(x, y, 1), Noise(x, y, 2), Noise(x, y, 3)}; }, 0},
        {"gamma chunk", WriteTestPng(linearGrey), kTexFormatARGB32, 1, 1, [](int, int) { return RGBA{128, 128, 128, 255}; }, 1},
        {"damaged chunk CRC", damaged, kTexFormatARGB32, 3, 2,
         [](int x, int y) { return RGBA{Gradient(x, y, 0), Gradient(x, y, 1), Gradient(x, y, 2), 255}; }, 0},
        {"JPEG", SolidJpeg(16, 8, jpegColor), kTexFormatRGB24, 16, 8, [&](int, int) { return jpegColor; }, 3},
        {"JPEG rows", SolidJpeg(8, 16, {255, 0, 0, 255}, 100, true, {0, 0, 255, 255}), kTexFormatRGB24, 8, 16,
         [](int, int y) { return y < 6 ? RGBA{255, 0, 0, 255} : y >= 10 ? RGBA{0, 0, 255, 255} : RGBA{-1, -1, -1, -1}; }, 4},
    };
    for (const auto& c : cases)
    {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        // A new capture for each case, so one case's messages cannot fail the next.
        LogCapture log;
        Texture2D* texture = Fresh();
        EXPECT_TRUE(LoadImageIntoTexture(*texture, c.bytes.data(), c.bytes.size(), false, false)) << c.name << log.Text();
        EXPECT_EQ(log.Text(), "") << c.name;
        ASSERT_NE(texture->GetTextureData(), nullptr) << c.name;
        EXPECT_EQ(texture->GetTextureData()->GetFormat(), c.format) << c.name;
        EXPECT_EQ(texture->GetDataWidth(), c.width) << c.name;
        EXPECT_EQ(texture->GetDataHeight(), c.height) << c.name;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
            {
                const RGBA expected = c.expected(x, y);
                // The "JPEG rows" case skips rows 6 to 9 this way: red meets blue at row 8, and
                // lossy coding may mix the colours near that edge.
                if (expected[0] >= 0)
                    ExpectNear(TexturePixel(*texture, x, y), expected, c.tolerance,
                               std::string(c.name) + " at " + std::to_string(x) + "," + std::to_string(y));
            }
    }
}

TEST_F(ImageDecoding, ATextureOfTheImagesSizeAndFormatKeepsItsImageBlock)
{
    const std::vector<uint8_t> png = RGBPng();
    // Exactly what the 3 x 2 PNG decodes to, so the texture has no reason to allocate again, and
    // the data pointer must stay the same.
    Texture2D* texture = MakeTexture(3, 2, kTexFormatARGB32, false);
    const SharedTextureData* block = texture->GetTextureData();
    ASSERT_TRUE(DecodeImageIntoTexture(*texture, png.data(), png.size(), false, false));
    EXPECT_EQ(texture->GetTextureData(), block);
    // The same block alone would not show that it was written to. The last pixel of the file must
    // now hold 160, 177 and 194.
    ExpectNear(TexturePixel(*texture, 2, 1), {Gradient(2, 1, 0), Gradient(2, 1, 1), Gradient(2, 1, 2), 255}, 0, "kept block");

    // Another size re-creates it, keeping the texture's wish for mip levels.
    Texture2D* mipped = MakeTexture(4, 4, kTexFormatARGB32, true);
    ASSERT_TRUE(LoadImageIntoTexture(*mipped, png.data(), png.size(), false, false));
    EXPECT_EQ(mipped->GetDataWidth(), 3);
    // A 3 x 2 texture has two levels, 3 x 2 and 1 x 1, where the 4 x 4 one it replaces had three.
    EXPECT_EQ(mipped->GetMipCount(), 2);
    EXPECT_NE(mipped->GetCreationFlags() & kTextureCreateMipMaps, 0);
}

TEST_F(ImageDecoding, LoadingUploadsAndMarkNonReadableTakesThePixelsAway)
{
    const std::vector<uint8_t> png = RGBPng();
    Texture2D* texture = Fresh();
    device.Forget();
    ASSERT_TRUE(LoadImageIntoTexture(*texture, png.data(), png.size(), false, true));
    const TextureTestDevice::Upload* upload = device.LastUploadFor(texture->GetMainTextureID());
    ASSERT_NE(upload, nullptr);
    // The width tells this upload from one of the 2 x 2 texture that Fresh made.
    EXPECT_EQ(upload->desc.width, 3);
    EXPECT_FALSE(texture->IsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    // The last argument of the load was true: the pixels have gone to the device, and the copy on
    // the CPU side is dropped.
    EXPECT_EQ(texture->GetTextureData(), nullptr);

    // Bytes that do not decode: the placeholder is uploaded, and the load answers false.
    Texture2D* other = Fresh();
    device.Forget();
    const uint8_t junk[] = {'G', 'I', 'F'};
    LogCapture log;
    EXPECT_FALSE(LoadImageIntoTexture(*other, junk, sizeof(junk), false, false));
    upload = device.LastUploadFor(other->GetMainTextureID());
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->desc.width, 8);
    // The last argument was false here, so the texture stays readable even though the load failed.
    EXPECT_TRUE(other->IsReadable());
}

TEST_F(ImageDecoding, BytesThatDoNotDecodeLeaveThePlaceholderAndAnswerFalse)
{
    std::vector<uint8_t> truncatedPng = WriteTestPng(MakeTestPng(32, 32, true, &Noise));
    // Multiplying before dividing matters, as 6 / 10 alone is 0 in integers. The cut leaves the
    // header whole, so the size is already known when the bytes run out among the pixels.
    truncatedPng.resize(truncatedPng.size() * 6 / 10);
    // A JPEG start marker followed by bytes no JPEG has; it is not tried as PNG.
    const std::vector<uint8_t> badJpeg = {0xFF, 0xD8, 0xFF, 0x01, 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<uint8_t> wide;
    {
        TestPngFile file;
        file.width = 16385;
        file.height = 1;
        file.colorType = PNG_COLOR_TYPE_GRAY;
        // A well-formed PNG, one grey row of 16385 pixels. The decoder can read it; it is the
        // texture that refuses the width, and the expected message says so.
        file.rows = {std::vector<uint8_t>(16385, 7)};
        wide = WriteTestPng(file);
    }
    const uint8_t gif[] = {'G', 'I', 'F', '8', '9', 'a'};
    const struct
    {
        const char* name;
        // Points into the vectors above, which must stay alive and keep their size while the table
        // is in use.
        const uint8_t* data;
        // The first two cases keep the null pointer apart from the zero size: "empty" passes a
        // valid pointer with no bytes, and both must give the same message.
        size_t size;
        const char* cause;
    } cases[] = {
        {"missing", nullptr, 0, "there is no image data"},
        {"empty", gif, 0, "there is no image data"},
        {"another first byte", gif, sizeof(gif), "the image data is neither PNG nor JPEG (first byte 0x47)"},
        {"truncated PNG", truncatedPng.data(), truncatedPng.size(), "the PNG image data could not be decoded (Read Error)"},
        {"failing JPEG", badJpeg.data(), badJpeg.size(), "the JPEG header could not be read"},
        {"too wide", wide.data(), wide.size(), "the texture could not be made 16385 x 1 for the PNG image"},
    };
    const std::vector<uint8_t> placeholder = ExpectedPlaceholder();
    for (const auto& c : cases)
    {
        LogCapture log;
        // Differs from the placeholder in size, format and mip levels, so the checks below can
        // pass only if the failed load replaced all three.
        Texture2D* texture = MakeTexture(16, 16, kTexFormatRGBA32, true);
        EXPECT_FALSE(LoadImageIntoTexture(*texture, c.data, c.size, false, false)) << c.name;
        const SharedTextureData* data = texture->GetTextureData();
        ASSERT_NE(data, nullptr) << c.name;
        EXPECT_EQ(data->GetFormat(), kTexFormatRGB24) << c.name;
        EXPECT_EQ(data->GetWidth(), 8) << c.name;
        EXPECT_EQ(data->GetHeight(), 8) << c.name;
        EXPECT_EQ(texture->GetMipCount(), 1) << c.name;
        // Compares all 8 * 8 * 3 bytes in memory order, so a placeholder stored upside down would
        // fail too.
        EXPECT_EQ(std::vector<uint8_t>(data->GetData(), data->GetData() + 192), placeholder) << c.name;
        EXPECT_TRUE(log.Contains(std::string("LoadImage: ") + c.cause)) << c.name << ": " << log.Text();
        EXPECT_TRUE(log.Contains("the texture holds the placeholder image instead")) << c.name;
    }
    // The texture's own refusal is reported as well.
    LogCapture log;
    Texture2D* texture = Fresh();
    EXPECT_FALSE(DecodeImageIntoTexture(*texture, wide.data(), wide.size(), false, false));
    EXPECT_TRUE(log.Contains("Texture has out of range width / height")) << log.Text();
}

// Unlike a truncated PNG, a truncated JPEG counts as decoded: the answer is true, nothing is
// logged and the texture has the full size.
TEST_F(ImageDecoding, AJpegWhoseDataStopsEarlyStillDecodes)
{
    Image noisy(64, 64, kTexFormatRGB24);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64 * 3; ++x)
            noisy.GetRowPtr(y)[x] = Noise(uint32_t(x), uint32_t(y), 0);
    dynamic_array<uint8_t> encoded;
    ASSERT_TRUE(EncodeImageToJPG(noisy, encoded, 90));
    const std::vector<uint8_t> whole(encoded.begin(), encoded.end());
    // Noise spreads the compressed bytes about evenly over the rows, so 60 percent of the file
    // reaches well past the 16 rows compared below, which are a quarter of the image.
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + std::ptrdiff_t(whole.size() * 6 / 10));

    // The reference is the decoded whole file and not the noise itself: JPEG is lossy, but the
    // same data decoded twice must match exactly. It is loaded before the capture starts, which
    // leaves the log to the cut file.
    Texture2D* complete = Fresh();
    ASSERT_TRUE(DecodeImageIntoTexture(*complete, whole.data(), whole.size(), false, false));
    LogCapture log;
    Texture2D* texture = Fresh();
    EXPECT_TRUE(DecodeImageIntoTexture(*texture, cut.data(), cut.size(), false, false));
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(texture->GetTextureData()->GetFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 64);
    EXPECT_EQ(texture->GetDataHeight(), 64);
    // What arrived is the image's top: its first block rows are those of the whole file.
    for (int fileRow = 0; fileRow < 16; ++fileRow)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(TexturePixel(*texture, x, fileRow), TexturePixel(*complete, x, fileRow)) << x << "," << fileRow;
}

// ---- the decoders' layouts ---------------------------------------------------------------------

struct DecodedPixels
{
    // Starts as true so that the early return in DecodeWith, when the header fails, already
    // reports a failure with no bytes.
    bool failed = true;
    std::vector<uint8_t> bytes;
};

// Runs either decoder in the order both need: Open reads the header, its size sets the buffer,
// then Decode fills the rows. Callers whose format must be refused pass 4 bytes a pixel, which is
// room enough for all the formats they try.
template<class Decoder>
DecodedPixels DecodeWith(const std::vector<uint8_t>& file, int32_t format, int bytesPerPixel, uint32_t flags = 0)
{
    Decoder decoder;
    // The decoder is handed only this object's address, so it has to live until Decode has
    // returned.
    MemorySource source{file.data(), file.size()};
    decoder.Open(&MemorySourceRead, &source);
    DecodedPixels out;
    if (decoder.HasFailed())
        return out;
    const int32_t rowBytes = int32_t(decoder.GetWidth()) * bytesPerPixel;
    // Filled with 0xEE so that a byte the decoder skips shows up as 238 and not as a plausible 0.
    out.bytes.assign(size_t(rowBytes) * decoder.GetHeight(), 0xEE);
    decoder.Decode(out.bytes.data(), rowBytes, flags, format);
    out.failed = decoder.HasFailed();
    // A failure also clears the size, even when the header was read well and only the format was
    // refused. That is why the row length is worked out before Decode.
    EXPECT_EQ(decoder.GetWidth() == 0, out.failed);
    return out;
}

TEST(ImageDecoders, PngLayoutsFollowTheFormat)
{
    // The file's first row is 1, 2, 3, 4 and its second 11, 12, 13, 14, so each byte tells its
    // channel and its row.
    const std::vector<uint8_t> rgba = WriteTestPng(MakeTestPng(1, 2, true, [](uint32_t, uint32_t y, int c) { return uint8_t(1 + c + 10 * y); }));
    const std::vector<uint8_t> rgb = WriteTestPng(MakeTestPng(1, 2, false, [](uint32_t, uint32_t y, int c) { return uint8_t(1 + c + 10 * y); }));
    const struct
    {
        int32_t format;
        std::vector<uint8_t> withAlpha, withoutAlpha; // the file's first row
    } cases[] = {
        {kTexFormatBGRA32, {3, 2, 1, 4}, {3, 2, 1, 255}},
        {kTexFormatARGB32, {4, 1, 2, 3}, {255, 1, 2, 3}},
        {kTexFormatRGBA32, {1, 2, 3, 4}, {1, 2, 3, 255}},
    };
    for (const auto& c : cases)
    {
        for (uint32_t flags : {0u, uint32_t(kImageDecodeFlipVertically)})
        {
            // Rows are 4 bytes long and there are two: unflipped, the file's first row starts at
            // byte 0, flipped it is the second row in memory, at byte 4.
            const size_t first = flags ? 4 : 0;
            const DecodedPixels a = DecodeWith<PngDecoder>(rgba, c.format, 4, flags);
            ASSERT_FALSE(a.failed) << c.format;
            EXPECT_EQ(std::vector<uint8_t>(a.bytes.begin() + first, a.bytes.begin() + first + 4), c.withAlpha) << c.format << " " << flags;
            const DecodedPixels b = DecodeWith<PngDecoder>(rgb, c.format, 4, flags);
            ASSERT_FALSE(b.failed) << c.format;
            EXPECT_EQ(std::vector<uint8_t>(b.bytes.begin() + first, b.bytes.begin() + first + 4), c.withoutAlpha) << c.format << " " << flags;
        }
    }
    // The two 24-bit layouts are refused here though JpegDecoder accepts them; PNG output has 4
    // bytes a pixel.
    for (int32_t format : {kTexFormatRGB24, kTexFormatBGR24, kTexFormatAlpha8, kTexFormatRGB565, kTexFormatDXT5})
        EXPECT_TRUE(DecodeWith<PngDecoder>(rgba, format, 4).failed) << format;
}

TEST(ImageDecoders, JpegLayoutsFollowTheFormat)
{
    // Top half red, bottom half blue.
    const std::vector<uint8_t> jpeg = SolidJpeg(8, 16, {255, 0, 0, 255}, 100, true, {0, 0, 255, 255});
    const struct
    {
        int32_t format;
        int bytes;
        // The file's first pixel in the layout's byte order. A flip that went wrong would find
        // blue there.
        std::vector<int> red;
    } cases[] = {
        {kTexFormatRGB24, 3, {255, 0, 0}},       {kTexFormatRGBA32, 4, {255, 0, 0, 255}}, {kTexFormatARGB32, 4, {255, 255, 0, 0}},
        {kTexFormatBGR24, 3, {0, 0, 255}},       {kTexFormatBGRA32, 4, {0, 0, 255, 255}},
    };
    for (const auto& c : cases)
    {
        for (uint32_t flags : {0u, uint32_t(kImageDecodeFlipVertically)})
        {
            const DecodedPixels d = DecodeWith<JpegDecoder>(jpeg, c.format, c.bytes, flags);
            ASSERT_FALSE(d.failed) << c.format;
            // The file's first row: destination row 0, or the last row when flipped.
            const size_t at = flags ? size_t(15) * 8 * c.bytes : 0;
            for (int k = 0; k < c.bytes; ++k)
                EXPECT_NEAR(d.bytes[at + k], c.red[k], 3) << c.format << " flags " << flags << " byte " << k;
        }
    }
    // Packed 16-bit, alpha-only and block-compressed layouts are refused.
    for (int32_t format : {kTexFormatRGB565, kTexFormatAlpha8, kTexFormatRGBA4444, kTexFormatDXT1})
        EXPECT_TRUE(DecodeWith<JpegDecoder>(jpeg, format, 4).failed) << format;
}

TEST(ImageDecoders, AFailedHeaderLeavesNoSizeAndDecodesNothing)
{
    // Begins like a PNG, but the fourth byte is 'X' where the signature has 'G'.
    const std::vector<uint8_t> notPng = {0x89, 'P', 'N', 'X', 1, 2, 3, 4, 5, 6, 7, 8, 9};
    PngDecoder png;
    MemorySource source{notPng.data(), notPng.size()};
    png.Open(&MemorySourceRead, &source);
    EXPECT_TRUE(png.HasFailed());
    EXPECT_EQ(png.GetWidth(), 0u);
    EXPECT_EQ(png.GetHeight(), 0u);
    EXPECT_FALSE(png.GetLibraryMessage().empty());
    uint8_t untouched[4] = {9, 9, 9, 9};
    // Decode after a failed Open must return without writing, which the 9 placed in the buffer
    // shows.
    png.Decode(untouched, 4, 0, kTexFormatRGBA32);
    EXPECT_EQ(untouched[0], 9);

    // Only the start and end markers of a JPEG, with no frame header between them to give a size.
    const std::vector<uint8_t> headless = {0xFF, 0xD8, 0xFF, 0xD9};
    JpegDecoder jpeg;
    MemorySource jpegSource{headless.data(), headless.size()};
    jpeg.Open(&MemorySourceRead, &jpegSource);
    EXPECT_TRUE(jpeg.HasFailed());
    EXPECT_EQ(jpeg.GetHeight(), 0u);
}

TEST(ImageDecoders, TheMemorySourceCopiesWhatIsLeft)
{
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    MemorySource source{bytes, sizeof(bytes)};
    uint8_t out[8] = {};
    EXPECT_EQ(MemorySourceRead(&source, out, 3), 3u);
    // Asks for 8 bytes with 2 left. The count must be capped at what remains, since only 5 bytes
    // of room follow out + 3.
    EXPECT_EQ(MemorySourceRead(&source, out + 3, 8), 2u);
    // At the end the answer is 0 and the buffer is left alone, so out[4] still holds the last
    // source byte from the call before.
    EXPECT_EQ(MemorySourceRead(&source, out, 8), 0u);
    EXPECT_EQ(out[4], 5);
    EXPECT_EQ(source.remaining, 0u);
}
} // namespace
