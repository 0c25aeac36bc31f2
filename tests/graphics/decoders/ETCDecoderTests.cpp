// ETC, ETC2 and EAC blocks decoded through the software decompression dispatcher.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <vector>

#include "graphics/decoders/TextureBlocks.h"
#include "graphics/decoders/ETCDecoder.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureImageSize.h"

namespace
{
using namespace texture_blocks;

// Channels are int rather than uint8_t, so a failed comparison prints numbers instead of
// characters, and computed expectations such as red in the planar test fit without narrowing.
struct Rgba
{
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Rgba& c)
{
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

// The width is the row length of the destination buffer in pixels, not that of the image. The
// clipping test reads the same 6 x 6 image with width 8 and then 6. Nothing checks x and y against
// the buffer.
Rgba PixelAt(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = image.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Blocks are joined in argument order, 8 bytes per word, so two words also make one 16-byte block,
// such as alpha then colour or red then green.
std::vector<uint8_t> Words(std::initializer_list<uint64_t> words)
{
    std::vector<uint8_t> out;
    for (uint64_t word : words)
        AppendBigEndian(out, word);
    return out;
}

// A solid block: individual mode, both halves base + 2 (table 0, index 0).
uint64_t Solid(int nibble) { return EtcIndividual(nibble, nibble, nibble, nibble, nibble, nibble, 0, 0, false, Uniform(0)); }

TEST(ETCDecoder, IndividualAndDifferentialModes)
{
    // Left half base 0x88 with table 0 (+2), right half 0x44 with table 7 (+47), flip off.
    const std::vector<uint8_t> individual = Words({EtcIndividual(8, 8, 8, 4, 4, 4, 0, 7, false, Uniform(0))});
    std::vector<uint8_t> out(64, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(34, 4, 4, 4, individual.data(), individual.size(), 4, 4, out.data()));
    // Nibble 8 is repeated to 0x88 = 136, plus 2 gives 138. Column 1 is the last of the left half
    // and column 2 below is the first of the right, where 68 + 47 = 115, so the pair pins the
    // split.
    EXPECT_EQ((Rgba{138, 138, 138, 255}), PixelAt(out, 4, 1, 3));
    EXPECT_EQ((Rgba{115, 115, 115, 255}), PixelAt(out, 4, 2, 0));
    // Flipped, the halves are top and bottom; index 3 subtracts the larger modifier.
    const std::vector<uint8_t> flipped = Words({EtcIndividual(8, 8, 8, 4, 4, 4, 0, 7, true, Uniform(3))});
    ASSERT_TRUE(DecompressTextureImage(45, 4, 4, 4, flipped.data(), flipped.size(), 4, 4, out.data()));
    // Row 1 is the last of the top half: 136 - 8 = 128 with table 0. Row 2 already belongs to the
    // bottom half and its table 7.
    EXPECT_EQ((Rgba{128, 128, 128, 255}), PixelAt(out, 4, 3, 1));
    EXPECT_EQ((Rgba{0, 0, 0, 255}), PixelAt(out, 4, 0, 2)); // 68 - 183 clamps to 0
    // Differential: base 16 -> 132, second half 16 + 1 -> 140, index 1 adds 8 (table 0).
    const std::vector<uint8_t> differential = Words({EtcDifferential(16, 16, 16, 1, 1, 1, 0, 0, true, Uniform(1))});
    ASSERT_TRUE(DecompressTextureImage(34, 4, 4, 4, differential.data(), differential.size(), 4, 4, out.data()));
    // EtcDifferential leaves the flip bit clear, so the halves are left and right. The 5-bit 16
    // widens to 16 << 3 | 16 >> 2 = 132, and 17 to 140. Index 1 then adds 8 to both.
    EXPECT_EQ((Rgba{140, 140, 140, 255}), PixelAt(out, 4, 0, 0));
    EXPECT_EQ((Rgba{148, 148, 148, 255}), PixelAt(out, 4, 3, 0));
}

TEST(ETCDecoder, PlanarModeInterpolatesItsThreeColours)
{
    // Red: origin 0, +4 (6-bit 1) a column, +8 (6-bit 2) a row; green and blue constant.
    const std::vector<uint8_t> planar = Words({EtcPlanar(0, 64, 32, 16, 64, 32, 32, 64, 32)});
    std::vector<uint8_t> out(64);
    ASSERT_TRUE(DecompressTextureImage(45, 4, 4, 4, planar.data(), planar.size(), 4, 4, out.data()));
    // O = 0, H = ext6(16) = 65, V = ext6(32) = 130: red(x, y) = (65x + 130y + 2) >> 2.
    for (int y = 0; y < 4; ++y)
    {
        // The whole block is compared because the rounding differs by column: in row 0 red is 0,
        // 16, 33, 49. The largest value is 587 >> 2 = 146, at (3, 3).
        for (int x = 0; x < 4; ++x)
        {
            const int red = std::min(255, (65 * x + 130 * y + 2) >> 2);
            // Green 64 has 7 bits and widens to 64 << 1 | 64 >> 6 = 129; blue 32 has 6 bits and
            // widens to 130. Origin, horizontal and vertical agree in both channels, so no
            // gradient appears.
            EXPECT_EQ((Rgba{red, 129, 130, 255}), PixelAt(out, 4, x, y)) << x << "," << y;
        }
    }
}

TEST(ETCDecoder, TAndHModesPaintFourColours)
{
    // In raster order the index equals the column, so a single row of the result shows the four
    // paint colours from left to right.
    const std::array<int, 16> indices = {0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3, 0, 1, 2, 3};
    std::vector<uint8_t> out(64);
    // T: colour 1 (0xA, 0, 0), colour 2 (0, 8, 0) plus, as is and minus distance 3.
    const std::vector<uint8_t> t = Words({EtcT(0xA, 0, 0, 0, 8, 0, 0, indices)});
    ASSERT_TRUE(DecompressTextureImage(45, 4, 4, 4, t.data(), t.size(), 4, 4, out.data()));
    EXPECT_EQ((Rgba{170, 0, 0, 255}), PixelAt(out, 4, 0, 2));
    // The distance is applied to the three channels alike: (0, 136, 0) + 3 gives (3, 139, 3). In
    // column 3 the subtraction clamps red and blue at 0 and leaves 133 in green.
    EXPECT_EQ((Rgba{3, 139, 3, 255}), PixelAt(out, 4, 1, 2));
    EXPECT_EQ((Rgba{0, 136, 0, 255}), PixelAt(out, 4, 2, 2));
    EXPECT_EQ((Rgba{0, 133, 0, 255}), PixelAt(out, 4, 3, 2));
    // H: colours (8, 0, 0) and (0, 0, 8); the first is the larger, so distance index 1 (6).
    const std::vector<uint8_t> h = Words({EtcH(8, 0, 0, 0, 0, 8, 0, indices)});
    ASSERT_TRUE(DecompressTextureImage(45, 4, 4, 4, h.data(), h.size(), 4, 4, out.data()));
    // H mode paints each colour plus and then minus the distance: 136 + 6 = 142 and 136 - 6 = 130.
    // Swapping the two colours in the block would also change the low bit of the distance index.
    EXPECT_EQ((Rgba{142, 6, 6, 255}), PixelAt(out, 4, 0, 1));
    EXPECT_EQ((Rgba{130, 0, 0, 255}), PixelAt(out, 4, 1, 1));
    EXPECT_EQ((Rgba{6, 6, 142, 255}), PixelAt(out, 4, 2, 1));
    EXPECT_EQ((Rgba{0, 0, 130, 255}), PixelAt(out, 4, 3, 1));
    // A punch-through T block without the opaque bit: index 2 is transparent.
    const std::vector<uint8_t> punch = Words({EtcT(0xA, 0, 0, 0, 8, 0, 0, indices) & ~(uint64_t(1) << 33)});
    // Clearing bit 33 leaves the steering bits alone, so red still overflows and T mode is still
    // chosen. Index 1 keeps its colour plus distance; index 2 turns into four zero channels.
    ASSERT_TRUE(DecompressTextureImage(46, 4, 4, 4, punch.data(), punch.size(), 4, 4, out.data()));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), PixelAt(out, 4, 2, 0));
    EXPECT_EQ((Rgba{3, 139, 3, 255}), PixelAt(out, 4, 1, 0));
}

TEST(ETCDecoder, ClipsBlocksAtTheDestinationEdges)
{
    // The blocks lie in raster order: top left, top right, bottom left, bottom right. Their greys
    // are nibble * 17 + 2, that is 19, 36, 53 and 70, so a pixel's value names its block.
    const std::vector<uint8_t> blocks = Words({Solid(1), Solid(2), Solid(3), Solid(4)});
    std::vector<uint8_t> large(8 * 8 * 4 + 16, 0xEE);
    // The image is 6 x 6 but the destination 8 x 8, and pixels 7 are expected to be painted:
    // blocks are cut at the destination's edge, not at the image's. The 16 extra bytes catch
    // writes past the end.
    ASSERT_TRUE(DecompressTextureImage(34, 4, 6, 6, blocks.data(), blocks.size(), 8, 8, large.data()));
    EXPECT_EQ((Rgba{19, 19, 19, 255}), PixelAt(large, 8, 0, 0));
    EXPECT_EQ((Rgba{36, 36, 36, 255}), PixelAt(large, 8, 7, 0));
    EXPECT_EQ((Rgba{53, 53, 53, 255}), PixelAt(large, 8, 0, 7));
    EXPECT_EQ((Rgba{70, 70, 70, 255}), PixelAt(large, 8, 7, 7));
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), std::vector<uint8_t>(large.end() - 16, large.end()));

    std::vector<uint8_t> exact(6 * 6 * 4 + 16, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(34, 4, 6, 6, blocks.data(), blocks.size(), 6, 6, exact.data()));
    EXPECT_EQ((Rgba{36, 36, 36, 255}), PixelAt(exact, 6, 5, 0));
    // Without clipping, pixel (6, 4) of the fourth block would land at offset 4 * 6 + 6 = 30,
    // which is (0, 5), and turn this 53 into 70.
    EXPECT_EQ((Rgba{53, 53, 53, 255}), PixelAt(exact, 6, 0, 5));
    EXPECT_EQ((Rgba{70, 70, 70, 255}), PixelAt(exact, 6, 5, 5));
    EXPECT_EQ(std::vector<uint8_t>(16, 0xEE), std::vector<uint8_t>(exact.end() - 16, exact.end()));

    // The stored size of a 6 x 6 image is 18 bytes: the missing blocks decode as zero blocks.
    std::vector<uint8_t> stored(blocks.begin(), blocks.begin() + 18);
    // 18 bytes hold two whole blocks and 2 bytes of the third, although 6 x 6 pixels touch four
    // blocks. Such a short source must be accepted because it matches the image size.
    ASSERT_TRUE(DecompressTextureImage(34, 4, 6, 6, stored.data(), stored.size(), 6, 6, exact.data()));
    EXPECT_EQ((Rgba{19, 19, 19, 255}), PixelAt(exact, 6, 0, 0));
    // A zero block is individual mode with black bases, table 0 and index 0, hence 0 + 2. The
    // buffer still held 70 here from the previous call, so 2 proves a new write.
    EXPECT_EQ((Rgba{2, 2, 2, 255}), PixelAt(exact, 6, 5, 5));
}

TEST(ETCDecoder, OutputLayouts)
{
    // White through 5-6-5 and 4-4-4-4; red 7 gives 0 in the 5-bit field.
    const std::vector<uint8_t> white = Words({EtcIndividual(15, 15, 15, 15, 15, 15, 0, 0, false, Uniform(0))});
    uint16_t rgb565[16] = {};
    ASSERT_TRUE(DecompressTextureImage(34, 7, 4, 4, white.data(), white.size(), 4, 4, reinterpret_cast<uint8_t*>(rgb565)));
    // 255 + 2 has to clamp at 255 before packing; a wrapped value would lose the upper bits of the
    // fields.
    EXPECT_EQ(0xFFFF, rgb565[15]);
    const std::vector<uint8_t> dark = Words({EtcIndividual(0, 0, 0, 0, 0, 0, 1, 1, false, Uniform(0))}); // 0 + 5
    ASSERT_TRUE(DecompressTextureImage(34, 7, 4, 4, dark.data(), dark.size(), 4, 4, reinterpret_cast<uint8_t*>(rgb565)));
    // The grey 5 loses its bits in the 5-bit fields (5 >> 3 = 0) but leaves 1 in the 6-bit green
    // field, so the pixel is 0x20.
    EXPECT_EQ((5 >> 2) << 5, rgb565[0]);

    // ETC2 RGBA: an alpha block (base 0x80, multiplier 0) before the colour block.
    std::vector<uint8_t> rgba = Words({EacBlock(0x80, 0, 0, Uniform(0)), EtcIndividual(8, 8, 8, 8, 8, 8, 0, 0, false, Uniform(0))});
    std::vector<uint8_t> one(4 + 8, 0xEE);
    // A 1 x 1 image still takes a full 16-byte block, but just one pixel may be written; the 8
    // bytes after it are the guard.
    ASSERT_TRUE(DecompressTextureImage(47, 4, 1, 1, rgba.data(), rgba.size(), 1, 1, one.data()));
    EXPECT_EQ((Rgba{138, 138, 138, 128}), PixelAt(one, 1, 0, 0));
    EXPECT_EQ(std::vector<uint8_t>(8, 0xEE), std::vector<uint8_t>(one.begin() + 4, one.end()));
    uint16_t rgba4444[16] = {};
    ASSERT_TRUE(DecompressTextureImage(47, 13, 4, 4, rgba.data(), rgba.size(), 4, 4, reinterpret_cast<uint8_t*>(rgba4444)));
    // Packing keeps the top four bits: 138 >> 4 and 128 >> 4 are both 8.
    EXPECT_EQ(0x8888, rgba4444[5]);

    // Other requested outputs write nothing but report success.
    std::vector<uint8_t> untouched(64, 0xEE);
    // A true result therefore does not prove that pixels were written: here the source is valid
    // and the output layout alone is not handled.
    EXPECT_TRUE(DecompressTextureImage(34, 5, 4, 4, white.data(), white.size(), 4, 4, untouched.data()));
    EXPECT_EQ(std::vector<uint8_t>(64, 0xEE), untouched);
}

TEST(ETCDecoder, PunchthroughAlpha)
{
    // Opaque bit clear: index 2 is transparent black, index 0 is the base colour itself.
    std::array<int, 16> indices = Uniform(2);
    // Index 0 at raster position 0 is pixel (0, 0), and index 1 at position 15 is pixel (3, 3);
    // the rest stay at 2.
    indices[0] = 0;
    indices[15] = 1;
    const std::vector<uint8_t> block = Words({EtcDifferential(16, 8, 4, 0, 0, 0, 0, 0, false, indices)});
    std::vector<uint8_t> out(64, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(46, 4, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    // The 5-bit bases 16, 8 and 4 widen to 132, 66 and 33. In an opaque block index 0 would add 2
    // to them; index 1 keeps its +8 here, as pixel (3, 3) shows.
    EXPECT_EQ((Rgba{132, 66, 33, 255}), PixelAt(out, 4, 0, 0));
    EXPECT_EQ((Rgba{0, 0, 0, 0}), PixelAt(out, 4, 1, 0));
    EXPECT_EQ((Rgba{140, 74, 41, 255}), PixelAt(out, 4, 3, 3));
    uint16_t rgba4444[16];
    ASSERT_TRUE(DecompressTextureImage(46, 13, 4, 4, block.data(), block.size(), 4, 4, reinterpret_cast<uint8_t*>(rgba4444)));
    EXPECT_EQ(0, rgba4444[1]);
    // The nibbles run red, green, blue, alpha from the top: 132, 66, 33 and 255 give 8, 4, 2 and
    // F. A transparent pixel packs to 0.
    EXPECT_EQ(0x842F, rgba4444[0]);
    // Opaque bit set: an ordinary differential block.
    const std::vector<uint8_t> opaque = Words({EtcDifferential(16, 8, 4, 0, 0, 0, 0, 0, true, Uniform(2))});
    ASSERT_TRUE(DecompressTextureImage(46, 4, 4, 4, opaque.data(), opaque.size(), 4, 4, out.data()));
    // The same index 2 now subtracts 2 from the base and keeps alpha at 255, so bit 33 alone
    // changes its meaning.
    EXPECT_EQ((Rgba{130, 64, 31, 255}), PixelAt(out, 4, 2, 2));
}

TEST(EACDecoder, RedAndRedGreenBlocks)
{
    // Multiplier 0 gives the base for every pixel whatever the indices.
    std::array<int, 16> mixed;
    // Counting modulo 8 uses each of the eight indices twice, so a modifier leaking through the
    // zero multiplier would show.
    for (int i = 0; i < 16; ++i)
        mixed[size_t(i)] = i % 8;
    const std::vector<uint8_t> red = Words({EacBlock(200, 0, 5, mixed)});
    std::vector<uint8_t> out(64, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(41, 4, 4, 4, red.data(), red.size(), 4, 4, out.data()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((Rgba{200, 0, 0, 255}), PixelAt(out, 4, i % 4, i / 4));
    // Index 7 of table 0 adds 14 times the multiplier; index 3 subtracts 15 times it (clamped).
    std::array<int, 16> indices = Uniform(7);
    indices[6] = 3;
    // The first word is red and the second green, each with its own base, multiplier and indices.
    // Red is 100 + 14 * 2 = 128; green is 250 + 14 = 264, clamped to 255.
    const std::vector<uint8_t> rg = Words({EacBlock(100, 2, 0, indices), EacBlock(250, 1, 0, Uniform(7))});
    ASSERT_TRUE(DecompressTextureImage(43, 4, 4, 4, rg.data(), rg.size(), 4, 4, out.data()));
    EXPECT_EQ((Rgba{128, 255, 0, 255}), PixelAt(out, 4, 0, 0));
    // Raster position 6 is column 2, row 1. Red falls to 100 - 15 * 2 = 70 while green keeps index
    // 7, so the two index sets are read separately.
    EXPECT_EQ((Rgba{70, 255, 0, 255}), PixelAt(out, 4, 2, 1));
}

TEST(TextureDecompression, RefusesFormatsWithoutADecoderAndBadBuffers)
{
    // The source is far larger than a 4 x 4 image needs and the destination fits, which leaves the
    // format as the reason for refusal.
    std::vector<uint8_t> source(4096, 0x5A);
    std::vector<uint8_t> out(64 * 64 * 4, 0xEE);
    for (int32_t format : {10, 11, 12, 24, 25, 26, 27, 28, 35, 36, 42, 44, 4, 0, -1, 1000})
        EXPECT_FALSE(DecompressTextureImage(format, 4, 4, 4, source.data(), source.size(), 4, 4, out.data())) << format;
    // One byte short of the image size, and a destination smaller than the image.
    const struct
    {
        int32_t format, width, height;
    } images[] = {{34, 8, 8}, {41, 4, 4}, {43, 4, 4}, {47, 8, 4}, {32, 8, 8}, {30, 16, 8}, {48, 8, 8}, {58, 20, 20}};
    for (const auto& image : images)
    {
        std::vector<uint8_t> data(4096, 0);
        // The limit comes from the size calculation rather than a table here, so the decoder and
        // CalculateImageSize have to agree to the byte.
        const size_t exact = size_t(CalculateImageSize(image.width, image.height, image.format));
        // The destination is a generous 64 x 64, so the missing source byte is what must be
        // refused. The next two calls reverse this: full source, destination one column or one row
        // short.
        EXPECT_FALSE(DecompressTextureImage(image.format, 4, image.width, image.height, data.data(), exact - 1, 64, 64, out.data()))
            << image.format;
        EXPECT_FALSE(DecompressTextureImage(image.format, 4, image.width, image.height, data.data(), exact, image.width - 1,
                                            image.height, out.data()))
            << image.format;
        EXPECT_FALSE(DecompressTextureImage(image.format, 4, image.width, image.height, data.data(), exact, image.width,
                                            image.height - 1, out.data()))
            << image.format;
        // Refusal has to come before the first write; a decoder that failed half-way would leave
        // pixels behind.
        EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xEE), out) << image.format;
        // With exact sizes the same data is accepted, which shows that the limits are tight. The
        // pixels themselves are not compared.
        EXPECT_TRUE(DecompressTextureImage(image.format, 4, image.width, image.height, data.data(), exact, image.width,
                                           image.height, out.data()))
            << image.format;
        // The successful call wrote to the shared buffer, so it is refilled for the next format's
        // untouched check.
        std::fill(out.begin(), out.end(), 0xEE);
    }
}
} // namespace
