// The text rendering module's life (what it publishes and installs, once, and takes back)
// and the script text generator's populate: best fit, overflow, placement by anchor and
// pivot, overrides on a static font, the length cap, y flipped upwards and the sizes a
// script's settings cannot make negative.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/callbacks/GlobalCallbacks.h"
#include "files/modules/ModuleCallbacks.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/plugins/NativePlugins.h"
#include "support/LogCapture.h"
#include "text/generator/TextMeshTestSupport.h"
#include "text/module/NativeTextGenerator.h"
#include "text/module/TextRenderingModule.h"

using namespace TextRendering;

TEST_F(TextMeshFixture, TheModuleStartsOnceAndCleansUp)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    const int sceneBefore = callbacks.sceneIntegrationFinished.IsRegistered(&TextMeshFlushAfterSceneLoad) ? 1 : 0;
    ASSERT_EQ(GetITextRendering(), nullptr);
    InitializeTextRenderingModule();
    InitializeTextRenderingModule();
    ASSERT_NE(GetTextRenderingModule(), nullptr);
    EXPECT_EQ(GetITextRendering(), GetTextRenderingModule());
    EXPECT_EQ(GetPlayerLoopSlots().steps[kPlayerLoopSlotDeleteUnusedTextMeshes], &TextMeshGarbageCollectStep);
    EXPECT_TRUE(callbacks.sceneIntegrationFinished.IsRegistered(&TextMeshFlushAfterSceneLoad));
    EXPECT_TRUE(callbacks.gfxDeviceEvent.IsRegistered(&TextGfxDeviceEvent));
    // Registered once: unregistering once leaves none behind.
    callbacks.gfxDeviceEvent.Unregister(&TextGfxDeviceEvent);
    EXPECT_FALSE(callbacks.gfxDeviceEvent.IsRegistered(&TextGfxDeviceEvent));
    callbacks.gfxDeviceEvent.Register(&TextGfxDeviceEvent);
    (void)sceneBefore;

    // The immediate-mode GUI's road: a generator and its cursor queries through the interface.
    TextGenerationSettings settings;
    const std::u16string text = U16("imgui");
    settings.text = text;
    settings.font = font;
    ITextMeshGenerator* generator = GetITextRendering()->GetGenerator(settings);
    ASSERT_NE(generator, nullptr);
    EXPECT_FLOAT_EQ(generator->GetTextWidth(), 50.0f);
    EXPECT_NE(generator->GetMesh(), nullptr);
    const Rectf rect(0.0f, 0.0f, 100.0f, 40.0f);
    EXPECT_EQ(GetITextRendering()->GetCursorPosition(*generator, rect, 2).x, 20.0f);
    EXPECT_EQ(GetITextRendering()->GetCursorIndexAtPosition(*generator, rect, GetITextRendering()->GetCursorPosition(*generator, rect, 3) + Vector2f(1.0f, 1.0f)), 3);
    // Measuring in one call: the same cached generator's size, no new entry; other settings
    // (two lines) measure their own generator.
    const size_t entries = TextMeshGenerator::GetCacheSize();
    Vector2f size = GetITextRendering()->GetTextSize(settings);
    EXPECT_EQ(size.x, generator->GetTextWidth());
    EXPECT_EQ(size.y, generator->GetTextHeight());
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), entries);
    TextGenerationSettings twoLines = settings;
    const std::u16string wrapped = U16("im\ngui");
    twoLines.text = wrapped;
    size = GetITextRendering()->GetTextSize(twoLines);
    const ITextMeshGenerator* second = GetITextRendering()->GetGenerator(twoLines);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(size.x, second->GetTextWidth());
    EXPECT_EQ(size.y, second->GetTextHeight());
    EXPECT_GT(size.y, generator->GetTextHeight());

    // The once-a-frame step collects; the scene-load and device-release hooks flush.
    NextFrames(6);
    CallPlayerLoopSlot(kPlayerLoopSlotDeleteUnusedTextMeshes);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    GetITextRendering()->GetGenerator(settings);
    callbacks.sceneIntegrationFinished.Invoke();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    GetITextRendering()->GetGenerator(settings);
    callbacks.gfxDeviceEvent.Invoke(kGfxDeviceEventShutdown);
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    GetITextRendering()->GetGenerator(settings);
    GetITextRendering()->FlushGeneratorCache();
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);

    GetITextRendering()->GetGenerator(settings);
    CleanupTextRenderingModule();
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_EQ(GetTextRenderingModule(), nullptr);
    EXPECT_FALSE(callbacks.gfxDeviceEvent.IsRegistered(&TextGfxDeviceEvent));
    EXPECT_EQ(TextMeshGenerator::GetCacheSize(), 0u);
    callbacks.sceneIntegrationFinished.Unregister(&TextMeshFlushAfterSceneLoad);
    GetPlayerLoopSlots().steps[kPlayerLoopSlotDeleteUnusedTextMeshes] = nullptr;
}

TEST_F(TextMeshFixture, RegistrationNamesTheTextClassesModule)
{
    ModuleCallbacks callbacks;
    RegisterTextRenderingModule(callbacks);
    EXPECT_STREQ(TypeOf<Font>()->module, "TextRendering");
    EXPECT_STREQ(TypeOf<TextRenderingPrivate::GUIText>()->module, "TextRendering");
    EXPECT_STREQ(TypeOf<TextRenderingPrivate::TextMesh>()->module, "TextRendering");
    EXPECT_EQ(TypeOf<TextRenderingPrivate::GUIText>()->persistentTypeID, 132);
    EXPECT_EQ(TypeOf<TextRenderingPrivate::TextMesh>()->persistentTypeID, 102);
}

class PopulateFixture : public TextMeshFixture
{
protected:
    TextPopulateSettings Settings(const std::u16string& text, Font* withFont)
    {
        TextPopulateSettings settings;
        settings.text = text;
        settings.font = withFont;
        settings.extentsWidth = 400.0f;
        settings.extentsHeight = 200.0f;
        settings.pivotX = 0.0f;
        settings.pivotY = 1.0f;
        return settings;
    }
    // The height the text takes at a size, measured without limits.
    float HeightAt(const std::u16string& text, Font* withFont, int32_t size)
    {
        TextPopulateSettings s = Settings(text, withFont);
        s.fontSize = size;
        s.verticalMode = 1;
        s.horizontalMode = 1;
        s.updateBounds = true;
        EXPECT_TRUE(generator.Populate(s, flags));
        return generator.GetRectExtents().height;
    }
    // A best-fit search from 40 down to 10 in a box the given height.
    TextPopulateSettings BestFitIn(const std::u16string& text, Font* withFont, float height)
    {
        TextPopulateSettings s = Settings(text, withFont);
        s.extentsHeight = height;
        s.horizontalMode = 1;
        s.resizeForBestFit = true;
        s.bestFitMinSize = 10;
        s.bestFitMaxSize = 40;
        s.fontSize = 40;
        return s;
    }
    NativeTextGenerator generator;
    uint32_t flags = 0;
};

TEST_F(PopulateFixture, BestFitSettlesOnTheLargestSizeThatFits)
{
    Font* dynamicFont = MakeDynamicFont(kDejaVuSans, 16);
    const std::u16string text = U16("Fit\nlines");
    // Between the heights two lines take at sizes 25 and 26.
    const float h25 = HeightAt(text, dynamicFont, 25), h26 = HeightAt(text, dynamicFont, 26);
    ASSERT_LT(h25, h26);
    TextPopulateSettings s = BestFitIn(text, dynamicFont, (h25 + h26) / 2.0f);
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_EQ(generator.GetFontSizeUsed(), 25);
    EXPECT_EQ(generator.GetLineCount(), 2);

    // Both modes Overflow: best fit is ignored and the requested size is laid out.
    s.verticalMode = 1;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_EQ(generator.GetFontSizeUsed(), 40);
}

TEST_F(PopulateFixture, OverflowWithUpdatedBoundsReportsTheTextWidth)
{
    const std::u16string text = U16("abcdef");
    TextPopulateSettings s = Settings(text, font);
    s.extentsWidth = 20.0f;
    s.horizontalMode = 1;
    s.updateBounds = true;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_FLOAT_EQ(generator.GetRectExtents().width, 60.0f);
    // Without the update the extents are the rectangle's.
    s.updateBounds = false;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_NEAR(generator.GetRectExtents().width, 20.0f, 0.001f);
    EXPECT_EQ(generator.GetCharacterCount(), 7);
}

TEST_F(PopulateFixture, AnchorFourWithAMiddlePivotCentresTheBlockAndYIsFlipped)
{
    const std::u16string text = U16("abcd");
    TextPopulateSettings s = Settings(text, font);
    s.anchor = 4;
    s.pivotX = 0.5f;
    s.pivotY = 0.5f;
    ASSERT_TRUE(generator.Populate(s, flags));
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    // Four quads of the characters (the layout also writes the cursor's empty end quad).
    ASSERT_GE(generator.GetVertices().size(), 16u);
    for (size_t i = 0; i < 16; ++i)
    {
        const UIVertex& v = generator.GetVertices()[i];
        minX = std::min(minX, v.position.x), maxX = std::max(maxX, v.position.x);
        minY = std::min(minY, v.position.y), maxY = std::max(maxY, v.position.y);
    }
    // Glyph quads sit 1 inside each 10-wide cell: 40 wide from -20, so 1 in on each side.
    EXPECT_NEAR(minX, -19.0f, 0.51f);
    EXPECT_NEAR(maxX, 19.0f, 0.51f);
    EXPECT_NEAR((minY + maxY) / 2.0f, 0.0f, 2.0f);
    // The first character's cursor is on the left edge; lines' tops are above their bottoms.
    ASSERT_GE(generator.GetCharacters().size(), 1u);
    EXPECT_NEAR(generator.GetCharacters()[0].cursorPosition.x, -20.0f, 0.51f);
    ASSERT_EQ(generator.GetLineCount(), 1);
    EXPECT_GT(generator.GetLines()[0].topY, generator.GetLines()[0].topY - float(generator.GetLines()[0].height));
    EXPECT_GT(generator.GetLines()[0].topY, minY);

    // Upper left with the pivot at the top left: y goes downwards from 0 (negative values).
    s.anchor = 0;
    s.pivotX = 0.0f;
    s.pivotY = 1.0f;
    ASSERT_TRUE(generator.Populate(s, flags));
    for (const UIVertex& v : generator.GetVertices())
        EXPECT_LE(v.position.y, 0.001f);
}

TEST_F(PopulateFixture, ErrorFlagsForOverridesOnAStaticFontAndForNoFont)
{
    const std::u16string text = U16("abc");
    TextPopulateSettings s = Settings(text, font);
    s.fontSize = 20;
    s.fontStyle = 1;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_EQ(flags, 3u);
    s.fontSize = 0;
    s.fontStyle = 0;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_EQ(flags, 0u);

    s.font = nullptr;
    EXPECT_FALSE(generator.Populate(s, flags));
    EXPECT_EQ(flags, 4u);
    EXPECT_FALSE(generator.HasResult());
    EXPECT_EQ(generator.GetCharacterCount(), 0);
    EXPECT_EQ(generator.GetLineCount(), 0);
}

TEST_F(PopulateFixture, ABestFitSearchOnAStaticFontReportsTheSizesItAskedFor)
{
    // The search ends at the font's own size 16, after layouts at other sizes.
    ASSERT_EQ(font->GetFontSize(), 16);
    const std::u16string text = U16("ab");
    const float h16 = HeightAt(text, font, 16), h17 = HeightAt(text, font, 17);
    ASSERT_LT(h16, h17);
    const TextPopulateSettings s = BestFitIn(text, font, (h16 + h17) / 2.0f);
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_EQ(generator.GetFontSizeUsed(), 16);
    EXPECT_EQ(flags, 1u);
}

TEST_F(PopulateFixture, LongTextsAreCutAtTheVertexLimit)
{
    LogCapture log;
    const std::u16string text(20000, u'a');
    TextPopulateSettings s = Settings(text, font);
    s.horizontalMode = 1;
    s.verticalMode = 1;
    ASSERT_TRUE(generator.Populate(s, flags));
    EXPECT_LE(generator.GetVertices().size(), 65532u);
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1u);
}

TEST_F(PopulateFixture, ScaleFactorsAndSizesThatAreNotUsableFallBack)
{
    Font* dynamicFont = MakeDynamicFont(kDejaVuSans, 16);
    const std::u16string text = U16("Size");
    struct Case
    {
        float scale;
        int32_t size;
        int32_t used;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {1.0f, 20, 20}, {2.0f, 20, 40}, {2.0f, 400, 500},  // scaled, capped at 500
        {nan, 20, 20},  {-1.0f, 20, 20}, {0.0f, 20, 20},   // an unusable scale counts as 1
        {inf, 20, 20},  {1.0f, -30, 0},                    // a negative size asks for the font's own
    };
    for (const Case& c : cases)
    {
        TextPopulateSettings s = Settings(text, dynamicFont);
        s.scaleFactor = c.scale;
        s.fontSize = c.size;
        s.horizontalMode = 1;
        s.verticalMode = 1;
        ASSERT_TRUE(generator.Populate(s, flags)) << c.scale << " " << c.size;
        EXPECT_EQ(generator.GetFontSizeUsed(), c.used) << c.scale << " " << c.size;
        for (const UIVertex& v : generator.GetVertices())
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y));
    }
}
