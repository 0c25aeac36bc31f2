/*
 * Drives the iPhone screen manager both through the free functions the shell calls, such as
 * UpdateScreenSizeAndOrientation, and through the manager's own methods. Both sides work on one
 * global screen state, so a size reported by the shell shows up in the manager's getters, and a
 * resolution requested by a script shows up in the state. The fixture resets that state and
 * installs recording neighbours around the manager's lifetime. Calls towards the rest of the
 * player are noted as short strings, which lets tests check their number and order. The last test
 * covers notices that are raised first and sent later in a pass.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apple/Device.h"
#include "objects/application/ApplicationPause.h"
#include "objects/messages/MessageIdentifier.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellNeighbours.h"
#include "support/LogCapture.h"

namespace
{
// Notes the calls the shell layer makes outwards, in order. The two settings getters return fixed
// values, true and 15, chosen so that an override of false or 4 can be told apart from them.
class RecordingNeighbours : public NullShellNeighbours
{
public:
    void RefreshEnabledOrientations() override { calls.push_back("refresh orientations"); }
    void ShowKeyboard() override { calls.push_back("keyboard"); }
    void FireDisplayListChanged() override { calls.push_back("display list"); }
    bool HasGfxDevice() override { return hasDevice; }
    void CamerasScreenSizeChanged() override { calls.push_back("cameras"); }
    bool GetHideHomeIndicatorSetting() override { return true; }
    int32_t GetDeferredSystemGestureEdgesSetting() override { return 15; }
    void HideHomeIndicatorChanged() override { calls.push_back("home indicator"); }
    void DeferSystemGesturesChanged() override { calls.push_back("gestures"); }

    std::vector<std::string> calls;
    // False at first, so size changes leave no "cameras" entry until a test switches it on.
    bool hasDevice = false;
};

class ScreenManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetScreenStateForTests();
        SetShellNeighbours(&neighbours);
        InitializeScreenManager();
        // Fetched after InitializeScreenManager, because the getter returns null while no manager
        // exists.
        screen = GetScreenManagerIPhone();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        // The neighbours object is a member of the fixture and dies with it, so the global pointer
        // must be cleared here.
        SetShellNeighbours(nullptr);
        ResetScreenStateForTests();
        // The idle timer belongs to the device and not to the screen state, so the reset above is
        // not relied on to switch it back on.
        Device::SetIdleTimerEnabled(true);
    }

    RecordingNeighbours neighbours;
    ScreenManagerIPhone* screen = nullptr;
};
} // namespace

TEST_F(ScreenManagerTest, IsThePlayersScreenFromInitializeToRelease)
{
    EXPECT_EQ(&GetScreenManager(), static_cast<ScreenManager*>(screen));
    ReleaseScreenManager();
    EXPECT_EQ(GetScreenManagerIPhone(), nullptr);
    // After the release the player still gets a screen manager reference, only to a different
    // object.
    EXPECT_NE(&GetScreenManager(), static_cast<ScreenManager*>(screen));
    // Leaves a live manager for TearDown to release, and refreshes the pointer, since the new
    // object may sit at another address.
    InitializeScreenManager();
    screen = GetScreenManagerIPhone();
}

TEST_F(ScreenManagerTest, ReportedOrientationIsCorrectedToTheSizes)
{
    struct Case
    {
        int32_t width, height, reported, stored;
    };
    // The sizes win over the reported value: wider than high allows 3 or 4, higher than wide
    // allows 1 or 2. So 1 becomes 3 and 2 becomes 4 on 1024 x 768, while 3 becomes 2 and 4 becomes
    // 1 on 768 x 1024. The two mappings are not inverses: 1 goes to 3, but 3 goes to 2. A square
    // screen keeps the report, and 0 stays 0 whatever the sizes.
    const Case cases[] = {
        {1024, 768, 1, 3}, {1024, 768, 2, 4}, {768, 1024, 3, 2}, {768, 1024, 4, 1},
        {1024, 768, 3, 3}, {768, 1024, 1, 1}, {800, 800, 3, 3}, {1024, 768, 0, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UpdateScreenSizeAndOrientation(c.width, c.height, c.reported), c.stored);
        EXPECT_EQ(screen->GetScreenOrientation(), c.stored);
        EXPECT_EQ(GetScreenState().systemWidth, c.width);
    }
    UpdateScreenSizeAndOrientation(1024, 768, 1);
    EXPECT_EQ(screen->GetWidth(), 1024);
    EXPECT_EQ(screen->GetHeight(), 768);
    const ScreenResolution current = screen->GetCurrentResolution();
    EXPECT_EQ(current.width, 1024);
    EXPECT_EQ(current.refreshRate, 60);
}

TEST_F(ScreenManagerTest, RequestedResolutionTurnsToTheOrientation)
{
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    screen->RequestResolution(1920, 1080, true, 60);
    // The screen is upright (orientation 1), so the sides of the 1920 x 1080 request are swapped
    // to 1080 x 1920 as it is stored.
    EXPECT_EQ(GetScreenState().requestedWidth, 1080);
    EXPECT_EQ(GetScreenState().requestedHeight, 1920);
    // The next report renders at the requested size.
    UpdateScreenSizeAndOrientation(750, 1334, 1);
    EXPECT_EQ(screen->GetWidth(), 1080);
    EXPECT_EQ(screen->GetHeight(), 1920);
    // Turning to landscape turns the request too.
    EXPECT_EQ(UpdateScreenSizeAndOrientation(1334, 750, 3), 3);
    EXPECT_EQ(screen->GetWidth(), 1920);
    EXPECT_EQ(screen->GetHeight(), 1080);
    // A script's orientation wins over the current one for later requests.
    screen->SetRequestedOrientation(1);
    EXPECT_EQ(GetRequestedOrientation(), 1);
    EXPECT_EQ(screen->GetLastRequestedOrientation(), 1);
    // The stored request turns at once, from 1920 back to 1080 wide, although the last report was
    // still landscape.
    EXPECT_EQ(GetScreenState().requestedWidth, 1080);
    // 5 does not name a fixed orientation; it turns auto-rotation on.
    screen->SetRequestedOrientation(5);
    EXPECT_TRUE(GetScreenState().autoRotation);

    // The change is consumed by the first call, which also takes over the fullscreen flag. The
    // second call below finds nothing pending and returns false.
    EXPECT_TRUE(screen->ApplyPendingScreenChange());
    EXPECT_TRUE(screen->IsFullscreen());
    EXPECT_FALSE(screen->ApplyPendingScreenChange());
}

// The main surface is made at the size scripts asked for, else at the screen's.
TEST_F(ScreenManagerTest, RequestedRenderingSizeIsTheScriptsRequestElseTheScreens)
{
    // Starting at -1 makes an output that was never written fail the checks.
    int32_t width = -1, height = -1;
    UpdateScreenSizeAndOrientation(1334, 750, 3);
    GetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 1334);
    EXPECT_EQ(height, 750);
    // Already landscape like the current orientation 3, so the sides are not swapped here.
    screen->RequestResolution(960, 540, true, 60);
    GetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 540);
    // A request of 0 x 0 withdraws the earlier one.
    screen->RequestResolution(0, 0, true, 60);
    GetRequestedRenderingSize(&width, &height);
    EXPECT_EQ(width, 1334) << "no request: the screen's size";
    EXPECT_EQ(height, 750);
}

TEST_F(ScreenManagerTest, SetScreenOrientationOnlyPrintsAReminder)
{
    UpdateScreenSizeAndOrientation(768, 1024, 1);
    // Started after the size report, so that the whole captured text can be compared with the one
    // reminder line.
    LogCapture capture;
    screen->SetScreenOrientation(3);
    EXPECT_EQ(capture.Text(), "DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n");
    EXPECT_EQ(screen->GetScreenOrientation(), 1);
    EXPECT_EQ(GetRequestedOrientation(), 1);
}

// Display 0 renders into the screen; another display into its record's rendering size,
// published when the display is first asked for; a display not in the list has none.
TEST_F(ScreenManagerTest, DisplayRectanglesComeFromTheScreenAndTheDisplayList)
{
    UpdateScreenSizeAndOrientation(768, 1024, 1);
    // The display list is global, so it is emptied both before and after the test.
    ResetDisplayListForTests();
    SetDisplayActivator([](DisplayRecord& record) {
        record.renderingWidth = 1280;
        record.renderingHeight = 720;
    });
    // The keys only have to be distinct and non-null. They point at no real memory and must not be
    // dereferenced.
    const void* keys[2] = {reinterpret_cast<const void*>(uintptr_t(0x10)), reinterpret_cast<const void*>(uintptr_t(0x20))};
    SetDisplayListFromShell(keys, 2);

    struct Case
    {
        int32_t display;
        Rectf rect;
    };
    // Two keys make displays 0 and 1. Index 2 is the first one past the list and -1 lies below it;
    // both give an empty rectangle instead of failing.
    const Case cases[] = {{0, Rectf(0, 0, 768, 1024)}, {1, Rectf(0, 0, 1280, 720)}, {2, Rectf(0, 0, 0, 0)}, {-1, Rectf(0, 0, 0, 0)}};
    for (const Case& c : cases)
    {
        const Rectf rect = screen->GetDisplayRect(c.display);
        EXPECT_EQ(rect.width, c.rect.width) << c.display;
        EXPECT_EQ(rect.height, c.rect.height) << c.display;
        EXPECT_EQ(rect.x, 0.0f);
        EXPECT_EQ(rect.y, 0.0f);
    }
    ResetDisplayListForTests();
}

TEST_F(ScreenManagerTest, SleepTimeoutDrivesTheIdleTimer)
{
    EXPECT_EQ(screen->GetSleepTimeout(), 15);
    // -1 switches the idle timer off and is read back as -1; -2 switches the timer on again.
    screen->SetSleepTimeout(-1);
    EXPECT_FALSE(Device::IsIdleTimerEnabled());
    EXPECT_EQ(screen->GetSleepTimeout(), -1);
    screen->SetSleepTimeout(-2);
    EXPECT_TRUE(Device::IsIdleTimerEnabled());
    // Back to -1 first, so the 15 read below must come from the call with 30. The 30 itself is not
    // kept.
    screen->SetSleepTimeout(-1);
    screen->SetSleepTimeout(30);
    EXPECT_EQ(screen->GetSleepTimeout(), 15);
}

TEST_F(ScreenManagerTest, SafeAreaSizeOverridesAndNeighbours)
{
    SetSafeArea(0, 34, 750, 1266);
    float area[4];
    screen->GetSafeArea(area);
    // The array holds x, y, width and height, so index 1 is the 34 and index 3 the 1266.
    EXPECT_EQ(area[1], 34.0f);
    EXPECT_EQ(area[3], 1266.0f);

    SetScreenSize(640, 480);
    EXPECT_EQ(screen->GetWidth(), 640);
    EXPECT_TRUE(neighbours.calls.empty()) << "no graphics device: the cameras are not told";
    neighbours.hasDevice = true;
    SetScreenSize(800, 600);
    EXPECT_EQ(neighbours.calls, std::vector<std::string>{"cameras"});

    screen->SetAllowedOrientation(8, true);
    screen->SetAllowedOrientation(1, true);
    screen->SetAllowedOrientation(8, false);
    // The mask goes 8, then 8 + 1 = 9, then 1 once bit 8 is cleared.
    EXPECT_EQ(screen->GetAllowedOrientationMask(), 1u);
    // One "cameras" entry from the resize plus one refresh for each of the three mask changes.
    EXPECT_EQ(neighbours.calls.size(), 4u);
    EXPECT_EQ(neighbours.calls.back(), "refresh orientations");

    EXPECT_TRUE(GetHideHomeIndicator());
    // Until an override is set, the answer comes from the neighbours' setting, which is true here.
    SetHideHomeIndicatorOverride(false);
    EXPECT_FALSE(GetHideHomeIndicator());
    EXPECT_EQ(neighbours.calls.back(), "home indicator");
    EXPECT_EQ(GetDeferredSystemGestureEdges(), 15);
    SetDeferredSystemGestureEdgesOverride(4);
    EXPECT_EQ(GetDeferredSystemGestureEdges(), 4);
    EXPECT_EQ(neighbours.calls.back(), "gestures");

    AdvertisingInfo info;
    // Filled with old values so that a call which leaves the record untouched is noticed.
    info.identifier = "stale";
    info.trackingEnabled = true;
    GetAdvertisingInfo(info);
    EXPECT_STREQ(info.identifier.c_str(), "");
    EXPECT_FALSE(info.trackingEnabled);

    UpdateScreenSizeAndOrientation(800, 600, 3);
    screen->UpdatePointerInsideWindow(Vector2f(0, 0));
    EXPECT_TRUE(screen->GetPointerInsideWindow());
    // The far edge is exclusive: on a screen 800 wide, x = 800 is already outside, while (0, 0) is
    // inside.
    screen->UpdatePointerInsideWindow(Vector2f(800, 10));
    EXPECT_FALSE(screen->GetPointerInsideWindow());
}

namespace
{
std::vector<std::string> gSent;
void RecordNotice(const MessageIdentifier& message, MessageData& data)
{
    gSent.push_back(std::string(message.messageName) + (data.boolData ? " true" : " false"));
}
} // namespace

TEST_F(ScreenManagerTest, DeferredNoticesRunOncePerPassInOrder)
{
    gSent.clear();
    SetApplicationMessageSender(&RecordNotice);
    // Raised in the opposite order on purpose: the pause is still sent before the resume, so the
    // sending order is fixed and does not follow the raising.
    DeferredNotices::RaiseWillResume();
    DeferredNotices::RaiseWillPause();
    DeferredNotices::RaiseDisplayListChanged();
    DeferredNotices::RaiseKeyboardShow();
    EXPECT_TRUE(DeferredNotices::IsWillPausePending());
    EXPECT_TRUE(DeferredNotices::IsWillResumePending());

    // This pass sends the display list, pause and resume notices. The keyboard notice waits for
    // RunDeferredShellNotices.
    DeferredNotices::RunDeferredNotices();
    EXPECT_EQ(neighbours.calls, std::vector<std::string>{"display list"});
    EXPECT_EQ(gSent, (std::vector<std::string>{"OnApplicationPause true", "OnApplicationPause false"}));
    EXPECT_FALSE(DeferredNotices::IsWillPausePending());
    EXPECT_FALSE(DeferredNotices::IsWillResumePending());
    DeferredNotices::RunDeferredShellNotices();
    EXPECT_EQ(neighbours.calls.back(), "keyboard");

    // Nothing raised: nothing runs.
    DeferredNotices::RunDeferredNotices();
    DeferredNotices::RunDeferredShellNotices();
    // Still "display list" and "keyboard" from the first pass: running a notice clears its flag.
    EXPECT_EQ(neighbours.calls.size(), 2u);
    EXPECT_EQ(gSent.size(), 2u);
    SetApplicationMessageSender(nullptr);
}
