// The canvas scaler: each mode's factor and reference pixels per unit on a screen the test sets,
// what it leaves alone, its clamping setters and the reset on disable.
#include <gtest/gtest.h>

#include <cmath>

#include "EngineObjectSettings.h"
#include "UITestWorld.h"
#include "api/display/Display.h"
#include "player/platform/PlayerShell.h"
#include "player/platform/ScreenManager.h"
#include "ui/core/CanvasScaler.h"

namespace UITests
{
namespace
{
// Stands in for the platform's screen so that a test picks the size and DPI. Its fields are read
// on each call, so changing one takes effect at the scaler's next step.
class ScalerScreen : public NullScreenManager
{
public:
    // At 1600 x 1200 both axes are twice the 800 x 600 reference that the expected factors imply,
    // so the untouched screen gives factor 2.
    int32_t width = 1600;
    int32_t height = 1200;
    // Zero stands for an unknown DPI and sends the scaler to its fallback value.
    float dpi = 0.0f;
    int32_t GetWidth() override { return width; }
    int32_t GetHeight() override { return height; }
    float GetDPI() override { return dpi; }
};

// A second display of 1000 x 500 rendering pixels behind the handle 2.
class TwoDisplayShell : public NullPlayerShell
{
public:
    int32_t GetDisplayCount() override { return 2; }
    void ActivateDisplay(const void* display, int32_t* width, int32_t* height) override
    {
        // For other handles width and height stay as the caller set them. Only the second display
        // reports a size of its own.
        if (display == reinterpret_cast<const void*>(uintptr_t(2)))
        {
            *width = 1000;
            *height = 500;
        }
    }
};

// The scaler with its frame step reachable from the tests.
class SteppedScaler : public CanvasScaler
{
    CIL_CLASS(SteppedScaler, CanvasScaler)
public:
    SteppedScaler() {}
    // Runs one frame's work on demand, so a test decides exactly when the scaler looks at the
    // screen and canvas again.
    CIL_METHOD(public, void, Step, ()) { Update(); }
};

// Describes the subclass to the runtime's image builder, because NewScaler adds SteppedScaler and
// not the library's CanvasScaler.
const EngineTests::TestScripts gScalerScripts([](cilnat::ImageBuilder& image) {
    image.Class<SteppedScaler>("UITests", "SteppedScaler");
});

class CanvasScalerTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        SetScreenManager(&m_Screen);
        m_Canvas = NewCanvas("Canvas");
        // Mode 0 lets the scaler's own modes apply. With mode 2, the world canvas used further
        // down, the scale mode is ignored.
        EngineTests::SetCanvasRenderMode(m_Canvas, 0);
    }
    void TearDown() override
    {
        // The world goes first, while m_Screen is still installed. The manager is then reset
        // because m_Screen dies with the fixture and the global pointer would dangle.
        UITest::TearDown();
        SetScreenManager(nullptr);
    }
    Ref<SteppedScaler> NewScaler(Ref<Component> on) { return Add<SteppedScaler>(on); }

    ScalerScreen m_Screen;
    Ref<Canvas> m_Canvas;
};

TEST_F(CanvasScalerTest, ScaleWithScreenFollowsTheMatchModeAndWeight)
{
    struct Case
    {
        int32_t width, height;
        ScreenMatchMode mode;
        float weight;
        float factor;
    };
    // On 1600 x 600 the width ratio is 1600 / 800 = 2 and the height ratio 600 / 600 = 1. Weight 0
    // takes the width, weight 1 the height. Weight 0.5 gives sqrt(2), the geometric mean, where a
    // linear blend would give 1.5. FitInside takes the smaller ratio and FillScreen the larger,
    // whatever the weight.
    const Case cases[] = {
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 0.0f, 2.0f},
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 0.3f, 2.0f},
        {1600, 1200, ScreenMatchMode::BlendWidthHeight, 1.0f, 2.0f},
        {1600, 600, ScreenMatchMode::BlendWidthHeight, 0.0f, 2.0f},
        {1600, 600, ScreenMatchMode::BlendWidthHeight, 1.0f, 1.0f},
        {1600, 600, ScreenMatchMode::BlendWidthHeight, 0.5f, std::sqrt(2.0f)},
        // The weight is clamped to [0, 1].
        {1600, 600, ScreenMatchMode::BlendWidthHeight, 7.0f, 1.0f},
        {1600, 600, ScreenMatchMode::FitInside, 0.0f, 1.0f},
        {1600, 600, ScreenMatchMode::FillScreen, 0.0f, 2.0f},
    };
    Ref<SteppedScaler> scaler = NewScaler(m_Canvas);
    scaler->set_uiScaleMode(CanvasScaleMode::ScaleWithScreen);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " mode " << int(c.mode) << " weight " << c.weight);
        m_Screen.width = c.width;
        m_Screen.height = c.height;
        scaler->set_screenMatchMode(c.mode);
        scaler->set_matchWidthOrHeight(c.weight);
        scaler->Step();
        EXPECT_NEAR(m_Canvas->get_scaleFactor(), c.factor, 1e-5f);
        // The screen size moves only the scale factor; the reference pixels per unit keep their
        // default of 100.
        EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 100.0f);
    }
}

// A canvas on a further display scales by that display's rendering size; a target display
// outside the list falls back to the screen.
TEST_F(CanvasScalerTest, ScaleWithScreenUsesTheTargetDisplaysRenderingSize)
{
    TwoDisplayShell shell;
    SetPlayerShell(&shell);
    // The display list is static and shared with other tests, so it is kept here and put back at
    // the end. The checks in between are EXPECTs, which do not return early, so the restore is
    // reached even when one fails.
    Ref<cilnat::Array<Ref<Display>>> saved = Display::displayList.Get();
    // The target display is an index into this array, so index 1 is the display with handle 2, the
    // one TwoDisplayShell gives a size.
    Ref<cilnat::Array<Ref<Display>>> displays = cilnat::Array<Ref<Display>>::New(2);
    (*displays)[0] = cilnat::NewObject<Display>(reinterpret_cast<void*>(uintptr_t(1)));
    (*displays)[1] = cilnat::NewObject<Display>(reinterpret_cast<void*>(uintptr_t(2)));
    Display::displayList = displays;

    struct Case
    {
        int32_t targetDisplay;
        float factor;
    };
    // Match mode and weight stay at their defaults, which scale by width: 1000 / 800 = 1.25 for
    // display 1. Index 0 gives the screen's 1600 / 800 = 2. Indices 2 and 7 lie past the two
    // entries and give the screen's factor too. Display 1 comes first, so the return to 2 is a
    // real change.
    const Case cases[] = {{1, 1000.0f / 800.0f}, {0, 2.0f}, {2, 2.0f}, {7, 2.0f}};
    Ref<SteppedScaler> scaler = NewScaler(m_Canvas);
    scaler->set_uiScaleMode(CanvasScaleMode::ScaleWithScreen);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.targetDisplay);
        EngineTests::SetCanvasTargetDisplay(m_Canvas, c.targetDisplay);
        scaler->Step();
        EXPECT_NEAR(m_Canvas->get_scaleFactor(), c.factor, 1e-5f);
    }
    Display::displayList = saved;
    // The shell is a local of this test and must be uninstalled before it goes out of scope.
    SetPlayerShell(nullptr);
}

TEST_F(CanvasScalerTest, FixedPhysicalSizeUsesTheScreenDpiOrTheFallback)
{
    Ref<SteppedScaler> scaler = NewScaler(m_Canvas);
    scaler->set_uiScaleMode(CanvasScaleMode::FixedPhysicalSize);
    m_Screen.dpi = 326.0f;
    scaler->Step();
    // The default unit counts 72 to the inch, so the factor is DPI / 72. The reference pixels per
    // unit become 100 * 72 / 96 = 75, with 96 as the default sprite DPI.
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 326.0f / 72.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 75.0f);

    m_Screen.dpi = 0.0f;
    scaler->set_fallbackScreenDPI(144.0f);
    scaler->Step();
    // With a screen DPI of 0 the fallback is used: 144 / 72 = 2.
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 2.0f);

    scaler->set_physicalUnit(PhysicalUnit::Centimeters);
    scaler->Step();
    // An inch holds 2.54 centimetres, so the factor is about 56.7 and the reference pixels per
    // unit about 2.65.
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 144.0f / 2.54f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 100.0f * 2.54f / 96.0f);
}

TEST_F(CanvasScalerTest, FixedPixelSizeAndWorldSpace)
{
    // No mode is set here: the default one passes the scaler's own factor and reference pixels per
    // unit straight to the canvas.
    Ref<SteppedScaler> scaler = NewScaler(m_Canvas);
    scaler->set_scaleFactor(3.0f);
    scaler->set_referencePixelsPerUnit(50.0f);
    scaler->set_dynamicPixelsPerUnit(4.0f);
    scaler->Step();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 3.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 50.0f);

    // A world canvas takes the dynamic pixels per unit whatever the mode says.
    EngineTests::SetCanvasRenderMode(m_Canvas, 2);
    scaler->set_uiScaleMode(CanvasScaleMode::ScaleWithScreen);
    scaler->Step();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 4.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 50.0f);
}

TEST_F(CanvasScalerTest, NestedCanvasAndObjectWithoutCanvasAreLeftAlone)
{
    Ref<Canvas> nested = NewCanvas("Nested");
    nested->get_transform()->SetParent(m_Canvas->get_transform(), false);
    // The scaler acts on root canvases only, so the test means nothing unless the canvas really
    // became nested.
    ASSERT_FALSE(nested->get_isRootCanvas());
    Ref<SteppedScaler> nestedScaler = NewScaler(nested);
    nestedScaler->set_scaleFactor(3.0f);
    nestedScaler->Step();
    // The 3 set on the nested scaler reaches neither canvas: the nested one reports its root's
    // factor, still 1.
    EXPECT_FLOAT_EQ(nested->get_scaleFactor(), m_Canvas->get_scaleFactor());
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 1.0f);

    // Without a canvas on the object, both the frame step and the reset on disable must pass
    // quietly, with no error logged.
    Ref<SteppedScaler> bare = NewScaler(NewRect("Bare"));
    bare->set_scaleFactor(3.0f);
    bare->Step();
    bare->set_enabled(false);
    EXPECT_TRUE(ErrorLogs().empty());
}

TEST_F(CanvasScalerTest, SettersClampAndDisablingResetsTheCanvas)
{
    Ref<SteppedScaler> scaler = NewScaler(m_Canvas);
    scaler->set_referenceResolution(Vector2(0.0f, -0.000001f));
    // A component too close to zero is moved out to 0.00001 with its sign kept, which keeps the
    // later division by it finite. Negative zero counts as positive, as the next call shows.
    EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(scaler->get_referenceResolution().y, -0.00001f);
    scaler->set_referenceResolution(Vector2(-0.0f, 0.5f));
    EXPECT_EQ(scaler->get_referenceResolution().x, 0.00001f);
    EXPECT_EQ(scaler->get_referenceResolution().y, 0.5f);
    scaler->set_scaleFactor(0.0f);
    // The scale factor has a floor of 0.01 and the sprite DPI one of 1.
    EXPECT_EQ(scaler->get_scaleFactor(), 0.01f);
    scaler->set_defaultSpriteDPI(0.5f);
    EXPECT_EQ(scaler->get_defaultSpriteDPI(), 1.0f);

    scaler->set_scaleFactor(2.5f);
    scaler->set_referencePixelsPerUnit(40.0f);
    scaler->Step();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 2.5f);

    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 100.0f);

    // Enabling applies the mode at once, without waiting for a frame.
    scaler->set_enabled(true);
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 2.5f);
    EXPECT_FLOAT_EQ(m_Canvas->get_referencePixelsPerUnit(), 40.0f);

    // Values reach the canvas only when the computed value changes.
    m_Canvas->set_scaleFactor(7.0f);
    scaler->Step();
    EXPECT_FLOAT_EQ(m_Canvas->get_scaleFactor(), 7.0f);
}
} // namespace
} // namespace UITests
