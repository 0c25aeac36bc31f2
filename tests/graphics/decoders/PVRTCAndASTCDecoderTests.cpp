// PVRTC and ASTC images through the software decompression dispatcher, and the warning
// printed before a texture is decompressed.
#include <gtest/gtest.h>

#include <array>
#include <thread>
#include <vector>

#include "graphics/decoders/TextureBlocks.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/decoders/ASTCDecoder.h"
#include "graphics/decoders/PVRTCDecoder.h"
#include "graphics/decoders/TextureDecompression.h"
#include "support/LogCapture.h"

namespace
{
using namespace texture_blocks;

// Returns a std::array of int, which GoogleTest can compare and print without a helper. The width
// is that of the destination row, as the ASTC test with 20-pixel rows needs.
std::array<int, 4> PixelOf(const std::vector<uint8_t>& image, int width, int x, int y)
{
    const uint8_t* p = image.data() + (size_t(y) * width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every block of a grid alike.
std::vector<uint8_t> PvrtcGrid(int blocks, uint32_t modulation, uint16_t high, uint16_t low, bool modeFlag)
{
    // With identical blocks, blending between neighbours gives back the same two colours and the
    // storage order has no effect, so the expected pixels depend on the modulation alone.
    std::vector<uint8_t> data;
    for (int i = 0; i < blocks; ++i)
        AppendPvrtcBlock(data, modulation, high, low, modeFlag);
    return data;
}

const uint16_t kRed = PvrtcHighOpaque(31, 0, 0);
// The low colour has 4 bits of blue because bit 0 of the colour word holds the mode flag. The full
// value 15 still widens to 255.
const uint16_t kBlue = PvrtcLowOpaque(0, 0, 15);

TEST(PVRTCDecoder, ModulationWeighsTheTwoColours)
{
    const struct
    {
        const char* what;
        // Sixteen 2-bit values, one per pixel: 0x55555555 repeats 01 and 0xAAAAAAAA repeats 10.
        uint32_t modulation;
        bool modeFlag;
        // The high colour weighs 0, 3, 5 or 8 eighths, rounded down: 255 * 3 / 8 = 95 and 255 * 5
        // / 8 = 159. With the mode flag, values 1 and 2 both weigh 4 eighths, giving 127, and
        // value 2 also clears alpha but keeps the colour.
        std::array<int, 4> expected;
    } cases[] = {
        {"value 0: low colour", 0x00000000u, false, {0, 0, 255, 255}},
        {"value 3: high colour", 0xFFFFFFFFu, false, {255, 0, 0, 255}},
        {"value 1: three eighths", 0x55555555u, false, {95, 0, 159, 255}},
        {"value 2: five eighths", 0xAAAAAAAAu, false, {159, 0, 95, 255}},
        {"punch-through value 1: half", 0x55555555u, true, {127, 0, 127, 255}},
        {"punch-through value 2: transparent", 0xAAAAAAAAu, true, {127, 0, 127, 0}},
    };
    // Four pixels fill just one 4 x 4 block, but the grid is never narrower or lower than 2. That
    // makes 2 * 2 blocks of 8 bytes, the 32 expected below.
    EXPECT_EQ(2, GetPVRTCGridWidth(4, false));
    EXPECT_EQ(2, GetPVRTCGridHeight(4));
    EXPECT_EQ(32u, GetPVRTCDataSize(4, 4, false));
    // At 2 bits a pixel a block is 8 pixels wide, so 32 pixels need 4 blocks.
    EXPECT_EQ(4, GetPVRTCGridWidth(32, true));
    for (const auto& c : cases)
    {
        // 4 x 4 at 4 bits a pixel: still a 2 x 2 grid of 32 bytes.
        const std::vector<uint8_t> data = PvrtcGrid(4, c.modulation, kRed, kBlue, c.modeFlag);
        std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
        ASSERT_TRUE(DecompressTextureImage(33, 4, 4, 4, data.data(), data.size(), 4, 4, out.data())) << c.what;
        EXPECT_EQ(c.expected, PixelOf(out, 4, 0, 0)) << c.what;
        EXPECT_EQ(c.expected, PixelOf(out, 4, 3, 3)) << c.what;
    }
}

TEST(PVRTCDecoder, TranslucentColoursAndTwoBitData)
{
    // Translucent high colour: alpha 3 bits (7 -> 14 of 15), red 4 bits (15 -> 31).
    const uint16_t translucent = uint16_t(7 << 12 | 15 << 8);
    // The clear top bit of the high colour marks it as translucent. The low colour stays opaque
    // but has no weight, since each modulation value is 3.
    const std::vector<uint8_t> data = PvrtcGrid(4, 0xFFFFFFFFu, translucent, kBlue, false);
    std::vector<uint8_t> out(8 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(32, 4, 8, 8, data.data(), data.size(), 8, 8, out.data()));
    // Alpha 14 of 15 widens to 14 * 17 = 238. It stops short of 255 because the 3-bit field gets a
    // zero as its low bit.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 238}), PixelOf(out, 8, 5, 2));
    // 2 bits a pixel, one bit each: all set gives the high colour over 8 x 4 blocks.
    const std::vector<uint8_t> twoBit = PvrtcGrid(4, 0xFFFFFFFFu, kRed, kBlue, false);
    std::vector<uint8_t> wide(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(30, 4, 16, 8, twoBit.data(), twoBit.size(), 16, 8, wide.data()));
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), PixelOf(wide, 16, 15, 7));
    // Interpolated mode with every stored value 3 and the all-neighbours fill: all high.
    const std::vector<uint8_t> interpolated = PvrtcGrid(4, 0xFFFFFFFEu, kRed, kBlue, true);
    // In this mode alternate pixels are stored, and bit 0 of the modulation word selects the fill.
    // It is clear here, so pixel 0 has to take its value from bit 1 to count as 3.
    ASSERT_TRUE(DecompressTextureImage(31, 4, 16, 8, interpolated.data(), interpolated.size(), 16, 8, wide.data()));
    // Pixels (1, 0) and (6, 3) have an odd x + y, so they are not stored but averaged from their
    // neighbours. Averaging equal values of 3 keeps the full weight of the high colour.
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), PixelOf(wide, 16, 1, 0));
    EXPECT_EQ((std::array<int, 4>{255, 0, 0, 255}), PixelOf(wide, 16, 6, 3));
}

TEST(PVRTCDecoder, BlocksAreStoredInMortonOrder)
{
    // 16 x 8 at 4 bits: a 4 x 2 grid. Block (column 2, row 1) is at index 5; only it is green.
    std::vector<uint8_t> data;
    for (int i = 0; i < 8; ++i)
    {
        // Index 5 comes from interleaving: row bit 0 gives 1, column bit 0 gives 0, and the
        // remaining column bit adds 4. In raster order this block would be number 6, so the two
        // orders cannot be confused.
        const uint16_t low = i == 5 ? PvrtcLowOpaque(0, 31, 0) : kBlue;
        // Modulation 0 shows the low colour alone, so the red high colour must not appear in the
        // result.
        AppendPvrtcBlock(data, 0, kRed, low, false);
    }
    std::vector<uint8_t> out(16 * 8 * 4);
    ASSERT_TRUE(DecompressTextureImage(32, 4, 16, 8, data.data(), data.size(), 16, 8, out.data()));
    // At a block's centre its own colours weigh in alone.
    EXPECT_EQ((std::array<int, 4>{0, 255, 0, 255}), PixelOf(out, 16, 10, 6));
    // A block's centre is its pixel (2, 2): column 2 * 4 + 2 = 10 and row 4 + 2 = 6 for the green
    // block. These two pixels are centres of other blocks in the same row and the same column,
    // which must stay blue.
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), PixelOf(out, 16, 2, 6));
    EXPECT_EQ((std::array<int, 4>{0, 0, 255, 255}), PixelOf(out, 16, 10, 2));
    // Half-way between the green block and its right neighbour.
    EXPECT_EQ((std::array<int, 4>{0, 127, 127, 255}), PixelOf(out, 16, 12, 6));
}

TEST(PVRTCDecoder, GridsThatAreNotPowersOfTwoAreRefused)
{
    // 12 x 12 at 4 bits: a 3 x 3 grid that Morton order cannot index.
    const std::vector<uint8_t> data(256, 0x11);
    std::vector<uint8_t> out(12 * 12 * 4, 0xEE);
    EXPECT_FALSE(DecompressTextureImage(32, 4, 12, 12, data.data(), data.size(), 12, 12, out.data()));
    EXPECT_EQ(std::vector<uint8_t>(out.size(), 0xEE), out);
}

TEST(ASTCDecoder, VoidExtentBlocksGiveTheirColour)
{
    // The channels have 16 bits and come out as 8: 0xFFFF gives 255 and 0x8080 gives 128.
    const std::array<uint8_t, 16> block = AstcConstantBlock(0xFFFF, 0x0000, 0x8080, 0xFFFF);
    std::vector<uint8_t> out(4 * 4 * 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(48, 4, 4, 4, block.data(), block.size(), 4, 4, out.data()));
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ((std::array<int, 4>{255, 0, 128, 255}), PixelOf(out, 4, i % 4, i / 4));
}

TEST(ASTCDecoder, CopiesTheImageRowsIntoAWiderDestination)
{
    // 10 x 10 blocks on 16 x 16: 2 x 2 blocks, 16 rows of 16 pixels.
    std::vector<uint8_t> data;
    for (int i = 0; i < 4; ++i)
    {
        const std::array<uint8_t, 16> block = AstcConstantBlock(0, 0xFFFF, 0, 0xFFFF);
        data.insert(data.end(), block.begin(), block.end());
    }
    // Two blocks of 10 cover exactly 20 pixels, so a decoder that wrote whole blocks would fill
    // columns 16 to 19 and be caught below.
    const int destinationWidth = 20;
    std::vector<uint8_t> out(size_t(destinationWidth) * 17 * 4, 0xEE);
    ASSERT_TRUE(DecompressTextureImage(58, 4, 16, 16, data.data(), data.size(), destinationWidth, 17, out.data()));
    // The full destination is visited, including the four columns and the row outside the image,
    // which have to keep their fill.
    for (int y = 0; y < 17; ++y)
    {
        for (int x = 0; x < destinationWidth; ++x)
        {
            const bool inside = x < 16 && y < 16;
            const std::array<int, 4> expected = inside ? std::array<int, 4>{0, 255, 0, 255} : std::array<int, 4>{0xEE, 0xEE, 0xEE, 0xEE};
            ASSERT_EQ(expected, PixelOf(out, destinationWidth, x, y)) << x << "," << y;
        }
    }
}

TEST(ASTCDecoder, ConcurrentFirstUseMakesEachContextOnce)
{
    constexpr int kThreads = 8;
    // The two arrays run in parallel: formats[k] has square blocks of edges[k] pixels.
    const int32_t formats[6] = {54, 55, 56, 57, 58, 59};
    const int32_t edges[6] = {4, 5, 6, 8, 10, 12};
    // Each thread counts in its own element, so no lock is needed; the total is checked on the
    // main thread after the joins.
    std::vector<int> failures(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // t is captured by value because the loop changes it while threads start. The other locals
        // are captured by reference and outlive the threads, which are joined before the test
        // ends.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round)
            {
                for (int f = 0; f < 6; ++f)
                {
                    // The starting format shifts with the thread. Threads 0 and 6 start on the
                    // same one, as do 1 and 7, while the others start elsewhere, so first uses
                    // both collide and overlap.
                    const int k = (f + t) % 6;
                    // 24 x 24 pixels in blocks of the format's size, all one colour per thread.
                    const int blocksPerSide = (24 + edges[k] - 1) / edges[k];
                    // 0x1111 * (t + 1) reaches 0x8888 at most, so it fits 16 bits and comes out as
                    // 0x11 * (t + 1). A different red per thread exposes pixels mixed up between
                    // concurrent decodes.
                    const uint16_t shade = uint16_t(0x1111 * (t + 1));
                    const std::array<uint8_t, 16> block = AstcConstantBlock(shade, 0, 0xFFFF, 0xFFFF);
                    std::vector<uint8_t> data;
                    for (int b = 0; b < blocksPerSide * blocksPerSide; ++b)
                        data.insert(data.end(), block.begin(), block.end());
                    std::vector<uint8_t> out(24 * 24 * 4);
                    if (!DecompressTextureImage(formats[k], 4, 24, 24, data.data(), data.size(), 24, 24, out.data()))
                        ++failures[size_t(t)];
                    for (int i = 0; i < 24 * 24; ++i)
                    {
                        if (out[size_t(i) * 4] != (t + 1) * 0x11 || out[size_t(i) * 4 + 2] != 255)
                        {
                            ++failures[size_t(t)];
                            // One wrong pixel is enough: the rest of the image is skipped, and the
                            // thread goes on to its next format.
                            break;
                        }
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(std::vector<int>(kThreads, 0), failures);
    // 8 threads, 3 rounds and 6 formats make 144 decodes, yet one context per block size is
    // expected. A race on first use would raise the count even if the pixels were right.
    EXPECT_EQ(6, GetASTCContextCreationCount());
}

TEST(TextureDecompression, WarningLineByFamily)
{
    const struct
    {
        int32_t format;
        const char* line;
    } cases[] = {
        {10, "WARNING: DXT texture format is not supported, decompressing texture\n"},
        {33, "WARNING: PVRTC texture format is not supported, decompressing texture\n"},
        {64, "WARNING: ETC texture format is not supported, decompressing texture\n"},
        {65, "WARNING: ETC2 texture format is not supported, decompressing texture\n"},
        {36, "WARNING: ATC texture format is not supported, decompressing texture\n"},
        {42, "WARNING: EAC texture format is not supported, decompressing texture\n"},
        {59, "WARNING: ASTC texture format is not supported, decompressing texture\n"},
        {24, "WARNING: BC6H/BC7 texture format is not supported, decompressing texture\n"},
        {27, "WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"},
        {28, "WARNING: Crunch texture format is not supported, decompressing texture\n"},
        {37, "WARNING: Compressed texture format (37) is not supported, decompressing texture\n"},
    };
    for (const auto& c : cases)
    {
        // A new capture per case, made before the call, holds that call's output alone. The
        // comparison with a one-element vector fails on a missing line as well as on an extra one.
        LogCapture capture;
        WarnTextureDecompression(c.format);
        EXPECT_EQ((std::vector<std::string>{c.line}), capture.Lines()) << c.format;
    }
}

TEST(TextureDecompression, UnsupportedMeansCompressedAndNotMarkedByTheDevice)
{
    // The capabilities are shared state, so the test starts from a reset and ends with one;
    // otherwise the mark on format 34 would stay for later tests.
    ResetGraphicsCaps();
    EXPECT_TRUE(IsCompressedFormatUnsupported(34));
    // Format 4 has no mark from the device either, but it is not compressed. The out-of-range 1000
    // also has to give false.
    EXPECT_FALSE(IsCompressedFormatUnsupported(4));
    EXPECT_FALSE(IsCompressedFormatUnsupported(1000));
    GetGraphicsCaps().textureFormatSupported[34] = true;
    EXPECT_FALSE(IsCompressedFormatUnsupported(34));
    ResetGraphicsCaps();
}
} // namespace
