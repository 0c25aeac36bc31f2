// One level of stored texture data as pixels: plain, block-compressed and crunched sources.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "../crunch/CrunchWriter.h"
#include "../decoders/TextureBlocks.h"
#include "gfx/caps/GraphicsCaps.h"
#include "graphics/decoders/TextureDecompression.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/image/ImageBlit.h"
#include "graphics/image/ImageReference.h"
#include "graphics/textures/TextureImageExtraction.h"
#include "support/LogCapture.h"

namespace
{
using namespace texture_blocks;

TEST(TextureImageExtraction, PlainLevelsArePickedBySizeAndEdgesPadded)
{
    // 4 x 4 Alpha8 with levels 2 x 2 and 1 x 1 after it.
    std::vector<uint8_t> data(16 + 4 + 1);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i);
    TextureImageSource source;
    source.data = data.data();
    source.imageStride = data.size();
    source.width = source.height = 4;
    source.format = kTexFormatAlpha8;
    source.imageCount = 1;
    source.mipCount = 3;
    // The closest level by size, never past the last level the source holds.
    const struct
    {
        int32_t width, height, level;
    } picks[] = {{2, 2, 1}, {1, 1, 2}, {1, 4, 2}, {8, 8, 0}, {0, 0, 2}};
    for (const auto& pick : picks)
        EXPECT_EQ(pick.level, PickMipLevelForSize(source, pick.width, pick.height)) << pick.width << "x" << pick.height;
    source.mipCount = 2;
    EXPECT_EQ(2, GetClosestMipLevel(4, 4, 1, 1));
    EXPECT_EQ(1, PickMipLevelForSize(source, 1, 1));
    source.mipCount = 3;
    std::vector<uint8_t> out(9, 0xEE);
    ASSERT_TRUE(ExtractTextureImage(source, ImageReference(3, 3, 3, kTexFormatAlpha8, out.data()), kBlitCopy, true, 0));
    // Level 1 (16, 17 / 18, 19) with its last column and row repeated.
    EXPECT_EQ((std::vector<uint8_t>{16, 17, 17, 18, 19, 19, 18, 19, 19}), out);
}

TEST(TextureImageExtraction, CompressedLevelsDecodeWholeBlocksAndClip)
{
    // A 4 x 4 ETC texture with levels 2 x 2 and 1 x 1: one block each.
    std::vector<uint8_t> data;
    AppendBigEndian(data, EtcIndividual(2, 2, 2, 2, 2, 2, 0, 0, false, Uniform(0)));
    AppendBigEndian(data, EtcIndividual(6, 6, 6, 6, 6, 6, 0, 0, false, Uniform(0)));
    AppendBigEndian(data, EtcIndividual(12, 12, 12, 12, 12, 12, 0, 0, false, Uniform(0)));
    TextureImageSource source;
    source.data = data.data();
    source.imageStride = data.size();
    source.width = source.height = 4;
    source.format = kTexFormatETC_RGB4;
    source.imageCount = 1;
    source.mipCount = 3;
    uint8_t pixel[8] = {0, 0, 0, 0, 0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_TRUE(ExtractTextureImage(source, ImageReference(1, 1, 4, kTexFormatRGBA32, pixel), kBlitCopy, true, 0));
    EXPECT_EQ((std::vector<uint8_t>{206, 206, 206, 255, 0xEE, 0xEE, 0xEE, 0xEE}), std::vector<uint8_t>(pixel, pixel + 8));

    // DXT data is not decoded in software: extraction fails and leaves the destination.
    source.format = kTexFormatDXT1;
    EXPECT_FALSE(ExtractTextureImage(source, ImageReference(1, 1, 4, kTexFormatRGBA32, pixel), kBlitCopy, true, 0));
    EXPECT_EQ(206, pixel[0]);

    // Raw blocks into a larger padded texture: the level picked by the destination size goes to
    // the top-left block, everything else is zeroed.
    source.format = kTexFormatETC_RGB4;
    std::vector<uint8_t> padded(32, 0xAB);
    CopyPaddedMipBlocks(source, padded.data(), 8, 8, 0);
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, padded.begin()));
    EXPECT_TRUE(std::all_of(padded.begin() + 8, padded.end(), [](uint8_t b) { return b == 0; }));
    std::vector<uint8_t> level1(8, 0xAB);
    CopyPaddedMipBlocks(source, level1.data(), 2, 2, 0);
    EXPECT_TRUE(std::equal(data.begin() + 8, data.begin() + 16, level1.begin())) << "a 2 x 2 destination takes level 1";
}

TEST(TextureImageExtraction, BC6HDecodesIntoHalvesWhereTheDeviceTakesThem)
{
    // A 2 x 2 BC6H texture (one block) whose pixels are 512 in 10 bits: half 0x3E0F.
    const auto block = Bc6hDirectBlock({512, 512, 512}, {512, 512, 512}, {});
    TextureImageSource source;
    source.data = block.data();
    source.imageStride = block.size();
    source.width = source.height = 2;
    source.format = kTexFormatBC6H;
    source.imageCount = 1;
    source.mipCount = 1;
    std::vector<uint16_t> out(2 * 2 * 4, 0xEEEE);
    const ImageReference destination(2, 2, 16, kTexFormatRGBAHalf, out.data());
    ResetGraphicsCaps();
    EXPECT_FALSE(ExtractTextureImage(source, destination, kBlitCopy, false, 0)) << "no half textures: no decoder";
    EXPECT_EQ(std::vector<uint16_t>(out.size(), 0xEEEE), out);
    GetGraphicsCaps().textureFormatSupported[kTexFormatRGBAHalf] = true;
    ASSERT_TRUE(ExtractTextureImage(source, destination, kBlitCopy, false, 0));
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(i % 4 == 3 ? 0x3C00 : 0x3E0F, out[i]) << i;
    // An 8-bit destination takes the decoded halves clamped to 1.
    std::vector<uint8_t> bytes(2 * 2 * 4, 0);
    ASSERT_TRUE(ExtractTextureImage(source, ImageReference(2, 2, 8, kTexFormatRGBA32, bytes.data()), kBlitCopy, false, 0));
    EXPECT_EQ(std::vector<uint8_t>(bytes.size(), 255), bytes);
    ResetGraphicsCaps();
}

TEST(TextureImageExtraction, CrunchedSourcesAreDecrunchedForTheCall)
{
    crn_writer::Blob blob;
    blob.format = 10;
    blob.width = blob.height = 8;
    std::vector<uint8_t> blocks;
    for (int i = 0; i < 4; ++i)
        AppendBigEndian(blocks, EtcDifferential(i * 8, i * 8, i * 8, 0, 0, 0, 0, 0, true, Uniform(0)));
    blob.levels.push_back({blocks});
    const std::vector<uint8_t> crn = crn_writer::Write(blob);

    TextureImageSource source;
    source.data = crn.data();
    source.imageStride = crn.size();
    source.width = source.height = 8;
    source.format = kTexFormatETC_RGB4Crunched;
    source.imageCount = 1;
    source.mipCount = 1;
    std::vector<uint8_t> crunched(8 * 8 * 4, 0), plain(8 * 8 * 4, 1);
    ASSERT_TRUE(ExtractTextureImage(source, ImageReference(8, 8, 32, kTexFormatRGBA32, crunched.data()), kBlitCopy, false, 0));
    ASSERT_TRUE(DecompressTextureImage(kTexFormatETC_RGB4, kTexFormatRGBA32, 8, 8, blocks.data(), blocks.size(), 8, 8, plain.data()));
    EXPECT_EQ(plain, crunched);

    LogCapture capture;
    source.width = 16; // disagrees with the blob
    EXPECT_FALSE(ExtractTextureImage(source, ImageReference(8, 8, 32, kTexFormatRGBA32, crunched.data()), kBlitCopy, false, 0));
    EXPECT_TRUE(capture.Contains("Decrunching failed."));
}
} // namespace
