#include <gtest/gtest.h>

#include "gfx/caps/GraphicsCaps.h"
#include "graphics/formats/FormatSupport.h"
#include "graphics/formats/GraphicsFormat.h"

namespace
{
class FormatSupportTest : public testing::Test
{
protected:
    void SetUp() override { ResetGraphicsCaps(); }
    void TearDown() override { ResetGraphicsCaps(); }

    // A format whose fallback has a fallback of its own, so the chain is at least two long.
    static uint32_t FormatWithTwoStepChain()
    {
        for (uint32_t format = 1; format < uint32_t(GraphicsCaps::kGraphicsFormatCount); ++format)
        {
            const uint32_t next = GetGraphicsFormatDesc(format).fallbackFormat;
            if (next != 0 && next != format && GetGraphicsFormatDesc(next).fallbackFormat != 0)
                return format;
        }
        return 0;
    }
};

TEST_F(FormatSupportTest, TheChainIsWalkedUntilAFormatHasTheBit)
{
    const uint32_t format = FormatWithTwoStepChain();
    ASSERT_NE(format, 0u);
    const uint32_t first = GetGraphicsFormatDesc(format).fallbackFormat;
    const uint32_t second = GetGraphicsFormatDesc(first).fallbackFormat;
    GraphicsCaps& caps = GetGraphicsCaps();

    // No format of the chain can be sampled: none is compatible.
    EXPECT_EQ(GetCompatibleFormat(format, kFormatUsageBitSample), 0u);
    EXPECT_FALSE(IsFormatSupported(format, kFormatUsageBitSample, kFormatFallbackAllowed));
    EXPECT_EQ(GetCompatibleFormat(0, kFormatUsageBitSample), 0u);

    // Only the format two steps down can: the walk finds it; the format itself still fails
    // without fallbacks.
    caps.formatUsage[second] = kFormatUsageSample;
    EXPECT_EQ(GetCompatibleFormat(format, kFormatUsageBitSample), second);
    EXPECT_EQ(GetCompatibleSamplingFormat(format), second);
    EXPECT_FALSE(IsFormatSupported(format, kFormatUsageBitSample, kFormatFallbackNone));
    EXPECT_TRUE(IsFormatSupported(format, kFormatUsageBitSample, kFormatFallbackAllowed));
    EXPECT_TRUE(IsFormatSupportedForSampling(format, kFormatFallbackAllowed));
    EXPECT_FALSE(IsFormatSupported(format, kFormatUsageBitSample, 2));
    // Another bit is another question.
    EXPECT_EQ(GetCompatibleFormat(format, kFormatUsageBitBlend), 0u);

    // A format that has the bit is its own answer.
    caps.formatUsage[format] = kFormatUsageSample | kFormatUsageBlend | kFormatUsageRender | kFormatUsageLoadStore;
    EXPECT_EQ(GetCompatibleFormat(format, kFormatUsageBitSample), format);
    EXPECT_TRUE(IsFormatSupported(format, kFormatUsageBitSample, kFormatFallbackNone));
    EXPECT_TRUE(IsFormatSupportedForBlending(format, kFormatFallbackNone));
    EXPECT_TRUE(IsFormatSupportedForLoadStore(format, kFormatFallbackNone));
    EXPECT_TRUE(IsFormatSupportedForRendering(format, 0, kFormatFallbackNone));
    EXPECT_FALSE(IsFormatSupportedForRendering(format, 1, kFormatFallbackNone));
    EXPECT_FALSE(IsFormatSupportedForRendering(format, 4, kFormatFallbackAllowed));
    // Codes outside the table are never supported.
    EXPECT_FALSE(IsFormatSupported(5000, kFormatUsageBitSample, kFormatFallbackAllowed));
}
} // namespace
