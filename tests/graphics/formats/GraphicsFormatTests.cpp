// The format description table, the conversions from the legacy numberings, composed names,
// the queries on rows and texture format codes, and the two image size rules.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/formats/GraphicsFormat.h"
#include "graphics/formats/TextureFormatQueries.h"
#include "graphics/formats/TextureImageSize.h"
#include "support/LogCapture.h"

namespace
{
// Returning std::string copies the characters within the statement, so the text outlives whatever
// object GetGraphicsFormatName hands back, and EXPECT_EQ compares contents instead of pointers.
std::string NameOf(uint32_t format) { return GetGraphicsFormatName(format).c_str(); }

TEST(GraphicsFormatTable, HasOneRowPerGraphicsFormatAndComposesTheirNames)
{
    // The count is pinned as a literal because the tests below address rows by number: 145 is the
    // last row, and 146 serves as the first code outside the table.
    EXPECT_EQ(146u, uint32_t(kGraphicsFormatCount));
    // A sample of rows, not the whole table. A row inserted in the middle would shift every later
    // number here and in the tests that follow.
    const struct
    {
        uint32_t format;
        const char* name;
    } cases[] = {
        {0, "None"},
        {5, "R8 UNorm"},
        {8, "RGBA8 UNorm"},
        {3, "RGB8 sRGB"},
        {12, "RGBA8 SNorm"},
        {30, "RG16 UInt"},
        {44, "RGBA32 SInt"},
        {48, "RGBA16 SFloat"},
        {53, "R5G6B5 UNorm"},
        {57, "RGB10A2 UInt"},
        {59, "RGB9E5 UFloat"},
        {61, "Alpha8 UNorm"},
        {62, "Alpha16 UNorm"},
        {66, "BGRA8 UNorm"},
        {86, "ARGB32 SFloat"},
        {89, "D24 UInt S8 UInt"},
        {92, "S8 UInt"},
        {94, "RGB Compressed DXT1 UNorm"},
        {100, "R Compressed BC4 SNorm"},
        {118, "RGB Compressed ETC2 sRGB"},
        {121, "RGBA Compressed ETC2 punchthrough UNorm"},
        {139, "RGBA Compressed ASTC12X12 UNorm"},
        {140, "YUV"},
        {141, "RGBA4 UNorm"},
        // Depth rows carry no suffix; the video row's stored name is not its composed one.
        {143, "RGBA4"},
        {144, "RGBA4"},
        {145, "YUV"},
    };
    // The left side is a C string and the right a std::string, so the comparison is by text; the
    // row number in the message tells which entry failed.
    for (const auto& c : cases)
        EXPECT_EQ(c.name, NameOf(c.format)) << "row " << c.format;
    EXPECT_STREQ("Video", GetGraphicsFormatDesc(145).name);
}

TEST(GraphicsFormatTable, ChannelRowsFollowTheirKindRule)
{
    // R 8-bit UNorm: one byte, red with zero, zero, one; falls back to the kind's RGBA row.
    const FormatDesc& r8 = GetGraphicsFormatDesc(5);
    // blockSize counts bytes: 1 for a single 8-bit channel here, and 16 for the four 32-bit
    // channels of row 52 below.
    EXPECT_EQ(1, r8.blockSize);
    EXPECT_EQ(kFormatSwizzleR, r8.swizzleR);
    EXPECT_EQ(kFormatSwizzle0, r8.swizzleG);
    EXPECT_EQ(kFormatSwizzle0, r8.swizzleB);
    EXPECT_EQ(kFormatSwizzle1, r8.swizzleA);
    // Row 8 is "RGBA8 UNorm" in the name test, so both the fallback and the alpha variant keep the
    // channel size and kind and only add channels.
    EXPECT_EQ(8u, r8.fallbackFormat);
    EXPECT_EQ(8u, r8.alphaFormat);
    // These two numbers belong to the legacy texture and render texture numberings; they are not
    // rows of this table.
    EXPECT_EQ(63u, r8.textureFormat);
    EXPECT_EQ(16u, r8.renderTextureFormat);
    EXPECT_EQ(16, GetGraphicsFormatDesc(52).blockSize);
    // Alpha is counted apart from colour, so a four-channel row answers 3 and 1, not 4.
    EXPECT_EQ(3u, GetColorComponentCount(52));
    EXPECT_EQ(1u, GetAlphaComponentCount(52));
    // Fallbacks: 32-bit integer rows none, float rows to row 52, RGBA half to 52.
    EXPECT_EQ(0u, GetGraphicsFormatDesc(37).fallbackFormat);
    EXPECT_EQ(0u, GetGraphicsFormatDesc(43).fallbackFormat);
    EXPECT_EQ(52u, GetGraphicsFormatDesc(49).fallbackFormat);
    EXPECT_EQ(0u, GetGraphicsFormatDesc(52).fallbackFormat);
    // Row 45 goes first to row 48, the RGBA half row, and reaches row 52 only through it.
    EXPECT_EQ(48u, GetGraphicsFormatDesc(45).fallbackFormat);
    EXPECT_EQ(28u, GetGraphicsFormatDesc(13).renderTextureFormat);
    EXPECT_EQ(kTexFormatRGBAHalf, GetTextureFormat(48));
    EXPECT_EQ(kRTFormatARGBHalf, GetRenderTextureFormat(48));
}

TEST(GraphicsFormatTable, FallbackChainsEndInNone)
{
    // The vector is both the record and the cursor: back() is the row to look up next. Each
    // fallback is pushed before it is tested, so the closing 0 is part of the result. The limit of
    // ten entries turns a cycle into a failed comparison instead of an endless loop.
    std::vector<uint32_t> chain{59};
    while (chain.back() != 0 && chain.size() < 10)
        chain.push_back(GetGraphicsFormatDesc(chain.back()).fallbackFormat);
    EXPECT_EQ((std::vector<uint32_t>{59, 47, 48, 52, 0}), chain);
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        uint32_t next = format;
        int steps = 0;
        // Row 0 takes no step. A row that falls back to itself, or a loop among several rows,
        // still has a non-zero next after eight steps and fails the check below, as would a chain
        // longer than that.
        while (next != 0 && steps < 8)
        {
            next = GetGraphicsFormatDesc(next).fallbackFormat;
            ++steps;
        }
        EXPECT_EQ(0u, next) << "row " << format;
    }
}

TEST(GraphicsFormatTable, OneBlockMinimumMarksTheMobileFamiliesOnly)
{
    for (uint32_t format = 0; format < kGraphicsFormatCount; ++format)
    {
        // Rows 107 to 127 without 115 and 116 make 19 rows. Comparing for equality on every row
        // also catches the flag being set where it does not belong.
        const bool expected = format >= 107 && format <= 127 && format != 115 && format != 116;
        EXPECT_EQ(expected, (GetGraphicsFormatDesc(format).flags & kFormatPropertyMinimumOneBlock) != 0) << "row " << format;
    }
    // The image size test relies on these minimums: a 2x2 image in row 108 counts as 16x16 pixels,
    // which at 2 bits each is 64 bytes, and one in row 110 as 8x8 at 4 bits, 32 bytes.
    EXPECT_EQ(16u, GetMinimumDimension(108));
    EXPECT_EQ(8u, GetMinimumDimension(110));
    EXPECT_EQ(1u, GetMinimumDimension(94));
}

TEST(GraphicsFormatTable, RowPredicates)
{
    EXPECT_TRUE(IsHalfFormat(48));
    EXPECT_TRUE(IsFloat32Format(52));
    // Row 59 is "RGB9E5 UFloat": a floating-point format, but not one with 32-bit channels.
    EXPECT_FALSE(IsFloat32Format(59));
    EXPECT_FALSE(IsHalfFormat(0));
    EXPECT_TRUE(IsAlphaOnlyFormat(61));
    EXPECT_TRUE(IsCompressedFormat(118));
    EXPECT_TRUE(IsSRGBFormat(118));
    EXPECT_TRUE(IsDepthFormat(143));
    EXPECT_TRUE(IsStencilFormat(89));
    EXPECT_TRUE(IsFloatFormat(90));
    // Row 52 stores plain floats, while row 8 is UNorm, whose stored integers are read as 0 to 1.
    EXPECT_TRUE(IsUnnormalizedFormat(52));
    EXPECT_TRUE(IsUnnormalizedFormat(16));
    EXPECT_FALSE(IsUnnormalizedFormat(8));
}

TEST(GraphicsFormatConversion, LegacyCodesPickLinearOrSRGBRows)
{
    // The second argument asks for the sRGB row. It is a request only: Alpha8 still gives the
    // UNorm row 61, and RG16 gives row 6 either way, whereas ETC_RGB4 moves from 117 to 118.
    EXPECT_EQ(61u, uint32_t(GetGraphicsFormat(kTexFormatAlpha8, true)));
    EXPECT_EQ(117u, uint32_t(GetGraphicsFormat(kTexFormatETC_RGB4, false)));
    EXPECT_EQ(118u, uint32_t(GetGraphicsFormat(kTexFormatETC_RGB4, true)));
    EXPECT_EQ(6u, uint32_t(GetGraphicsFormat(kTexFormatRG16, false)));
    EXPECT_EQ(6u, uint32_t(GetGraphicsFormat(kTexFormatRG16, true)));
    EXPECT_EQ(129u, uint32_t(GetGraphicsFormat(kTexFormatASTC_RGBA_4x4, false)));
    // The enumeration type of the argument picks the overload, so render texture codes go through
    // their own table even where the numbers overlap with texture codes.
    EXPECT_EQ(4u, uint32_t(GetGraphicsFormat(kRTFormatARGB32, true)));
    EXPECT_EQ(143u, uint32_t(GetGraphicsFormat(kRTFormatDepth, true)));
    EXPECT_EQ(80u, uint32_t(GetGraphicsFormat(kRTFormatBGR101010_XR, true)));
}

TEST(GraphicsFormatConversion, CodesOutsideTheTablesGiveNone)
{
    // Codes come from files.
    EXPECT_STREQ("None", GetGraphicsFormatDesc(146).name);
    // This is -1 seen as unsigned, the far end of the range; 146 above is the near end, one past
    // the last row.
    EXPECT_STREQ("None", GetGraphicsFormatDesc(0xFFFFFFFFu).name);
    EXPECT_EQ("None", NameOf(500));
    EXPECT_FALSE(IsCompressedFormat(1000));
    EXPECT_EQ(0u, ComputeGraphicsImageSize(4, 4, 146));
    // The casts build values that have no enumerator. Both ends matter: 66 is one past the last
    // valid texture code, and a negative code would pass a check that only compared against an
    // upper limit.
    EXPECT_EQ(0u, uint32_t(GetGraphicsFormat(TextureFormat(66), false)));
    EXPECT_EQ(0u, uint32_t(GetGraphicsFormat(TextureFormat(-1), true)));
    EXPECT_EQ(0u, uint32_t(GetGraphicsFormat(TextureFormat(1000), false)));
    EXPECT_EQ(0u, uint32_t(GetGraphicsFormat(RenderTextureFormat(28), false)));
    EXPECT_EQ(0u, uint32_t(GetGraphicsFormat(RenderTextureFormat(-3), true)));
    // Being above 65 is not enough for a zero: 1003 gives 0 but 1001 gives 1.
    EXPECT_EQ(0, GetBytesPerPixel(66));
    EXPECT_EQ(0, GetBytesPerPixel(-1));
    EXPECT_EQ(0, GetBytesPerPixel(1003));
    EXPECT_EQ(1, GetBytesPerPixel(1001));
    // Comparing addresses shows that an index out of range yields the very entry of index 0, not
    // an equal copy.
    EXPECT_EQ(&GetMultisampleUsage(0), &GetMultisampleUsage(9));
    // The argument is an index, not a number of samples: index 3 stands for 8 samples.
    EXPECT_EQ(8u, GetMultisampleUsage(3).sampleCount);
}

TEST(GraphicsFormatWarning, PrintsTheComposedName)
{
    // The capture has to exist before the warning is issued, or there would be nothing to compare.
    LogCapture capture;
    WarnFormatDecompressed(94);
    // Comparing the whole list also requires that exactly one line was logged.
    EXPECT_EQ((std::vector<std::string>{"WARNING: RGB Compressed DXT1 UNorm format is not supported, decompressing texture\n"}),
              capture.Lines());
}

TEST(TextureImageSizes, GraphicsAndTextureRules)
{
    // ComputeGraphicsImageSize takes table rows and CalculateImageSize legacy texture codes, so 94
    // and 10 are both DXT1. The rules differ by family: DXT1 at 5x5 rounds up to 2x2 blocks of 8
    // bytes, 32 in all, while ETC at 6x6 is 36 pixels at 4 bits, 18 bytes, with one block as the
    // least.
    const struct
    {
        const char* rule;
        uint64_t size;
        // 64 bits are needed by the last case: 2^30 levels of 4 bytes come to 2^32. The RGBA32 4x4
        // chain is 64 + 16 + 4 = 84, and levels past the last keep the 1x1 size of 4 bytes.
        uint64_t expected;
    } cases[] = {
        {"PVRTC 4-bit 2x2 (graphics)", ComputeGraphicsImageSize(2, 2, 110), 32},
        {"PVRTC 2-bit 2x2 (graphics)", ComputeGraphicsImageSize(2, 2, 108), 64},
        {"PVRTC 2-bit 1x1 (texture)", CalculateImageSize(1, 1, 30), 32},
        {"ETC 6x6 (graphics)", ComputeGraphicsImageSize(6, 6, 117), 18},
        {"ETC 6x6 (texture)", CalculateImageSize(6, 6, 34), 18},
        {"DXT1 5x5 (graphics)", ComputeGraphicsImageSize(5, 5, 94), 32},
        {"DXT1 5x5 (texture)", CalculateImageSize(5, 5, 10), 32},
        {"DXT1 1x1", CalculateImageSize(1, 1, 10), 8},
        {"ETC 1x1", CalculateImageSize(1, 1, 34), 8},
        {"ETC2 RGBA 1x1", CalculateImageSize(1, 1, 47), 16},
        {"ASTC 5x5 on 5x3", CalculateImageSize(5, 3, 49), 16},
        {"ASTC 12x12 on 13x13", CalculateImageSize(13, 13, 59), 64},
        {"crunched DXT5", CalculateImageSize(64, 64, 29), 0},
        {"YUV", CalculateImageSize(3, 3, 21), 18},
        {"RGBA32", CalculateImageSize(3, 2, 4), 24},
        {"zero width", CalculateImageSize(0, 4, 4), 0},
        {"negative height (graphics)", ComputeGraphicsImageSize(4, -1, 8), 0},
        {"3D RGBA8", ComputeGraphicsImageSize3D(2, 2, 3, 8), 48},
        {"RGBA32 4x4 chain of 3", CalculateMipChainSize(4, 4, 4, 3), 84},
        {"RGBA32 4x4 full chain", CalculateFullMipChainSize(4, 4, 4), 84},
        {"RGBA32 level 5 of 4x4", CalculateMipLevelSize(4, 4, 4, 5), 4},
        {"chain of a huge level count", CalculateMipChainSize(1, 1, 4, 1 << 30), uint64_t(4) << 30},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, c.size) << c.rule;
}

TEST(TextureImageSizes, MipCountsAndClosestLevels)
{
    EXPECT_EQ(0, CalculateMipMapCount(0, 0, 0));
    EXPECT_EQ(1, CalculateMipMapCount(1, 1, 1));
    // The largest dimension decides, halving with rounding down: 3, 1 is two levels, and 257, 128,
    // 64, 32, 16, 8, 4, 2, 1 is nine.
    EXPECT_EQ(2, CalculateMipMapCount(3, 1, 1));
    EXPECT_EQ(9, CalculateMipMapCount(257, 1, 1));
    EXPECT_EQ(11, CalculateMipMapCount(1024, 1, 1));
    // From 256 to 64 is two halvings, from 128 to 64 only one; the answer is 2. A target larger
    // than the image gives level 0, never a negative one.
    EXPECT_EQ(2, GetClosestMipLevel(256, 128, 64, 64));
    EXPECT_EQ(0, GetClosestMipLevel(64, 64, 256, 256));
}

TEST(TextureFormatQueries, CodesAndFamilies)
{
    // Code 37 is a hole between valid codes, so validity cannot be decided by an upper limit
    // alone.
    EXPECT_FALSE(IsValidTextureFormat(37));
    EXPECT_TRUE(IsValidTextureFormat(36));
    EXPECT_TRUE(IsValidTextureFormat(65));
    EXPECT_FALSE(IsValidTextureFormat(66));
    EXPECT_FALSE(IsValidTextureFormat(1000));
    EXPECT_EQ(1, GetTextureFormatBlockSize(50));
    EXPECT_EQ(1, GetTextureFormatBlockSize(32));
    EXPECT_EQ(4, GetTextureFormatBlockSize(45));
    EXPECT_EQ(16, GetMinimumTextureMipSize(31));
    EXPECT_EQ(1, GetMinimumTextureMipSize(28));
    // Ten pixels of 4 bytes make 40. Code 10 is block compressed and has no bytes per single
    // pixel, hence 0.
    EXPECT_EQ(40, GetRowBytesFromWidthAndFormat(10, 5));
    EXPECT_EQ(0, GetRowBytesFromWidthAndFormat(10, 10));
    EXPECT_EQ(0, GetTextureDataPadding(34));
    EXPECT_EQ(16, GetTextureDataPadding(20));
    EXPECT_TRUE(IsHDRTextureFormat(22));
    EXPECT_TRUE(HasAlphaTextureFormat(57));
    EXPECT_FALSE(HasAlphaTextureFormat(53));
    EXPECT_TRUE(IsReadPixelsFormat(6, 0));
    // Code 1 is refused with 0 as second argument and accepted with 11, so the answer depends on
    // the pair.
    EXPECT_FALSE(IsReadPixelsFormat(1, 0));
    EXPECT_TRUE(IsReadPixelsFormat(1, 11));
    EXPECT_TRUE(IsDepthRenderTextureFormat(3));
    // This 22 is a render texture code; the 22 passed to IsHDRTextureFormat above belongs to the
    // other numbering.
    EXPECT_TRUE(IsHDRRenderTextureFormat(22));
    EXPECT_FALSE(IsHDRRenderTextureFormat(0));
}
} // namespace
