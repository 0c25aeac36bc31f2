// UI text without a font: what its setters mark dirty, the sizes clamped after loading, pixels
// per unit without a canvas or font, no geometry without a font, the anchor pivots and the
// font tracker's bookkeeping.
#include <gtest/gtest.h>

#include "ImageTestWorld.h"
#include "ui/core/Text.h"
#include "ui/core/VertexHelper.h"

namespace UITests
{
namespace
{
using UIText = TolvaEngine::UI::Text;

class TextTest : public ImageTest
{
};

// How often a text raised its two dirty notices since the struct was last reset.
struct Marks
{
    int vertices = 0;
    int layout = 0;
};

// Both handlers hold a reference to marks, so the caller can go on reading and resetting the same
// struct without registering again.
void Watch(Ref<UIText> text, Marks& marks)
{
    text->AddVerticesDirtyHandler(System::Action<>::New([&marks] { ++marks.vertices; }));
    text->AddLayoutDirtyHandler(System::Action<>::New([&marks] { ++marks.layout; }));
}

TEST_F(TextTest, SettersMarkOnlyWhatTheyChange)
{
    Ref<Canvas> canvas = NewCanvas("Canvas");
    Ref<UIText> text = NewUI<UIText>("Label", canvas->get_transform());
    Marks marks;
    Watch(text, marks);

    // The two numbers are the notices expected from this one run, not running totals.
    struct Step
    {
        const char* name;
        std::function<void()> run;
        int vertices, layout;
    };
    // All steps act on the same text, so each starts from what the earlier ones left and the order
    // matters. "same text" expects 0 and 0 only because "abc" is already stored. Going from "abc"
    // to null marks the vertices but not the layout, and an empty string after null counts as no
    // change.
    const Step steps[] = {
        {"text abc", [&] { text->set_text(Str("abc")); }, 1, 1},
        {"same text", [&] { text->set_text(Str("abc")); }, 0, 0},
        {"text null", [&] { text->set_text(nullptr); }, 1, 0},
        {"text null again", [&] { text->set_text(nullptr); }, 0, 0},
        {"text empty", [&] { text->set_text(Str("")); }, 0, 0},
        {"align to glyphs", [&] { text->set_alignToGlyphs(true); }, 1, 0},
        {"same align", [&] { text->set_alignToGlyphs(true); }, 0, 0},
        {"font size", [&] { text->set_fontSize(20); }, 1, 1},
        {"same font size", [&] { text->set_fontSize(20); }, 0, 0},
        {"alignment", [&] { text->set_alignment(TextAnchor::MiddleCenter); }, 1, 1},
        {"line spacing", [&] { text->set_lineSpacing(1.5f); }, 1, 1},
        {"rich text off", [&] { text->set_richText(false); }, 1, 1},
        {"auto fit", [&] { text->set_autoFit(true); }, 1, 1},
        {"auto fit min", [&] { text->set_autoFitMinSize(12); }, 1, 1},
        {"auto fit max", [&] { text->set_autoFitMaxSize(30); }, 1, 1},
        {"same auto fit max", [&] { text->set_autoFitMaxSize(30); }, 0, 0},
        {"horizontal mode", [&] { text->set_horizontalMode(TextHorizontalMode::Overflow); }, 1, 1},
        {"vertical mode", [&] { text->set_verticalMode(TextVerticalMode::Overflow); }, 1, 1},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        // Cleared before each step; otherwise "align to glyphs" would also count the notices of
        // the text steps before it.
        marks = Marks{};
        step.run();
        EXPECT_EQ(marks.vertices, step.vertices);
        EXPECT_EQ(marks.layout, step.layout);
    }
    // No step after "text empty" touches the string, so it still reads back as empty.
    EXPECT_EQ(Text(text->get_text()), "");
}

TEST_F(TextTest, LoadedSizesAreClamped)
{
    struct Case
    {
        int32_t size, min, max;
        int32_t clampedSize, clampedMin, clampedMax;
    };
    // The size is held to 0..300, the minimum ends no higher than the size and the maximum no
    // lower. In the first case 500 becomes 300, the minimum 600 comes down to 300 and the maximum
    // 20 is lifted to 300. In the last one, size 20 pulls the minimum 30 down and the maximum 10
    // up to 20.
    const Case cases[] = {
        {500, 600, 20, 300, 300, 300},
        {14, 10, 40, 14, 10, 40},
        {-5, -1, 2, 0, 0, 2},
        {20, 30, 10, 20, 20, 20},
    };
    for (const Case& c : cases)
    {
        // All three sizes are overwritten below, so the default values have no influence on the
        // results.
        Ref<FontSettings> settings = FontSettings::get_defaults();
        settings->set_fontSize(c.size);
        settings->set_autoFitMinSize(c.min);
        settings->set_autoFitMaxSize(c.max);
        // Called directly in place of a real load; the expected values are those after this step.
        settings->OnAfterDeserialize();
        EXPECT_EQ(settings->get_fontSize(), c.clampedSize);
        EXPECT_EQ(settings->get_autoFitMinSize(), c.clampedMin);
        EXPECT_EQ(settings->get_autoFitMaxSize(), c.clampedMax);
    }
}

TEST_F(TextTest, WithoutFontNothingIsDrawnAndPixelsPerUnitFollowsTheCanvas)
{
    Ref<UIText> loose = NewUI<UIText>("Loose", nullptr);
    EXPECT_EQ(loose->get_pixelsPerUnit(), 1.0f);

    Ref<Canvas> canvas = NewCanvas("Canvas");
    canvas->set_scaleFactor(2.0f);
    Ref<UIText> text = NewUI<UIText>("Label", canvas->get_transform());
    // With no font to consult, the canvas scale factor of 2 is the result.
    EXPECT_EQ(text->get_pixelsPerUnit(), 2.0f);

    // No font: the helper is left as it was.
    Ref<VertexHelper> helper = cilnat::NewObject<VertexHelper>();
    // A marker vertex: if the populate cleared the helper before giving up, the count below would
    // be 0 instead of 1.
    helper->AddVertex(Vector3(1.0f, 2.0f, 0.0f), Color32(255, 255, 255, 255), Vector2(0.0f, 0.0f));
    // With a string set, the missing font is what keeps the text from being drawn.
    text->set_text(Str("Play"));
    text->PopulateForTest(helper);
    EXPECT_EQ(helper->get_vertexCount(), 1);
    EXPECT_FALSE(text->Generating());
    // The regular rebuild pass has to cope with the missing font too, without logging an error.
    RunRebuild();
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(TextTest, AnchorPivots)
{
    // x runs 0, 0.5, 1 from left to right and y runs 0, 0.5, 1 from bottom to top. The value 42
    // names no anchor and gives (0, 0), the same as LowerLeft.
    const std::pair<TextAnchor, Vector2> cases[] = {
        {TextAnchor::UpperLeft, Vector2(0.0f, 1.0f)},     {TextAnchor::UpperCenter, Vector2(0.5f, 1.0f)},
        {TextAnchor::UpperRight, Vector2(1.0f, 1.0f)},    {TextAnchor::MiddleLeft, Vector2(0.0f, 0.5f)},
        {TextAnchor::MiddleCenter, Vector2(0.5f, 0.5f)},  {TextAnchor::MiddleRight, Vector2(1.0f, 0.5f)},
        {TextAnchor::LowerLeft, Vector2(0.0f, 0.0f)},     {TextAnchor::LowerCenter, Vector2(0.5f, 0.0f)},
        {TextAnchor::LowerRight, Vector2(1.0f, 0.0f)},    {TextAnchor(42), Vector2(0.0f, 0.0f)},
    };
    for (const auto& [anchor, pivot] : cases)
    {
        const Vector2 p = UIText::AnchorPivot(anchor);
        // Exact comparison works here because 0, 0.5 and 1 have exact float representations.
        EXPECT_EQ(p.x, pivot.x);
        EXPECT_EQ(p.y, pivot.y);
    }
}

TEST_F(TextTest, TheTrackerHandlerIsRegisteredOnlyWhileAFontHasTexts)
{
    // Texts without a font are never tracked.
    Ref<UIText> text = NewUI<UIText>("Label", nullptr);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
    // Disabling and enabling again must not add an entry or register the handler while the font is
    // null.
    text->set_enabled(false);
    text->set_enabled(true);
    EXPECT_EQ(FontRebuildTracker::TrackedFontCount(), 0);
    EXPECT_EQ(Font::TextureRebuiltHandlers().Get(), nullptr);
}
} // namespace
} // namespace UITests
