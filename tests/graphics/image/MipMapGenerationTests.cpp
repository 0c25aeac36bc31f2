// Mip chains rebuilt from their first level: 2D halving, odd sizes, single columns, 3D slices.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureImageSize.h"
#include "graphics/image/MipMapGeneration.h"
#include "support/LogCapture.h"

namespace
{
TEST(CreateMipMap, HalvesByTruncatingAverages)
{
    std::vector<uint8_t> chain(size_t(CalculateFullMipChainSize(4, 4, kTexFormatRGBA32)), 0);
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t base = i == 1 ? 1 : 0;
        chain[i * 4 + 0] = uint8_t(10 + base);
        chain[i * 4 + 1] = uint8_t(20 + base);
        chain[i * 4 + 2] = uint8_t(30 + base);
        chain[i * 4 + 3] = uint8_t(40 + base);
    }
    CreateMipMap(chain.data(), 4, 4, 1, kTexFormatRGBA32);
    const uint8_t* level1 = chain.data() + 64;
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), std::vector<uint8_t>(level1, level1 + 4));
    const uint8_t* level2 = level1 + 16;
    EXPECT_EQ((std::vector<uint8_t>{10, 20, 30, 40}), std::vector<uint8_t>(level2, level2 + 4));
}

TEST(CreateMipMap, OddSizesAndSingleColumns)
{
    // 5 x 3 Alpha8, value = 10 * x + 100 * y: level 1 (2 x 1) samples x = 0.75 and 3.25 on row 1.
    std::vector<uint8_t> chain(15 + 2 + 1, 0xEE);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            chain[size_t(y * 5 + x)] = uint8_t(10 * x + 50 * y);
    CreateMipMap(chain.data(), 5, 3, 1, kTexFormatAlpha8);
    EXPECT_EQ(57, chain[15]); // 50 + 7.5, truncated on the 8-bit weights
    EXPECT_EQ(82, chain[16]); // 50 + 32.5
    EXPECT_NE(0xEE, chain[17]);

    // 1 x 8: the single column is only blended vertically.
    std::vector<uint8_t> column(8 + 4 + 2 + 1, 0xEE);
    for (int y = 0; y < 8; ++y)
        column[size_t(y)] = uint8_t(y * 10);
    CreateMipMap(column.data(), 1, 8, 1, kTexFormatAlpha8);
    EXPECT_EQ((std::vector<uint8_t>{5, 25, 45, 65, 15, 55, 35}), std::vector<uint8_t>(column.begin() + 8, column.end()));
}

TEST(CreateMipMap, VolumesAverageSlicePairsAndIgnoreAnOddLastSlice)
{
    // 4 x 4 x 3 Alpha8: slices of 10, 20 and 200; level 1 is 2 x 2 x 1 of 15.
    std::vector<uint8_t> chain(48 + 4 + 1, 0xEE);
    for (int i = 0; i < 48; ++i)
        chain[size_t(i)] = uint8_t(i < 16 ? 10 : i < 32 ? 20 : 200);
    CreateMipMap(chain.data(), 4, 4, 3, kTexFormatAlpha8);
    EXPECT_EQ((std::vector<uint8_t>{15, 15, 15, 15, 15}), std::vector<uint8_t>(chain.begin() + 48, chain.end()));

    // Float slices average in single precision.
    std::vector<float> floats(8 + 1, -1.0f);
    floats[0] = floats[1] = floats[2] = floats[3] = 1.0f;
    floats[4] = floats[5] = floats[6] = floats[7] = 2.0f;
    CreateMipMap(reinterpret_cast<uint8_t*>(floats.data()), 2, 2, 2, kTexFormatRFloat);
    EXPECT_FLOAT_EQ(1.5f, floats[8]);
}

TEST(CreateMipMap, ZeroSizesAreRefusedWithAWarning)
{
    LogCapture capture;
    std::vector<uint8_t> chain(64, 7);
    CreateMipMap(chain.data(), 0, 4, 1, kTexFormatRGBA32);
    EXPECT_TRUE(capture.Contains("Invalid width (0) or height (4) used for creating mipmaps."));
    EXPECT_EQ(std::vector<uint8_t>(64, 7), chain);
}
} // namespace
