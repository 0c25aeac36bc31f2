// The screen manager's shared behaviour: resolution requests filled from the current values,
// the pointer-inside record, default and allowed orientations, focus, and the one
// lower-resolution blit texture.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/recording/GfxDeviceRecording.h"
#include "graphics/rendertextures/LowerResBlitTexture.h"
#include "player/platform/ScreenManager.h"

namespace
{
class PlatformScreen final : public ScreenManager
{
public:
    int32_t GetWidth() override { return 1334; }
    int32_t GetHeight() override { return 750; }
    int32_t GetCurrentDisplay() override { return 0; }
    void SetCurrentDisplay(int32_t) override {}
    bool IsStereoscopic() override { return false; }
    // The display's mode differs from the size rendered at: only its refresh rate is used.
    ScreenResolution GetCurrentResolution() override { return ScreenResolution{2668, 1500, 60}; }
    void SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override
    {
        applied = ScreenResolution{width, height, refreshRate};
        appliedFullScreen = fullScreen;
        ++applyCount;
    }
    void ApplyCursorLock(int32_t mode) override { cursorLocks.push_back(mode); }

    ScreenResolution applied;
    bool appliedFullScreen = false;
    int applyCount = 0;
    std::vector<int32_t> cursorLocks;
};
} // namespace

TEST(ScreenManagerBase, ARequestFillsMissingValuesFromTheCurrentOnesAndAppliesOnce)
{
    PlatformScreen screen;
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    screen.StoreResolutionRequest(-1, 720, -1, -1);
    EXPECT_TRUE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.applied.width, 1334);
    EXPECT_EQ(screen.applied.height, 720);
    EXPECT_EQ(screen.applied.refreshRate, 60);
    EXPECT_FALSE(screen.appliedFullScreen);
    EXPECT_FALSE(screen.ApplyRequestedResolution());
    EXPECT_EQ(screen.applyCount, 1);

    // Through the script-facing form: a full-screen request counts only as 1.
    screen.RequestResolution(800, 600, true, 30);
    EXPECT_TRUE(screen.ApplyPendingScreenChange());
    EXPECT_TRUE(screen.appliedFullScreen);
    EXPECT_EQ(screen.applied.refreshRate, 30);
}

// Re-applying the screen settings (after a quality change of antialiasing or vertical sync)
// requests the pending values where there are some and the current ones elsewhere; the
// request is applied by the next apply step, like any other.
TEST(ScreenManagerBase, ReapplyingRequestsThePendingOrCurrentValues)
{
    struct Case
    {
        int32_t width, height, fullScreen, refreshRate;
        ScreenResolution expected;
        bool expectedFullScreen;
    };
    const Case cases[] = {
        {-1, -1, -1, -1, {1334, 750, 60}, false},
        {-1, 720, -1, -1, {1334, 720, 60}, false},
        {800, 600, 1, 30, {800, 600, 30}, true},
        {-1, -1, 0, -1, {1334, 750, 60}, false},
    };
    for (const Case& c : cases)
    {
        PlatformScreen screen;
        screen.StoreResolutionRequest(c.width, c.height, c.fullScreen, c.refreshRate);
        screen.RequestCurrentOrPendingResolution();
        ASSERT_TRUE(screen.ApplyRequestedResolution()) << c.width << "x" << c.height;
        EXPECT_EQ(screen.applied.width, c.expected.width);
        EXPECT_EQ(screen.applied.height, c.expected.height);
        EXPECT_EQ(screen.applied.refreshRate, c.expected.refreshRate);
        EXPECT_EQ(screen.appliedFullScreen, c.expectedFullScreen);
        EXPECT_FALSE(screen.ApplyRequestedResolution());
    }
}

// Without a cursor of its own the screen reports it visible and unlocked, whatever is set.
TEST(ScreenManagerBase, TheCursorIsVisibleAndUnlockedWithoutAPlatformCursor)
{
    PlatformScreen screen;
    EXPECT_TRUE(screen.GetCursorVisible());
    EXPECT_EQ(screen.GetCursorLockState(), 0);
    screen.ApplyCursorVisibility(false);
    screen.ScreenManager::ApplyCursorLock(1);
    screen.UpdatePointerInsideWindow(Vector2f(10, 10));
    EXPECT_TRUE(screen.GetCursorVisible());
    EXPECT_EQ(screen.GetCursorLockState(), 0);
}

// Without a sleeping screen the timeout reads "never" whatever is set.
TEST(ScreenManagerBase, TheSleepTimeoutIsNeverWithoutAPlatformIdleTimer)
{
    PlatformScreen screen;
    ScreenManager& base = screen;
    for (int32_t timeout : {-1, 0, 15, 300})
    {
        base.SetSleepTimeout(timeout);
        EXPECT_EQ(base.GetSleepTimeout(), -1) << timeout;
    }
}

TEST(ScreenManagerBase, ThePointerIsInsideOnlyWithinTheScreen)
{
    PlatformScreen screen;
    struct Case
    {
        float x, y;
        bool inside;
    };
    const Case cases[] = {{0, 0, true}, {1334, 10, false}, {1333.5f, 749.5f, true}, {-0.5f, 10, false}, {10, 750, false}};
    for (const Case& c : cases)
    {
        screen.UpdatePointerInsideWindow(Vector2f(c.x, c.y));
        EXPECT_EQ(screen.GetPointerInsideWindow(), c.inside) << c.x << "," << c.y;
    }
    // Without displays of the platform's, only display 0 has a rectangle: the screen's.
    EXPECT_EQ(screen.GetDisplayRect(0).width, 1334.0f);
    EXPECT_EQ(screen.GetDisplayRect(0).height, 750.0f);
    EXPECT_EQ(screen.GetDisplayRect(1).width, 0.0f);
    EXPECT_EQ(screen.GetDisplayRect(1).height, 0.0f);
    screen.SetHasFocus(true);
    EXPECT_TRUE(screen.cursorLocks.empty());
    screen.SetHasFocus(false);
    ASSERT_EQ(screen.cursorLocks.size(), 1u);
    EXPECT_EQ(screen.cursorLocks[0], 0);
}

TEST(ScreenManagerBase, OrientationsFollowTheSettingsAndTheDefaultTable)
{
    PlatformScreen screen;
    const int32_t requested[] = {1, 2, 4, 3};
    for (int32_t setting = 0; setting < 4; ++setting)
    {
        screen.ApplyDefaultOrientation(setting);
        EXPECT_EQ(screen.GetPendingOrientation(), requested[setting]) << setting;
    }
    screen.RequestOrientation(0);
    screen.ApplyDefaultOrientation(4);
    EXPECT_EQ(screen.GetPendingOrientation(), 0);
    screen.SetAllowedOrientation(8, true);
    screen.SetAllowedOrientation(2, true);
    screen.SetAllowedOrientation(8, false);
    EXPECT_EQ(screen.GetAllowedOrientationMask(), 2u);
    // Without player settings nothing is allowed.
    screen.SetAllowedOrientationsFromPlayerSettings();
    EXPECT_EQ(screen.GetAllowedOrientationMask(), 0u);
    EXPECT_EQ(screen.GetScreenOrientation(), 1);
    screen.SetScreenOrientation(3);
    EXPECT_EQ(screen.GetScreenOrientation(), 3);
}

TEST(ScreenManagerBase, TheLowerResolutionBlitTextureIsMadeOnceAndHidden)
{
    PlatformScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(screen.GetLowerResBlitTexture(), texture);
    EXPECT_EQ(texture->GetHideFlags(), 61u);
    EXPECT_NE(texture->GetInstanceID(), 0);
    EXPECT_EQ(texture->GetDimension(), 2);
    EXPECT_EQ(texture->GetImageCount(), 1);
    texture->SetSize(667, 375);
    EXPECT_EQ(texture->GetDataWidth(), 667);
    EXPECT_EQ(texture->GetType()->persistentTypeID, kLowerResBlitTextureClassID);
    DestroySingleObject(texture);
}

// The texture ID may name the display's own buffer: the back end forgets the native texture
// before the ID itself is freed.
TEST(ScreenManagerBase, DestroyingTheBlitTextureUnregistersItsNativeTextureFirst)
{
    GfxDeviceRecording device;
    SetTextureDevice(&device);
    PlatformScreen screen;
    LowerResBlitTexture* texture = screen.GetLowerResBlitTexture();
    ASSERT_NE(texture, nullptr);
    texture->SetTextureID(TextureID(4711));
    device.ClearCalls();
    DestroySingleObject(texture);
    const std::vector<std::string> calls = device.GetCallTexts();
    SetTextureDevice(nullptr);
    const auto unregistered = std::find(calls.begin(), calls.end(), "UnregisterNativeTexture(tex:4711)");
    ASSERT_NE(unregistered, calls.end()) << ::testing::PrintToString(calls);
    const auto freed = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("FreeTextureID", 0) == 0; });
    EXPECT_LT(unregistered - calls.begin(), freed - calls.begin()) << ::testing::PrintToString(calls);
}
