// Pixel layouts and row conversion kernels of the integer and float families.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "core/math/FloatToHalf.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageReference.h"
#include "graphics/image/PixelDataHelpers.h"
#include "graphics/image/PixelLayout.h"
#include "graphics/image/RowConversion.h"

namespace
{
// The two families have separate kernel lookups. Code 5, ARGB32, is the meeting point for pairs
// without a direct kernel.
constexpr int32_t kIntegerFormats[12] = {1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4};
constexpr int32_t kFloatFormats[8] = {18, 19, 23, 20, 6, 15, 16, 17};

// Converts one row of count pixels, which the input must hold in full. The output gets 8 spare
// bytes that are cut off again, so the comparison covers just the pixels.
std::vector<uint8_t> Convert(int32_t source, int32_t destination, const std::vector<uint8_t>& row, int32_t count)
{
    RowConversion conversion = GetRowConversion(source, destination);
    EXPECT_TRUE(conversion.IsValid()) << source << " -> " << destination;
    std::vector<uint8_t> out(size_t(count) * GetBytesPerPixel(destination) + 8, 0xEE);
    conversion.ConvertRow(out.data(), row.data(), count);
    out.resize(size_t(count) * GetBytesPerPixel(destination));
    return out;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<uint8_t> out;
    for (int v : values)
        out.push_back(uint8_t(v));
    return out;
}

// Copies the floats in the machine's own byte order, the form in which the rows hold them.
std::vector<uint8_t> FloatBytes(std::initializer_list<float> values)
{
    std::vector<uint8_t> out(values.size() * 4);
    std::memcpy(out.data(), values.begin(), out.size());
    return out;
}

TEST(RowConversion, EveryIntegerPairEqualsTheTwoStepResult)
{
    // The fixed seed gives the same rows on every run. A count of 67 is 4 * 16 + 3, so a kernel
    // that works in groups of 4, 8 or 16 pixels also has a remainder to finish.
    std::mt19937 random(70);
    constexpr int32_t kCount = 67;
    for (int32_t source : kIntegerFormats)
    {
        std::vector<uint8_t> row(size_t(kCount) * GetBytesPerPixel(source));
        for (uint8_t& byte : row)
            byte = uint8_t(random());
        for (int32_t destination : kIntegerFormats)
        {
            if (source == destination)
            {
                // Equal formats have no kernel at all, so a null result here means that nothing
                // needs converting.
                EXPECT_EQ(nullptr, GetIntegerRowKernel(source, destination));
                continue;
            }
            const int destinationBytes = GetBytesPerPixel(destination);
            std::vector<uint8_t> argb(size_t(kCount) * 4);
            std::vector<uint8_t> twoStep(size_t(kCount) * destinationBytes);
            // A null pointer stands for a step that is not needed because that side already is
            // ARGB32. Both cannot be null, since equal pairs were skipped above.
            RowKernel toArgb = source == 5 ? nullptr : GetIntegerRowKernel(source, 5);
            RowKernel fromArgb = destination == 5 ? nullptr : GetIntegerRowKernel(5, destination);
            const uint8_t* argbRow = row.data();
            if (toArgb)
            {
                toArgb(RowConvertArgs{argb.data(), row.data(), kCount});
                argbRow = argb.data();
            }
            if (fromArgb)
                fromArgb(RowConvertArgs{twoStep.data(), argbRow, kCount});
            else
                std::memcpy(twoStep.data(), argbRow, twoStep.size());
            // A direct kernel may take any route, but its bytes must match the result through
            // ARGB32 exactly, rounding included.
            EXPECT_EQ(twoStep, Convert(source, destination, row, kCount)) << source << " -> " << destination;
        }
    }
}

TEST(RowConversion, IntegerFamilyRules)
{
    // Narrow channels widen by repeating their high bits: the RGB565 word 0x0821 has 1 in each
    // channel and gives 8, 4, 8. In 4444, nibble 8 becomes 0x88. Code 1002 keeps one bit of alpha,
    // so 127 gives 0 and 128 gives 0x8000. An alpha-only source leaves the colours at 0, and a
    // source without alpha gives 255.
    const struct
    {
        int32_t source, destination;
        std::vector<uint8_t> in, expected;
    } cases[] = {
        {3, 1001, Bytes({255, 255, 255}), Bytes({254})},
        {3, 5, Bytes({255, 255, 255}), Bytes({255, 255, 255, 255})},
        {1, 4, Bytes({0x80}), Bytes({0, 0, 0, 0x80})},
        {7, 5, Bytes({0xFF, 0xFF}), Bytes({255, 255, 255, 255})},
        {7, 5, Bytes({0x21, 0x08}), Bytes({255, 8, 4, 8})},
        {2, 5, Bytes({0x00, 0x8F}), Bytes({0x88, 0xFF, 0x00, 0x00})},
        {5, 1002, Bytes({127, 0, 0, 0}), Bytes({0x00, 0x00})},
        {5, 1002, Bytes({128, 0, 0, 0}), Bytes({0x00, 0x80})},
        {1001, 8, Bytes({77}), Bytes({77, 77, 77})},
        {1001, 5, Bytes({77}), Bytes({255, 77, 77, 77})},
        {4, 14, Bytes({1, 2, 3, 4}), Bytes({3, 2, 1, 4})},
        {4, 1000, Bytes({1, 2, 3, 4}), Bytes({4, 3, 2, 1})},
        {4, 5, Bytes({1, 2, 3, 4}), Bytes({4, 1, 2, 3})},
        {5, 4, Bytes({4, 1, 2, 3}), Bytes({1, 2, 3, 4})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, Convert(c.source, c.destination, c.in, 1)) << c.source << " -> " << c.destination;
    // RGBA32 to code 14 has no kernel of its own and runs through ARGB32, yet it counts as valid;
    // RGBA32 to ARGB32 is direct.
    EXPECT_TRUE(GetRowConversion(4, 14).IsTwoStep());
    EXPECT_FALSE(GetRowConversion(4, 5).IsTwoStep());
    EXPECT_TRUE(GetRowConversion(4, 14).IsValid());
    EXPECT_EQ(nullptr, GetIntegerRowKernel(4, 14));
    // The three entries for 255 add up to 254, not 255, which is why white becomes 254 in the
    // first case above.
    EXPECT_EQ(254, GetLuminanceTable()[255].red + GetLuminanceTable()[255].green + GetLuminanceTable()[255].blue);
}

TEST(RowConversion, FloatFamilyAndAcrossFamilies)
{
    for (int32_t source : kFloatFormats)
    {
        for (int32_t destination : kFloatFormats)
            EXPECT_EQ(source != destination, GetFloatRowKernel(source, destination) != nullptr) << source << " -> " << destination;
    }
    // Code 18 has one channel. 0.5 * 255 = 127.5 rounds to 128, and the missing green, blue and
    // alpha count as 1. Alpha comes first in the output, so the value sits in the second byte. The
    // next two checks clamp -0.2 to 0 and 7 to 255.
    EXPECT_EQ(Bytes({255, 128, 255, 255}), Convert(18, 5, FloatBytes({0.5f}), 1));
    EXPECT_EQ(Bytes({255, 0, 255, 255}), Convert(18, 5, FloatBytes({-0.2f}), 1));
    EXPECT_EQ(Bytes({255, 255, 255, 255}), Convert(18, 5, FloatBytes({7.0f}), 1));
    EXPECT_EQ(FloatBytes({0.25f, 1.0f, 1.0f, 1.0f}), Convert(18, 20, FloatBytes({0.25f}), 1));
    // Code 6 holds alpha first.
    EXPECT_EQ(FloatBytes({0.75f, 0.25f, 0.5f, 1.0f}), Convert(20, 6, FloatBytes({0.25f, 0.5f, 1.0f, 0.75f}), 1));
    // Half to half copies the bits, NaN payloads included.
    const uint16_t halves[4] = {0x7E01, 0x3C00, 0x0000, 0x3800};
    std::vector<uint8_t> halfRow(8);
    std::memcpy(halfRow.data(), halves, 8);
    EXPECT_EQ(Bytes({0x01, 0x7E}), Convert(17, 15, halfRow, 1));
    // Float to half through FloatToHalf; a missing channel is 1.0.
    std::vector<uint8_t> expectedHalves(4);
    // 0x3C00 is 1.0 as a half and fills the second channel, which the source lacks.
    const uint16_t pair[2] = {FloatToHalf(0.25f), 0x3C00};
    std::memcpy(expectedHalves.data(), pair, 4);
    EXPECT_EQ(expectedHalves, Convert(18, 16, FloatBytes({0.25f}), 1));
    // Integer-family sources reach float formats through ARGB32.
    EXPECT_EQ(FloatBytes({1.0f, 0.0f, 1.0f, 1.0f}), Convert(7, 20, Bytes({0x1F, 0xF8}), 1));
    EXPECT_TRUE(GetRowConversion(7, 20).IsTwoStep());
    // An alpha of 0 is dropped without being multiplied into the colours, so white stays white.
    EXPECT_EQ(Bytes({0xFF, 0xFF, 0xFF}), Convert(20, 8, FloatBytes({1.0f, 1.0f, 1.0f, 0.0f}), 1));
    // Formats of neither family cannot be converted.
    EXPECT_FALSE(GetRowConversion(63, 4).IsValid());
    EXPECT_FALSE(GetRowConversion(4, 10).IsValid());
}

TEST(RowConversion, ConvertImageRowsStepsEachImageByItsPitch)
{
    const uint8_t source[2][8] = {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}};
    uint8_t destination[3][12] = {};
    RowConversion conversion = GetRowConversion(4, 3);
    // Just the 2 x 2 pixels of the source are written. Each row receives 2 * 3 = 6 bytes, then the
    // destination moves on by its own 12 bytes and the source by its 8. The remaining column and
    // the third row keep their zeros.
    ConvertImageRows(ImageReference(3, 3, 12, 3, destination), ImageReference(2, 2, 8, 4, const_cast<uint8_t*>(&source[0][0])), conversion);
    EXPECT_EQ(Bytes({1, 2, 3, 5, 6, 7, 0, 0, 0, 0, 0, 0}), std::vector<uint8_t>(destination[0], destination[0] + 12));
    EXPECT_EQ(Bytes({9, 10, 11, 13, 14, 15, 0, 0, 0, 0, 0, 0}), std::vector<uint8_t>(destination[1], destination[1] + 12));
    EXPECT_EQ(std::vector<uint8_t>(12, 0), std::vector<uint8_t>(destination[2], destination[2] + 12));
}

TEST(PixelDataHelpers, NormalMapReconstruction)
{
    uint8_t pixels[8] = {0, 128, 0, 128, 0, 255, 0, 255};
    ReconstructNormalMapZ(pixels, 2);
    // Both inputs of the first pixel are 128, or 1 / 255 as signed values, so z is just below 1
    // and truncates to 254. In the second both are 1, their squares add up to more than 1, and z
    // is held at 0. Blue stores z directly, so 0 stays 0 instead of becoming mid-grey.
    EXPECT_EQ(Bytes({128, 128, 254, 255, 255, 255, 0, 255}), std::vector<uint8_t>(pixels, pixels + 8));
}

TEST(PixelDataHelpers, PadImageEdgesRepeatsTheLastUsedColumnAndRow)
{
    uint8_t pixels[9] = {1, 2, 0, 3, 4, 0, 0, 0, 0};
    // The used 2 x 2 corner holds 1, 2, 3, 4. The corner pixel outside it takes 4, the last used
    // pixel. If the used size equals the image, as in the second call, nothing changes.
    PadImageEdges(ImageReference(3, 3, 3, 1, pixels), 2, 2);
    EXPECT_EQ(Bytes({1, 2, 2, 3, 4, 4, 3, 4, 4}), std::vector<uint8_t>(pixels, pixels + 9));
    uint8_t same[4] = {1, 2, 3, 4};
    PadImageEdges(ImageReference(2, 2, 2, 1, same), 2, 2);
    EXPECT_EQ(Bytes({1, 2, 3, 4}), std::vector<uint8_t>(same, same + 4));
}

TEST(PixelDataHelpers, CopyCompressedImagePadded)
{
    // DXT1 8 x 4 (two blocks) into 12 x 8 (three blocks a row, two rows).
    std::vector<uint8_t> source(16);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(48, 0xAA);
    // The source is one row of 2 blocks, 16 bytes, and the destination row is 3 blocks, 24 bytes.
    // With false the uncovered blocks keep their 0xAA; with true they are zeroed.
    CopyCompressedImagePadded(10, source.data(), 8, 4, destination.data(), 12, 8, false);
    EXPECT_EQ(source, std::vector<uint8_t>(destination.begin(), destination.begin() + 16));
    EXPECT_EQ(std::vector<uint8_t>(32, 0xAA), std::vector<uint8_t>(destination.begin() + 16, destination.end()));
    CopyCompressedImagePadded(10, source.data(), 8, 4, destination.data(), 12, 8, true);
    EXPECT_EQ(std::vector<uint8_t>(32, 0), std::vector<uint8_t>(destination.begin() + 16, destination.end()));
    // ASTC 5 x 5 blocks: 6 x 6 occupies 2 x 2 blocks of 16 bytes.
    std::vector<uint8_t> astc(64, 7);
    std::vector<uint8_t> padded(144, 0xAA);
    // The destination is 3 x 3 blocks, 48 bytes a row. Each source row fills 32 of them and 16 are
    // zeroed, so the second row starts at byte 48. The third row has no source and is all zero.
    CopyCompressedImagePadded(55, astc.data(), 6, 6, padded.data(), 15, 15, true);
    EXPECT_EQ(std::vector<uint8_t>(32, 7), std::vector<uint8_t>(padded.begin(), padded.begin() + 32));
    EXPECT_EQ(std::vector<uint8_t>(16, 0), std::vector<uint8_t>(padded.begin() + 32, padded.begin() + 48));
    EXPECT_EQ(std::vector<uint8_t>(32, 7), std::vector<uint8_t>(padded.begin() + 48, padded.begin() + 80));
    EXPECT_EQ(std::vector<uint8_t>(64, 0), std::vector<uint8_t>(padded.begin() + 80, padded.end()));
}
} // namespace
