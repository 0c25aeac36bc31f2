// Fitters: a content size fitter takes the layout sizes of its object in the next rebuild; an
// aspect ratio fitter keeps its rectangle at a ratio, one frame after enabling, and leaves it
// alone with a ratio it cannot divide by.
#include "UITestWorld.h"

#include <limits>

#include "api/objects/GameObject.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "ui/layout/AspectRatioFitter.h"
#include "ui/layout/ContentSizeFitter.h"
#include "ui/layout/LayoutElement.h"
#include "ui/layout/LinearLayoutGroup.h"

namespace UITests
{
namespace
{
class FitterTest : public UITest
{
protected:
    // The size is given after the parent is set. Without a parent the rectangle is a root, which
    // is enough for tests that only compare widths and heights.
    Ref<RectTransform> NewSized(const char* name, float width, float height, Ref<TolvaEngine::Transform> parent = nullptr)
    {
        Ref<RectTransform> rect = NewRect(name, parent);
        SetRectSize(rect, width, height);
        return rect;
    }
    static Vector2 SizeOf(Ref<RectTransform> rect) { return rect->get_rect().get_size(); }
};

TEST_F(FitterTest, ContentSizeFitterTakesThePreferredSizeOfItsGroup)
{
    // The row starts at 10 by 10, a size that neither of the later results (52 and 12) shares, so
    // any change or missing change shows up.
    Ref<RectTransform> row = NewSized("Row", 10.0f, 10.0f);
    Ref<HorizontalLayoutGroup> group = Add<HorizontalLayoutGroup>(Ref<Component>(row));
    Ref<RectOffset> padding = cilnat::NewObject<RectOffset>();
    padding->set_left(3);
    padding->set_right(4);
    group->set_padding(padding);
    group->set_spacing(5.0f);
    for (const char* name : {"A", "B"})
    {
        Ref<LayoutElement> element = Add<LayoutElement>(Ref<Component>(NewRect(name, row)));
        // Only the preferred width is set. The minimum width of each child therefore adds nothing,
        // which the step with FitToMin relies on.
        element->set_preferredWidth(20.0f);
    }
    Ref<ContentSizeFitter> fitter = Add<ContentSizeFitter>(Ref<Component>(row));
    RunRebuild();
    // Both axes unconstrained: the rectangle is left alone.
    EXPECT_EQ(SizeOf(row), Vector2(10.0f, 10.0f));

    fitter->set_horizontalFit(FitMode::FitToPreferred);
    // The setter must not resize at once. It only asks for a rebuild, so the old size is still
    // there until RunRebuild.
    EXPECT_EQ(SizeOf(row), Vector2(10.0f, 10.0f));
    RunRebuild();
    EXPECT_FLOAT_EQ(SizeOf(row).x, 3.0f + 20.0f + 5.0f + 20.0f + 4.0f);
    EXPECT_FLOAT_EQ(SizeOf(row).y, 10.0f);

    // The min size (the children have none: padding and spacing), and a mode of 3 as preferred.
    fitter->set_horizontalFit(FitMode::FitToMin);
    RunRebuild();
    // 12 is 3 + 5 + 4: left padding, one gap between two children, right padding. The row has to
    // shrink from 52, so the fitter must not treat the current size as a lower limit.
    EXPECT_FLOAT_EQ(SizeOf(row).x, 12.0f);
    fitter->set_horizontalFit(FitMode(3));
    RunRebuild();
    // The step before left the width at 12, so reaching 52 again shows that the mode was really
    // applied and not ignored.
    EXPECT_FLOAT_EQ(SizeOf(row).x, 52.0f);
}

TEST_F(FitterTest, AspectRatioFitterFitsCoversAndDrivesOneSide)
{
    const struct
    {
        AspectMode mode;
        float ratio;
        Vector2 parent;
        // Worked sizes: in a 300 by 100 parent at ratio 2 the full width would need a height of
        // 150, so fitting inside uses the height and gives 200 by 100, while covering accepts 300
        // by 150. Where one side drives, the start size of 80 by 40 counts: 80 / 0.5 = 160 high,
        // or 40 * 0.5 = 20 wide.
        Vector2 size;
    } cases[] = {
        {AspectMode::FitInsideParent, 2.0f, {300.0f, 100.0f}, {200.0f, 100.0f}},
        {AspectMode::FitInsideParent, 2.0f, {100.0f, 300.0f}, {100.0f, 50.0f}},
        {AspectMode::CoverParent, 2.0f, {300.0f, 100.0f}, {300.0f, 150.0f}},
        {AspectMode::WidthDrivesHeight, 0.5f, {300.0f, 100.0f}, {80.0f, 160.0f}},
        {AspectMode::HeightDrivesWidth, 0.5f, {300.0f, 100.0f}, {20.0f, 40.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        Ref<RectTransform> parent = NewSized("Parent", c.parent.x, c.parent.y);
        Ref<RectTransform> rect = NewSized("Fitted", 80.0f, 40.0f, parent);
        Ref<AspectRatioFitter> fitter = Add<AspectRatioFitter>(Ref<Component>(rect));
        fitter->set_aspectRatio(c.ratio);
        fitter->set_aspectMode(c.mode);
        // No rebuild and no frame runs before this check, so on an enabled fitter the setters
        // themselves must apply the fit.
        EXPECT_EQ(SizeOf(rect), c.size);
    }

    // A parent without a rectangle counts as (0, 0): the size delta becomes 0.
    Ref<TolvaEngine::GameObject> plain =
        Ref<TolvaEngine::GameObject>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(NewObject("Plain", {}))));
    Ref<RectTransform> orphan = NewSized("Orphan", 80.0f, 40.0f, plain->get_transform());
    Ref<AspectRatioFitter> fitter = Add<AspectRatioFitter>(Ref<Component>(orphan));
    fitter->set_aspectMode(AspectMode::FitInsideParent);
    EXPECT_EQ(orphan->get_sizeDelta(), Vector2(0.0f, 0.0f));
}

TEST_F(FitterTest, AspectRatioFitterAppliesAFrameAfterEnabling)
{
    Ref<RectTransform> parent = NewSized("Parent", 300.0f, 100.0f);
    Ref<RectTransform> rect = NewSized("Fitted", 80.0f, 40.0f, parent);
    Ref<AspectRatioFitter> fitter = Add<AspectRatioFitter>(Ref<Component>(rect));
    fitter->set_enabled(false);
    // Disabled: settings are stored, nothing is applied.
    fitter->set_aspectRatio(0.5f);
    fitter->set_aspectMode(AspectMode::WidthDrivesHeight);
    EXPECT_FLOAT_EQ(SizeOf(rect).y, 40.0f);
    fitter->set_enabled(true);
    // Enabling only schedules the fit. The height is still 40 here and must not change before the
    // next frame.
    EXPECT_FLOAT_EQ(SizeOf(rect).y, 40.0f);
    StepFrame();
    // The stored settings are used now: 80 / 0.5 = 160.
    EXPECT_FLOAT_EQ(SizeOf(rect).y, 160.0f);
}

TEST_F(FitterTest, RatiosItCannotDivideByLeaveTheRectangle)
{
    // NaN compares false with everything, so a plain test for ratios at or below zero would let it
    // through. Infinity passes that test too, and would turn a division into 0 and a
    // multiplication into infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    for (AspectMode mode : {AspectMode::WidthDrivesHeight, AspectMode::HeightDrivesWidth, AspectMode::FitInsideParent,
                            AspectMode::CoverParent})
        for (float ratio : {0.0f, -1.0f, nan, infinity})
        {
            SCOPED_TRACE(testing::Message() << int(mode) << " " << ratio);
            // Each of the 16 pairs of mode and ratio gets fresh objects, so a rectangle changed by
            // one pair cannot hide or cause a failure in the next.
            Ref<RectTransform> parent = NewSized("Parent", 300.0f, 100.0f);
            Ref<RectTransform> rect = NewSized("Fitted", 80.0f, 40.0f, parent);
            Ref<AspectRatioFitter> fitter = Add<AspectRatioFitter>(Ref<Component>(rect));
            fitter->set_aspectRatio(ratio);
            fitter->set_aspectMode(mode);
            // A fit can also be applied one frame late, so the frame has to pass before an
            // unchanged size means anything.
            StepFrame();
            EXPECT_EQ(SizeOf(rect), Vector2(80.0f, 40.0f));
            // The anchors are compared as well, because a mode that works against the parent could
            // move them before it finds the ratio unusable.
            EXPECT_EQ(rect->get_anchorMin(), Vector2(0.5f, 0.5f));
        }
}
} // namespace
} // namespace UITests
