// UI text drawn with real engine fonts: the generated quads copied into the helper, font pixels
// scaled to canvas units, pixels per unit of a font with fixed glyphs, a font gone in the middle
// of a populate, and the glyph texture's rebuild notice reaching the enabled texts of its font.
#include <gtest/gtest.h>

#include <cmath>

#include "ImageTestWorld.h"
#include "NativeFonts.h"
#include "ui/core/Text.h"
#include "ui/core/VertexHelper.h"

namespace UITests
{
using UIText = TolvaEngine::UI::Text;

// A text whose geometry rebuilds are recorded, and which can destroy its own font when its string
// is read: the moment between the populate's font test and the generation.
class TrackedText : public UIText
{
    CIL_CLASS(TrackedText, UIText)
public:
    TrackedText() {}
    CIL_FIELD(public, bool, destroyFontOnRead);
    CIL_OVERRIDE_METHOD(public, Ref<System::String>, get_text, ())
    {
        if (destroyFontOnRead)
        {
            destroyFontOnRead = false;
            TolvaEngine::Object::DestroyImmediate(get_font());
        }
        return UIText::get_text();
    }
    CIL_OVERRIDE_METHOD(protected, void, RebuildGeometry, ())
    {
        Calls().push_back(EngineTests::Text(get_name()) + ":geometry");
        UIText::RebuildGeometry();
    }
};

namespace
{
const EngineTests::TestScripts gTextFontScripts([](cilnat::ImageBuilder& image) {
    image.Class<TrackedText>("UITests", "TrackedText");
});

class TextFontTest : public ImageTest
{
protected:
    // Room for the glyph textures of big texts.
    void SetUp() override
    {
        ImageTest::SetUp();
        m_MaxTextureSize = UINative::SetMaxTextureSize(4096);
    }
    void TearDown() override
    {
        ImageTest::TearDown();
        UINative::SetMaxTextureSize(m_MaxTextureSize);
    }
    Ref<Font> Keep(UINative::MadeFont made)
    {
        if (made.texture != nullptr)
            ImageTest::Keep(Ref<TolvaEngine::Object>::FromObject(made.texture));
        Ref<Font> font = Ref<Font>::FromObject(made.font);
        ImageTest::Keep(font);
        return font;
    }
    Ref<Font> StaticFont(int32_t size) { return Keep(UINative::NewStaticFont(size)); }
    Ref<Font> DynamicFont(int32_t size = 16) { return Keep(UINative::NewDynamicFont(size)); }

    Ref<TrackedText> NewText(const char* name, Ref<TolvaEngine::Transform> parent, Ref<Font> font, const char* text, float width = 300.0f,
                             float height = 100.0f)
    {
        Ref<TrackedText> label = NewUI<TrackedText>(name, parent, width, height);
        label->set_font(font);
        label->set_text(Str(text));
        return label;
    }
    // The text's geometry generated into a new helper.
    static Ref<VertexHelper> Generate(Ref<UIText> text)
    {
        Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
        text->PopulateForTest(helper);
        return helper;
    }
    static int32_t DirtyCount(Ref<UIText> text, int32_t& counter)
    {
        text->AddVerticesDirtyHandler(System::Action<>::New([&counter] { ++counter; }));
        return counter;
    }

private:
    int32_t m_MaxTextureSize = 0;
};

TEST_F(TextFontTest, GeneratedVerticesGiveOneQuadPerFourLessTheClosingLineFeed)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    const Ref<Font> fonts[] = {StaticFont(16), DynamicFont(16)};
    const char* texts[] = {"abc", "Play", "a b", "ab\ncd", "x"};
    for (const Ref<Font>& font : fonts)
        for (const char* string : texts)
        {
            SCOPED_TRACE(std::string(font->get_dynamic() ? "dynamic " : "static ") + string);
            Ref<TrackedText> text = NewText("Label", canvas->get_transform(), font, string);
            text->set_fontSize(16);
            Ref<VertexHelper> helper = Generate(text);
            const int32_t generated = text->get_generator()->get_vertices()->Count();
            ASSERT_GE(generated, 4);
            EXPECT_EQ(generated % 4, 0);
            EXPECT_EQ(helper->get_vertexCount(), generated - 4);
            EXPECT_EQ(helper->get_indexCount(), (generated - 4) / 4 * 6);
            // At a scale of 1 without pixel snapping the quads are the generator's own.
            for (int32_t i = 0; i < helper->get_vertexCount(); ++i)
            {
                UIVertex drawn{};
                helper->ReadVertex(drawn, i);
                const UIVertex made = (*text->get_generator()->get_vertices())[i];
                EXPECT_EQ(drawn.position.x, made.position.x);
                EXPECT_EQ(drawn.position.y, made.position.y);
                EXPECT_EQ(drawn.uv0.x, made.uv0.x);
            }
        }

    // An empty string: the generator's line feed alone, nothing drawn.
    Ref<TrackedText> empty = NewText("Empty", canvas->get_transform(), fonts[1], "");
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    helper->AddVertex(Vector3(1.0f, 2.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    empty->PopulateForTest(helper);
    EXPECT_EQ(helper->get_vertexCount(), 0);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(TextFontTest, ADynamicFontOnACanvasScaledByTwoDrawsAtHalfTheGeneratedPositions)
{
    Ref<Font> font = DynamicFont(16);
    Ref<Canvas> plain = NewCanvas("Plain");
    Ref<Canvas> doubled = NewCanvas("Doubled");
    doubled->set_scaleFactor(2.0f);
    Ref<TrackedText> one = NewText("One", plain->get_transform(), font, "Play Score");
    Ref<TrackedText> two = NewText("Two", doubled->get_transform(), font, "Play Score");
    one->set_fontSize(24);
    two->set_fontSize(24);
    ASSERT_EQ(two->get_pixelsPerUnit(), 2.0f);

    Ref<VertexHelper> helper = Generate(two);
    auto generated = two->get_generator()->get_vertices();
    ASSERT_EQ(helper->get_vertexCount(), generated->Count() - 4);
    ASSERT_GT(helper->get_vertexCount(), 0);
    float generatedRight = 0.0f;
    for (int32_t i = 0; i < helper->get_vertexCount(); ++i)
    {
        UIVertex drawn{};
        helper->ReadVertex(drawn, i);
        EXPECT_FLOAT_EQ(drawn.position.x, (*generated)[i].position.x / 2.0f);
        EXPECT_FLOAT_EQ(drawn.position.y, (*generated)[i].position.y / 2.0f);
        generatedRight = std::max(generatedRight, (*generated)[i].position.x);
    }

    // The glyphs were made at 48 font pixels: the generated text is about twice as wide as at a
    // scale of 1, and the preferred width brings it back to canvas units.
    Generate(one);
    float plainRight = 0.0f;
    for (int32_t i = 0; i < one->get_generator()->get_vertices()->Count() - 4; ++i)
        plainRight = std::max(plainRight, (*one->get_generator()->get_vertices())[i].position.x);
    EXPECT_NEAR(generatedRight / plainRight, 2.0f, 0.1f);

    const float measured = two->get_layoutGenerator()->MeasureWidth(Str("Play Score"), two->BuildGenerationSettings(Vector2(0.0f, 0.0f)));
    EXPECT_FLOAT_EQ(two->get_preferredWidth(), measured / 2.0f);
    EXPECT_GT(one->get_preferredWidth(), 0.0f);
    EXPECT_NEAR(two->get_preferredWidth() / one->get_preferredWidth(), 1.0f, 0.05f);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(TextFontTest, AFontWithFixedGlyphsSetsPixelsPerUnitFromItsOwnSize)
{
    Ref<Font> font = StaticFont(32);
    ASSERT_FALSE(font->get_dynamic());
    Ref<Canvas> canvas = NewCanvas("Canvas");
    canvas->set_scaleFactor(3.0f);
    Ref<TrackedText> text = NewText("Label", canvas->get_transform(), font, "abc");
    Ref<TrackedText> loose = NewText("Loose", nullptr, font, "abc");

    struct Case
    {
        int32_t size;
        float onCanvas, withoutCanvas;
    };
    for (const Case& c : {Case{16, 2.0f, 1.0f}, Case{32, 1.0f, 1.0f}, Case{64, 0.5f, 1.0f}, Case{0, 1.0f, 1.0f}})
    {
        SCOPED_TRACE(c.size);
        text->set_fontSize(c.size);
        loose->set_fontSize(c.size);
        EXPECT_EQ(text->get_pixelsPerUnit(), c.onCanvas);
        EXPECT_EQ(loose->get_pixelsPerUnit(), c.withoutCanvas);
    }

    // The generator gets no size and no best-fit bounds for such a font; the best-fit flag goes
    // as stored (the generator corrects it).
    text->set_fontSize(16);
    text->set_autoFit(true);
    const TextGenerationSettings settings = text->BuildGenerationSettings(Vector2(100.0f, 50.0f));
    EXPECT_EQ(settings.fontSize, 0);
    EXPECT_EQ(settings.bestFitMinSize, 0);
    EXPECT_EQ(settings.bestFitMaxSize, 0);
    EXPECT_TRUE(settings.bestFit);
    EXPECT_EQ(settings.scaleFactor, 2.0f);

    // Drawn at 16 of its 32 pixels: the 10-pixel advances become 5 canvas units.
    text->set_autoFit(false);
    Ref<VertexHelper> helper = Generate(text);
    ASSERT_EQ(helper->get_vertexCount(), 12);
    UIVertex a{}, b{};
    helper->ReadVertex(a, 0);
    helper->ReadVertex(b, 4);
    EXPECT_FLOAT_EQ(b.position.x - a.position.x, 5.0f);
}

TEST_F(TextFontTest, AFontDestroyedDuringThePopulateLeavesTheHelperClear)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TrackedText> text = NewText("Label", canvas->get_transform(), StaticFont(16), "abc");
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    helper->AddVertex(Vector3(1.0f, 2.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    text->destroyFontOnRead = true;
    EXPECT_EQ(EngineTests::Catch([&] { text->PopulateForTest(helper); }).className, "");
    EXPECT_EQ(helper->get_vertexCount(), 0);
    EXPECT_FALSE(text->Generating());
    EXPECT_FALSE(TolvaEngine::Object::op_Implicit(text->get_font()));
    // Later rebuilds of the text draw nothing and report nothing.
    RunRebuild();
    EXPECT_TRUE(ErrorLogs().empty());
    // The destroyed font's entry goes with its last text, and the tracker's handler with it.
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);
    text->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
}

TEST_F(TextFontTest, ARebuiltGlyphTextureReachesTheEnabledTextsOfItsFontOnly)
{
    Ref<Font> font = DynamicFont(16);
    Ref<Font> other = DynamicFont(16);
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TrackedText> shown = NewText("Shown", canvas->get_transform(), font, "Play");
    Ref<TrackedText> hidden = NewText("Hidden", canvas->get_transform(), font, "Play");
    Ref<TrackedText> elsewhere = NewText("Elsewhere", canvas->get_transform(), other, "Play");
    RunRebuild();
    auto firstU = [](Ref<UIText> text) {
        UIVertex v{};
        Generate(text)->ReadVertex(v, 0);
        return v.uv0.x;
    };
    const float before = firstU(hidden);
    hidden->set_enabled(false);
    int32_t shownDirty = 0, elsewhereDirty = 0;
    DirtyCount(shown, shownDirty);
    DirtyCount(elsewhere, elsewhereDirty);
    Calls().clear();

    ASSERT_TRUE(UINative::RebuildGlyphTexture(font.Object()));
    // Outside the registry's stages the enabled text is marked dirty, not rebuilt at once.
    EXPECT_EQ(shownDirty, 1);
    EXPECT_EQ(elsewhereDirty, 0);
    EXPECT_TRUE(Calls().empty());
    // The disabled text was not told: its generator keeps the glyph places of the old texture.
    EXPECT_EQ(firstU(hidden), before);
    EXPECT_NE(firstU(shown), before);
    // Enabling invalidates its generator.
    hidden->set_enabled(true);
    EXPECT_EQ(firstU(hidden), firstU(shown));

    RunRebuild();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Shown:geometry", "Hidden:geometry"}));
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(TextFontTest, ARebuildDuringTheRegistryStagesRebuildsTheOtherTextsAtOnce)
{
    Ref<Font> font = DynamicFont(16);
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<TrackedText> small = NewText("Small", canvas->get_transform(), font, "Play");
    RunRebuild();
    int32_t smallDirty = 0;
    DirtyCount(small, smallDirty);
    int32_t width0, height0;
    UINative::GlyphTextureSize(font.Object(), width0, height0);

    // A big text whose glyphs no longer fit: its own populate rebuilds the font's texture while
    // the registry runs its graphic stages.
    std::string all;
    for (char c = 33; c < 127; ++c)
        all += c;
    Ref<TrackedText> big = NewText("Big", canvas->get_transform(), font, all.c_str(), 4000.0f, 4000.0f);
    big->set_fontSize(120);
    Calls().clear();
    RunRebuild();
    int32_t width, height;
    UINative::GlyphTextureSize(font.Object(), width, height);
    ASSERT_GT(int64_t(width) * height, int64_t(width0) * height0) << "the big text grew the glyph texture";
    // The generating text ignores the notice; the other text rebuilt inside the same pass and was
    // not queued for another.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"Big:geometry", "Small:geometry"}));
    EXPECT_EQ(smallDirty, 0);
    Calls().clear();
    RunRebuild();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(TextFontTest, TheTrackerHandlerIsRegisteredWhileAFontHasEnabledTexts)
{
    Ref<Font> font = StaticFont(16);
    Ref<Font> other = StaticFont(16);
    ASSERT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    Ref<TrackedText> a = NewText("A", nullptr, font, "a");
    Ref<TrackedText> b = NewText("B", nullptr, font, "b");
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);
    EXPECT_NE(Font::TextureRebuiltHandlers().Get(), nullptr);
    b->set_font(other);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 2);

    a->set_enabled(false);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);
    EXPECT_NE(Font::TextureRebuiltHandlers().Get(), nullptr);
    b->set_font(nullptr);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);

    // Setting a font tracks the text even while it is disabled; enabling adds it once.
    a->set_font(other);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);
    a->set_enabled(true);
    b->set_font(other);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 1);
    TolvaEngine::Object::DestroyImmediate(a->get_gameObject());
    TolvaEngine::Object::DestroyImmediate(b->get_gameObject());
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
}

TEST_F(TextFontTest, ThePreferredHeightMeasuresTheStoredTextAtTheRectangleWidth)
{
    Ref<Font> font = DynamicFont(16);
    Ref<Canvas> doubled = NewCanvas("Doubled");
    doubled->set_scaleFactor(2.0f);
    Ref<TrackedText> wide = NewText("Wide", doubled->get_transform(), font, "Play the game again", 400.0f, 30.0f);
    Ref<TrackedText> narrow = NewText("Narrow", doubled->get_transform(), font, "Play the game again", 40.0f, 30.0f);
    for (const Ref<TrackedText>& text : {wide, narrow})
    {
        const float measured = text->get_layoutGenerator()->MeasureHeight(
            Str("Play the game again"), text->BuildGenerationSettings(Vector2(text->PixelAdjustedRect().get_width(), 0.0f)));
        ASSERT_GT(measured, 0.0f);
        EXPECT_FLOAT_EQ(text->get_preferredHeight(), measured / 2.0f) << EngineTests::Text(text->get_name());
    }
    // Wrapped at the narrow width the words take more lines.
    EXPECT_GT(narrow->get_preferredHeight(), 1.5f * wide->get_preferredHeight());
    EXPECT_TRUE(ErrorLogs().empty());
}
} // namespace
} // namespace UITests
