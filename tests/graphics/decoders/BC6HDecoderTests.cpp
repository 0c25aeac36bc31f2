// BC6H blocks decoded into half floats, alone and through the decompression dispatcher.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "graphics/decoders/BC6HDecoder.h"
#include "graphics/decoders/TextureBlocks.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureFormat.h"

namespace
{
using namespace texture_blocks;
using Halves = std::array<uint16_t, 3>;

Halves RgbOf(const uint16_t* pixels, int pixel) { return {pixels[pixel * 4], pixels[pixel * 4 + 1], pixels[pixel * 4 + 2]}; }

TEST(BC6HDecoder, DirectEndpointsWidenAndInterpolate)
{
    // Endpoints 0 and 1023 widen to 0 and 0xFFFF, 512 to 32800; the unsigned result is the
    // 16-bit value times 31/64, so 0xFFFF gives the largest finite half (0x7BFF).
    std::array<int, 16> indices;
    indices.fill(8);
    indices[0] = 0;
    indices[15] = 15;
    const auto block = Bc6hDirectBlock({0, 512, 1023}, {1023, 512, 0}, indices);
    uint16_t pixels[64];
    DecodeBC6HBlock(block.data(), pixels);
    EXPECT_EQ((Halves{0, 0x3E0F, 0x7BFF}), RgbOf(pixels, 0));
    // Index 8 weighs the second endpoint 34/64: red (0xFFFF * 34 + 32) >> 6 = 34815, then
    // 34815 * 31 >> 6 = 0x41DF; blue (0xFFFF * 30 + 32) >> 6 = 30720, then 0x3A20.
    EXPECT_EQ((Halves{0x41DF, 0x3E0F, 0x3A20}), RgbOf(pixels, 5));
    EXPECT_EQ((Halves{0x7BFF, 0x3E0F, 0}), RgbOf(pixels, 15));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0x3C00, pixels[i * 4 + 3]) << "alpha is 1 at pixel " << i;
}

TEST(BC6HDecoder, EveryModeFamilyDecodesItsKnownAnswer)
{
    // Blocks of two-region modes (codes 0, 1, 6, 22, 30), one-region modes (7, 15) and a
    // reserved code (19, black), with the RGB halves of pixels 0, 9 and 15.
    const struct
    {
        std::array<uint8_t, 16> block;
        std::array<uint16_t, 9> rgb;
    } rows[] = {
        {{0x98, 0xBF, 0x50, 0x5B, 0x51, 0xB7, 0x0D, 0x4C, 0xA1, 0x47, 0x52, 0x18, 0x6D, 0x5C, 0xB0, 0xFD},
         {0x3D93, 0x518E, 0x1502, 0x3E16, 0x5238, 0x1499, 0x3EC9, 0x5321, 0x140A}},
        {{0xA1, 0x2D, 0xEC, 0x7D, 0x84, 0x22, 0x8C, 0x81, 0x4A, 0x25, 0xF5, 0xE7, 0xD4, 0x51, 0x5B, 0x98},
         {0x6C42, 0x5182, 0x3CF4, 0x69AF, 0x5B10, 0x443C, 0x5A00, 0x61D8, 0x2F0B}},
        {{0xE6, 0x91, 0x43, 0x46, 0xAB, 0x72, 0xF2, 0xC0, 0x7D, 0x4F, 0x60, 0x17, 0x9B, 0x46, 0x59, 0x6B},
         {0x46B0, 0x0834, 0x1966, 0x4691, 0x0884, 0x1986, 0x4691, 0x07F5, 0x1956}},
        {{0x96, 0xB9, 0x1B, 0x2C, 0xF5, 0x8E, 0x07, 0xB7, 0x4F, 0xC0, 0xA8, 0xF0, 0x1B, 0xF8, 0xDF, 0x85},
         {0x62C8, 0x1A56, 0x4ACE, 0x630E, 0x1AE2, 0x448A, 0x657D, 0x1D51, 0x4C32}},
        {{0xBE, 0x47, 0xB2, 0xE3, 0xBB, 0x01, 0xF0, 0x83, 0x88, 0xD7, 0xD1, 0x44, 0x48, 0x72, 0xA0, 0x4E},
         {0x7728, 0x46B8, 0x5FE8, 0x5C08, 0x5A18, 0x5638, 0x146F, 0x5D6C, 0x2E42}},
        {{0x07, 0x99, 0x75, 0x5A, 0xA6, 0xBB, 0x11, 0x2B, 0x12, 0xFD, 0x30, 0x8A, 0x2F, 0x6E, 0xA0, 0xAC},
         {0x499C, 0x0ECA, 0x3194, 0x48F2, 0x0F75, 0x31FC, 0x4471, 0x13FE, 0x34C0}},
        {{0x2F, 0x08, 0xC4, 0xA1, 0x81, 0xDF, 0x69, 0x7C, 0x4B, 0xA2, 0x48, 0x13, 0xE0, 0x54, 0x32, 0x52},
         {0x7A2F, 0x1705, 0x7693, 0x7A2F, 0x1704, 0x7691, 0x7A2F, 0x1705, 0x7693}},
        {{0xB3, 0xED, 0x48, 0x26, 0xA7, 0x22, 0x77, 0x76, 0x1F, 0xF4, 0x76, 0x64, 0x84, 0x9C, 0x8D, 0xB9},
         {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(int(row.block[0] & 31));
        uint16_t pixels[64];
        DecodeBC6HBlock(row.block.data(), pixels);
        EXPECT_EQ((Halves{row.rgb[0], row.rgb[1], row.rgb[2]}), RgbOf(pixels, 0));
        EXPECT_EQ((Halves{row.rgb[3], row.rgb[4], row.rgb[5]}), RgbOf(pixels, 9));
        EXPECT_EQ((Halves{row.rgb[6], row.rgb[7], row.rgb[8]}), RgbOf(pixels, 15));
    }
}

TEST(BC6HDecoder, TheDispatcherWritesHalvesOnlyForAnRGBAHalfDestination)
{
    // A 6 x 5 image (2 x 2 blocks) into a destination 8 pixels wide: each block's colour lands
    // in its own corner, and the destination's spare column is untouched.
    std::vector<uint8_t> data;
    const int colours[4] = {0, 1023, 512, 1023};
    for (int c : colours)
    {
        const auto block = Bc6hDirectBlock({c, c, c}, {c, c, c}, {});
        data.insert(data.end(), block.begin(), block.end());
    }
    std::vector<uint16_t> out(8 * 5 * 4, 0xEEEE);
    uint8_t* bytes = reinterpret_cast<uint8_t*>(out.data());
    EXPECT_FALSE(DecompressTextureImage(kTexFormatBC6H, kTexFormatRGBA32, 6, 5, data.data(), data.size(), 8, 5, bytes));
    EXPECT_FALSE(DecompressTextureImage(kTexFormatBC6H, kTexFormatRGBAHalf, 6, 5, data.data(), data.size() - 1, 8, 5, bytes));
    EXPECT_EQ(std::vector<uint16_t>(out.size(), 0xEEEE), out);
    ASSERT_TRUE(DecompressTextureImage(kTexFormatBC6H, kTexFormatRGBAHalf, 6, 5, data.data(), data.size(), 8, 5, bytes));
    auto at = [&](int x, int y) { return RgbOf(out.data() + (y * 8 + x) * 4, 0); };
    EXPECT_EQ((Halves{0, 0, 0}), at(3, 3));
    EXPECT_EQ((Halves{0x7BFF, 0x7BFF, 0x7BFF}), at(4, 0));
    EXPECT_EQ((Halves{0x3E0F, 0x3E0F, 0x3E0F}), at(0, 4));
    EXPECT_EQ((Halves{0x7BFF, 0x7BFF, 0x7BFF}), at(5, 4));
    EXPECT_EQ((Halves{0xEEEE, 0xEEEE, 0xEEEE}), at(6, 0));
}
} // namespace
