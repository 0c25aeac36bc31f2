// The clip stack: cutting regions to their parents, the mouse in region coordinates, its
// messages, and what a repaint loads into the device.
#include <gtest/gtest.h>

#include <cmath>

#include "gfx/GfxTestSupport.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "imgui/GUITestSupport.h"
#include "player/platform/ScreenManager.h"
#include "support/LogCapture.h"

namespace
{
using GUIClipTest = GUIModuleFixture;

// Compares field by field with gtest's float equality, which allows a few units in the last place.
// The checks are non-fatal, so one bad rect reports each wrong field, labelled by what.
void ExpectRect(const Rectf& expected, const Rectf& actual, const char* what)
{
    EXPECT_FLOAT_EQ(expected.x, actual.x) << what;
    EXPECT_FLOAT_EQ(expected.y, actual.y) << what;
    EXPECT_FLOAT_EQ(expected.width, actual.width) << what;
    EXPECT_FLOAT_EQ(expected.height, actual.height) << what;
}

// The event at the top level with the mouse at (30, 10), moved by (5, 5).
InputEvent& BeginWith(GUIState& state, int32_t type)
{
    // This is the state's own event, changed in place. Later clip calls rewrite its mouse fields,
    // so a test reads the converted mouse through the returned reference.
    InputEvent& event = *state.currentEvent;
    event.type = type;
    event.mousePosition[0] = 30.0f;
    event.mousePosition[1] = 10.0f;
    event.mouseDelta[0] = 5.0f;
    event.mouseDelta[1] = 5.0f;
    // Comes after the fields are filled in: whether the mouse is inside is worked out from the
    // position found in the event. Callers close the pass with GUIClipEndTopLevel.
    GUIClipBeginTopLevel(state.clipState, event);
    return event;
}

// Gives the screen fixed sizes, so the viewports and projections below can be worked out by hand.
class ClipScreen : public NullScreenManager
{
public:
    int32_t GetWidth() override { return 320; }
    int32_t GetHeight() override { return 240; }
    // A second display of its own size; no further ones.
    bool GetDisplayRenderingSize(int32_t display, int32_t& width, int32_t& height) override
    {
        // Refusing leaves width and height as the caller had them.
        if (display != 1)
            return false;
        width = 200;
        height = 100;
        return true;
    }
};
} // namespace

TEST_F(GUIClipTest, RegionsAreCutToTheirParents)
{
    GUIState& state = State();
    GUIClipState& clip = state.clipState;
    InputEvent& event = BeginWith(state, kEventMouseDrag);
    // The parent for both cases: x and y from 0 to 200, with the mouse at (30, 10) inside it.
    GUIClipPush(clip, event, Rectf(0, 0, 200, 200), Vector2f(), Vector2f(), false);

    // Cut on the left: the cut moves into the scroll offset, so content stays in place.
    GUIClipPush(clip, event, Rectf(-20, 0, 100, 50), Vector2f(), Vector2f(), false);
    // The pushed rect runs from x = -20 to 80. Cut at the parent's left edge it keeps 0 to 80, so
    // the width falls from 100 to 80.
    ExpectRect(Rectf(0, 0, 80, 50), clip.entries.back().visibleRect, "cut on the left");
    EXPECT_FLOAT_EQ(-20.0f, clip.entries.back().scrollOffset.x);
    // The same 80 units seen from inside the group start at 20, because the first 20 units of
    // content are hidden.
    ExpectRect(Rectf(20, 0, 80, 50), clip.visibleRect, "visible part in the group's coordinates");
    // The mouse at screen (30, 10) is at (50, 10) in the group and inside it.
    EXPECT_FLOAT_EQ(50.0f, event.mousePosition[0]);
    EXPECT_FLOAT_EQ(10.0f, event.mousePosition[1]);
    EXPECT_NE(0, clip.mouseInsideVisibleArea);
    // The way back adds the scroll offset again: 50 + (-20) = 30.
    const Vector2f screen = GUIClipUnclip(clip, Vector2f(50, 10));
    EXPECT_FLOAT_EQ(30.0f, screen.x);
    GUIClipPop(clip, event);

    // Wholly right of the parent: nothing is visible and the mouse is outside.
    GUIClipPush(clip, event, Rectf(300, 0, 50, 50), Vector2f(), Vector2f(), false);
    // The parent ends at x = 200 and the rect starts at 300. The width has to stop at 0 and not
    // turn negative.
    EXPECT_FLOAT_EQ(0.0f, clip.entries.back().visibleRect.width);
    ExpectRect(Rectf(0, 0, 0, 0), clip.visibleRect, "wholly outside");
    EXPECT_EQ(0, clip.mouseInsideVisibleArea);
    GUIClipPop(clip, event);
    // The second pop removes the outer 200 by 200 group. Each push needs its own pop before the
    // top level ends, or the end reports the stack as unbalanced.
    GUIClipPop(clip, event);

    // Afterwards the mouse is absolute again.
    LogCapture capture;
    GUIClipEndTopLevel(clip, event);
    EXPECT_TRUE(capture.Lines().empty());
    EXPECT_FLOAT_EQ(30.0f, event.mousePosition[0]);
    EXPECT_FLOAT_EQ(10.0f, event.mousePosition[1]);
    // The delta of a drag also comes back as it was, since no matrix scaled it in this pass.
    EXPECT_FLOAT_EQ(5.0f, event.mouseDelta[0]);
}

TEST_F(GUIClipTest, AResetPushUndoesTheMatrixScaleAndTakesItsTranslationAsScroll)
{
    GUIState& state = State();
    GUIClipState& clip = state.clipState;
    InputEvent& event = BeginWith(state, kEventMouseDrag);
    Matrix4x4f matrix;
    // Builds a scale of 2 in x and y with a translation of (10, 20), leaving z alone so the matrix
    // can be inverted.
    matrix.SetIdentity();
    matrix.Get(0, 0) = matrix.Get(1, 1) = 2.0f;
    matrix.Get(0, 3) = 10.0f;
    matrix.Get(1, 3) = 20.0f;
    // Has to be set before the push, because a reset push works from the matrix in force at that
    // moment.
    GUIClipSetMatrix(clip, event, matrix);
    // The arguments after the rect are the scroll (3, 4), the render offset (1, 2) and the reset
    // flag. With the reset on, the scroll passed here does not appear in any of the results below.
    GUIClipPush(clip, event, Rectf(0, 0, 100, 50), Vector2f(3, 4), Vector2f(1, 2), true);

    // Half the size, centred on the pushed rect; the translation at half scale is the scroll.
    const GUIClipEntry& entry = clip.entries.back();
    const float tolerance = 1e-4f;
    // At half scale 100 by 50 becomes 50 by 25, and centring gives x = (100 - 50) / 2 = 25 and y =
    // (50 - 25) / 2 = 12.5.
    EXPECT_NEAR(25.0f, entry.visibleRect.x, tolerance);
    EXPECT_NEAR(12.5f, entry.visibleRect.y, tolerance);
    EXPECT_NEAR(50.0f, entry.visibleRect.width, tolerance);
    EXPECT_NEAR(25.0f, entry.visibleRect.height, tolerance);
    // The translation over the scale: 10 / 2 = 5 and 20 / 2 = 10. There is no parent scroll, so
    // the accumulated values are the same.
    EXPECT_NEAR(5.0f, entry.scrollOffset.x, tolerance);
    EXPECT_NEAR(10.0f, entry.scrollOffset.y, tolerance);
    EXPECT_NEAR(5.0f, entry.accumulatedScrollOffset.x, tolerance);
    EXPECT_NEAR(10.0f, entry.accumulatedScrollOffset.y, tolerance);
    // Render offset plus scroll plus the visible origin.
    EXPECT_NEAR(31.0f, entry.accumulatedRenderOffset.x, tolerance);
    // In x 1 + 5 + 25 = 31, in y 2 + 10 + 12.5 = 24.5.
    EXPECT_NEAR(24.5f, entry.accumulatedRenderOffset.y, tolerance);
    GUIClipPop(clip, event);
}

TEST_F(GUIClipTest, OnlyScrollWheelDeltasSurviveRegionsAndMatrices)
{
    Matrix4x4f doubled;
    // z keeps a scale of 1; a scale of 0 there would make the matrix singular, and
    // GUIClipSetMatrix refuses such a matrix.
    doubled.SetScale(Vector3f(2, 2, 1));
    const struct
    {
        int32_t type;
        // Both start at 5. The drag is halved by the doubling matrix, 5 / 2 = 2.5, while the
        // wheel's delta is an amount of scrolling and not a distance on screen, so it stays 5.
        float deltaAfter;
    } cases[] = {
        {kEventScrollWheel, 5.0f},
        {kEventMouseDrag, 2.5f},
    };
    for (const auto& c : cases)
    {
        GUIState& state = State();
        InputEvent& event = BeginWith(state, c.type);
        GUIClipPush(state.clipState, event, Rectf(10, 10, 100, 100), Vector2f(), Vector2f(), false);
        // Set while a region is open, so the event passes through a push, a change of matrix and a
        // pop under the new matrix.
        GUIClipSetMatrix(state.clipState, event, doubled);
        GUIClipPop(state.clipState, event);
        EXPECT_FLOAT_EQ(c.deltaAfter, event.mouseDelta[0]) << c.type;
        // With the region popped only the matrix is left, and it maps the absolute 2 to 2 / 2 = 1.
        EXPECT_FLOAT_EQ(1.0f, GUIClipClip(state.clipState, Vector2f(2, 2)).x);
        EXPECT_FLOAT_EQ(2.0f, state.clipState.scale);
        GUIClipEndTopLevel(state.clipState, event);
        // Ending the top level puts the scale back to 1, so the next case does not inherit the
        // doubling.
        EXPECT_FLOAT_EQ(1.0f, state.clipState.scale);
    }
}

TEST_F(GUIClipTest, MisuseIsReportedAndChangesNothing)
{
    GUIState& state = State();
    GUIClipState& clip = state.clipState;
    InputEvent& event = BeginWith(state, kEventMouseDown);
    LogCapture capture;

    // The stack is still empty here, so there is nothing to pop.
    GUIClipPop(clip, event);
    EXPECT_TRUE(capture.Contains(kGUIClipInvalidPopMessage));

    Matrix4x4f flat;
    // A z scale of 0 flattens space and has no inverse, which the clip code would need to bring
    // the mouse into GUI coordinates.
    flat.SetScale(Vector3f(2, 2, 0));
    GUIClipSetMatrix(clip, event, flat);
    EXPECT_TRUE(capture.Contains(kGUIClipInvalidMatrixMessage));
    // The refused matrix must not be stored, not even in part.
    EXPECT_TRUE(clip.guiMatrix.CompareApproximately(Matrix4x4f()));

    // Unbalanced pushes: reported and emptied at the end, except for used and ignored events.
    GUIClipPush(clip, event, Rectf(0, 0, 10, 10), Vector2f(), Vector2f(), false);
    // For a used event the end neither reports the entry nor drops it, which is why the second
    // end, as a mouse press, still finds it.
    event.type = kEventUsed;
    GUIClipEndTopLevel(clip, event);
    EXPECT_FALSE(capture.Contains(kGUIClipUnbalancedMessage));
    event.type = kEventMouseDown;
    GUIClipEndTopLevel(clip, event);
    EXPECT_EQ(1u, capture.Count(kGUIClipUnbalancedMessage));
    EXPECT_TRUE(clip.entries.empty());
    // One line each for the pop, the matrix and the unbalanced push. A further message from any of
    // these calls would raise the count.
    EXPECT_EQ(3u, capture.Lines().size());
}

TEST_F(GUIClipTest, RepaintLoadsThePixelProjectionAndTheClipTextureMatrix)
{
    ScopedMainRecordingDevice device;
    ClipScreen screen;
    // The screen is a local that is only pointed to, so it has to be taken out again before the
    // test returns.
    SetScreenManager(&screen);
    GUIState& state = State();
    InputEvent& event = BeginWith(state, kEventRepaint);
    GUIClipPush(state.clipState, event, Rectf(10, 20, 100, 50), Vector2f(), Vector2f(), false);

    // The viewport covers the whole screen. The group's position is carried by the projection
    // alone.
    EXPECT_EQ(RectInt(0, 0, 320, 240), device.Get().GetViewport());
    // The group's origin lands on screen (10, 20), y down from the top.
    const Vector3f origin = device.Get().GetProjectionMatrix().MultiplyPoint3(Vector3f(0, 0, 0));
    // Clip space runs from -1 to 1: x is 10 / 320 * 2 - 1 = -0.9375. GUI y grows downwards and
    // clip space y upwards, so y is subtracted: 1 - 20 / 240 * 2 = 0.8333.
    EXPECT_NEAR(10.0f / 320.0f * 2.0f - 1.0f, origin.x, 1e-5f);
    EXPECT_NEAR(1.0f - 20.0f / 240.0f * 2.0f, origin.y, 1e-5f);
    EXPECT_TRUE(device.Get().GetViewMatrix().CompareApproximately(Matrix4x4f()));

    // The visible rect maps onto the clip texture's opaque texels.
    int32_t index = -1;
    // Fatal on purpose: with the name not found, index would stay -1 and the lookup below would
    // read outside the array.
    ASSERT_TRUE(FindBuiltinMatrixParam("tolva_GUIClipTextureMatrix", &index));
    const Matrix4x4f& clipMatrix = device.Get().GetBuiltinParamValues().matrices[index];
    const Vector3f low = clipMatrix.MultiplyPoint3(Vector3f(0, 0, 0));
    const Vector3f high = clipMatrix.MultiplyPoint3(Vector3f(100, 50, 0));
    // The group's corners (0, 0) and (100, 50) land at 1/16 and 15/16, for example 100 * 0.875 /
    // 100 + 0.0625 = 0.9375.
    EXPECT_NEAR(0.0625f, low.x, 1e-6f);
    EXPECT_NEAR(0.0625f, low.y, 1e-6f);
    EXPECT_NEAR(0.9375f, high.x, 1e-6f);
    EXPECT_NEAR(0.9375f, high.y, 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, low.z);
    EXPECT_TRUE(device.Get().GetBuiltinParamValues().stateDirty);

    GUIClipPop(state.clipState, event);
    GUIClipEndTopLevel(state.clipState, event);
    SetScreenManager(nullptr);
}

TEST_F(GUIClipTest, AtTheTopLevelTheMouseIsInsideTheVisibleAndTopLevelRectsTogether)
{
    Matrix4x4f doubled, halved, shifted;
    doubled.SetScale(Vector3f(2, 2, 1));
    // The mouse is compared in GUI coordinates, after the matrix is undone. At identity x runs
    // from -10000 up to but not including 30000. Doubled, the visible part is -5000 to 15000, and
    // a mouse at 50000 becomes 25000, inside only the top-level rect. Halved, the visible part is
    // -20000 to 60000, and 31000 becomes 62000, outside.
    halved.SetScale(Vector3f(0.5f, 0.5f, 1));
    // Far enough that the moved visible rect, -110000 to -70000, has no point in common with the
    // top-level rect.
    shifted.SetTranslate(Vector3f(100000, 0, 0));
    const struct
    {
        const char* what;
        const Matrix4x4f* matrix;
        float mouseX;
        bool inside;
    } cases[] = {
        {"identity, on screen", nullptr, 30.0f, true},
        {"identity, at the top-level rect's left edge", nullptr, -10000.0f, true},
        {"identity, at its right edge", nullptr, 30000.0f, false},
        // Scaled up, the visible rect shrinks inside the top-level rect; the top-level rect
        // still counts.
        {"doubled, beyond the visible rect but inside the top-level one", &doubled, 50000.0f, true},
        {"doubled, beyond both", &doubled, 70000.0f, false},
        // Scaled down, the visible rect grows past the top-level rect.
        {"halved, inside the grown visible rect", &halved, 25000.0f, true},
        {"halved, beyond it", &halved, 31000.0f, false},
        // Moved far away, the two rects do not meet: only the visible rect counts.
        {"shifted, inside the moved visible rect", &shifted, 0.0f, true},
        {"shifted, inside only the top-level rect", &shifted, 100000.0f, false},
    };
    for (const auto& c : cases)
    {
        GUIState& state = State();
        InputEvent& event = *state.currentEvent;
        event.type = kEventMouseMove;
        event.mousePosition[0] = c.mouseX;
        event.mousePosition[1] = 0.0f;
        event.mouseDelta[0] = event.mouseDelta[1] = 0.0f;
        GUIClipBeginTopLevel(state.clipState, event);
        // Without a matrix the case checks what GUIClipBeginTopLevel worked out by itself.
        if (c.matrix != nullptr)
            GUIClipSetMatrix(state.clipState, event, *c.matrix);
        EXPECT_EQ(c.inside, state.clipState.mouseInsideVisibleArea != 0) << c.what;
        GUIClipEndTopLevel(state.clipState, event);
    }
}

TEST_F(GUIClipTest, AnEmptyClipRectScalesToInfinity)
{
    const struct
    {
        // A size of zero and a negative one are both empty. Each axis is decided alone, so a rect
        // can be empty in one and scale normally in the other.
        Rectf rect;
        bool infiniteX, infiniteY;
    } cases[] = {
        {Rectf(0, 0, 0, 10), true, false},
        {Rectf(0, 0, 10, -1), false, true},
        {Rectf(4, 8, 10, 20), false, false},
    };
    for (const auto& c : cases)
    {
        const Matrix4x4f m = MakeGUIClipTextureMatrix(c.rect);
        // The sign matters: dividing 0.875 by a height of -1 would give a finite negative scale
        // instead of positive infinity.
        EXPECT_EQ(c.infiniteX, std::isinf(m.Get(0, 0)) && m.Get(0, 0) > 0) << c.rect.width;
        EXPECT_EQ(c.infiniteY, std::isinf(m.Get(1, 1)) && m.Get(1, 1) > 0) << c.rect.height;
        if (!c.infiniteX)
        {
            // For the last rect the scale is 0.875 / 10 = 0.0875 and the offset 0.0625 - 4 *
            // 0.0875 = -0.2875, so x = 4 gives 0.0625 and x = 14 gives 0.9375. An infinite axis is
            // left out, as 0 times infinity is not a number.
            EXPECT_FLOAT_EQ(0.875f / c.rect.width, m.Get(0, 0));
            EXPECT_FLOAT_EQ(0.0625f - c.rect.x * m.Get(0, 0), m.Get(0, 3));
        }
        // The z row ignores the input and yields 1 for each point.
        EXPECT_FLOAT_EQ(0.0f, m.Get(2, 2));
        EXPECT_FLOAT_EQ(1.0f, m.Get(2, 3));
    }
}

TEST_F(GUIClipTest, RepaintCoversTheActiveRenderTargetOrElseTheScreen)
{
    ScopedMainRecordingDevice device;
    ClipScreen screen;
    SetScreenManager(&screen);
    GfxDevice& gfx = device.Get();
    RenderSurfaceBase* color = gfx.AllocRenderSurface(true);
    RenderSurfaceBase* depth = gfx.AllocRenderSurface(false);
    color->width = depth->width = 64;
    color->height = depth->height = 32;
    // The texture case has to be last, because its targets stay bound from then on. It uses
    // display 1, whose 200 by 100 would show up if the display won over the bound target.
    const struct
    {
        bool intoTexture;
        int32_t display;
        RectInt viewport;
    } cases[] = {
        {false, 0, RectInt(0, 0, 320, 240)},
        {false, 1, RectInt(0, 0, 200, 100)},
        {true, 1, RectInt(0, 0, 64, 32)},
    };
    for (const auto& c : cases)
    {
        if (c.intoTexture)
        {
            RenderTargetSetup setup;
            setup.color[0] = color;
            setup.colorCount = 1;
            setup.depth = depth;
            gfx.SetRenderTargets(setup);
        }
        GUIState& state = State(c.display);
        InputEvent& event = BeginWith(state, kEventRepaint);
        GUIClipPush(state.clipState, event, Rectf(0, 0, 16, 8), Vector2f(), Vector2f(), false);
        EXPECT_EQ(c.viewport, gfx.GetViewport()) << c.intoTexture << " display " << c.display;
        GUIClipPop(state.clipState, event);
        GUIClipEndTopLevel(state.clipState, event);
    }
    RenderTargetSetup none;
    // An empty setup unbinds both surfaces, so they are no longer targets when they are freed.
    gfx.SetRenderTargets(none);
    gfx.DeallocRenderSurface(color);
    gfx.DeallocRenderSurface(depth);
    SetScreenManager(nullptr);
}
