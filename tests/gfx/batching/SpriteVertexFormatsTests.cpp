// The sprite vertex formats: which of the four a shader pass's channel mask picks, their
// registered masks, and their resolved formats only between graphics start-up and shutdown.
#include <gtest/gtest.h>

#include "gfx/batching/SpriteVertexFormats.h"
#include "gfx/mesh/VertexFormat.h"

TEST(SpriteVertexFormats, TheNormalAndTangentBitsAloneChooseTheFormat)
{
    struct Case
    {
        uint32_t mask;
        int index;
    };
    // 137: position, colour, UV and tangent without a normal; 159 also has a second UV set,
    // which no sprite format carries.
    const Case cases[] = {{0, 0}, {13, 0}, {15, 1}, {2, 1}, {137, 2}, {128, 2}, {143, 3}, {159, 3}, {0xFFFFFFFFu, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(GetSpriteVertexFormatIndex(c.mask), c.index) << c.mask;
        EXPECT_EQ(GetSpriteVertexFormat(c.mask).GetChannelMask(), kSpriteVertexFormatMasks[c.index]) << c.mask;
    }
    EXPECT_TRUE(GetSpriteVertexFormat(0).IsRegistered());
}

TEST(SpriteVertexFormats, ResolvedFormatsExistOnlyBetweenGraphicsStartAndShutdown)
{
    EXPECT_EQ(GetSpriteVertexFormat(0).GetVertexFormat(), nullptr);
    StaticVertexFormat::InitializeAll();
    for (uint32_t mask : kSpriteVertexFormatMasks)
        EXPECT_NE(GetSpriteVertexFormat(mask).GetVertexFormat(), nullptr) << mask;
    StaticVertexFormat::ReleaseAll();
    EXPECT_EQ(GetSpriteVertexFormat(143).GetVertexFormat(), nullptr);
}
