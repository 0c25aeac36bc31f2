#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "player/platform/PlatformClock.h"
#include "player/platform/PlayerShell.h"
#include "player/platform/ScreenManager.h"
#include "player/platform/TouchInput.h"
#include "player/services/PlayerGfxDevice.h"

TEST(PlatformClock, SteadyClockStartsAtZeroAndOnlyMovesForward)
{
    SteadyPlatformClock clock;
    EXPECT_EQ(0.0, clock.GetTimeSinceStartup());
    double previous = 0.0;
    for (int i = 0; i < 100; ++i)
    {
        const double now = clock.GetTimeSinceStartup();
        EXPECT_GE(now, previous);
        previous = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(clock.GetTimeSinceStartup(), 0.005);
}

TEST(PlatformClock, InstalledManualClockDrivesTheEngineTime)
{
    ManualPlatformClock manual(1.5);
    SetPlatformClock(&manual);
    EXPECT_EQ(1.5, GetTimeSinceStartup());
    manual.Advance(0.25);
    EXPECT_EQ(1.75, GetTimeSinceStartup());
    manual.Set(10.0);
    EXPECT_EQ(10.0, GetTimeSinceStartup());
    SetPlatformClock(nullptr);
    const double steady = GetTimeSinceStartup();
    EXPECT_TRUE(std::isfinite(steady));
    EXPECT_GE(steady, 0.0);
    EXPECT_LT(steady, 1e6);
}

TEST(PlayerNeighbours, NullImplementationsAnswerAsAHeadlessPlayer)
{
    PlayerShell& shell = GetPlayerShell();
    EXPECT_EQ(1, shell.GetDisplayCount());
    EXPECT_TRUE(shell.IsDisplayRendered(0));
    EXPECT_FALSE(shell.IsDisplayRendered(1));

    ScreenManager& screen = GetScreenManager();
    EXPECT_EQ(0, screen.GetWidth());
    EXPECT_EQ(0, screen.GetHeight());
    EXPECT_FALSE(screen.ApplyPendingScreenChange());
    EXPECT_TRUE(screen.GetCursorVisible());
    EXPECT_EQ(0, screen.GetCursorLockState());

    TouchInput& touches = GetTouchInput();
    Touch touch;
    touch.tapCount = 7;
    EXPECT_EQ(0u, touches.GetTouchCount());
    EXPECT_FALSE(touches.GetTouch(0, touch));
    EXPECT_EQ(7, touch.tapCount);

    NullGfxDevice device;
    EXPECT_TRUE(device.IsReadyToRender());
    EXPECT_TRUE(device.IsValidState());
    EXPECT_TRUE(device.ClosesGPUFrame());
    EXPECT_FALSE(device.IsInsideFrame());
    device.BeginFrame();
    EXPECT_TRUE(device.IsInsideFrame());
    device.EndFrame();
    device.PresentFrame(-1);
    device.PresentFrame(-1);
    EXPECT_FALSE(device.IsInsideFrame());
    EXPECT_EQ(1, device.GetCalls().beginFrame);
    EXPECT_EQ(1, device.GetCalls().endFrame);
    EXPECT_EQ(2, device.GetCalls().presentFrame);
}

TEST(PlayerNeighbours, InstalledImplementationsReplaceTheNullOnesUntilNullIsInstalled)
{
    NullGfxDevice device;
    SetPlayerGfxDevice(&device);
    EXPECT_EQ(&device, &GetPlayerGfxDevice());
    SetPlayerGfxDevice(nullptr);
    EXPECT_NE(&device, &GetPlayerGfxDevice());

    NullScreenManager screen;
    SetScreenManager(&screen);
    GetScreenManager().SetCurrentDisplay(2);
    EXPECT_EQ(2, screen.GetCurrentDisplay());
    SetScreenManager(nullptr);
    EXPECT_NE(&screen, &GetScreenManager());
}

TEST(PlayerNeighbours, LibraryPathFollowsThePlatformFoldersRoot)
{
    SetPlatformFoldersRoot("/tmp/tolva-library-test");
    EXPECT_EQ(std::string("/tmp/tolva-library-test/Library"), std::string(TolvaLibraryPath().c_str()));
    SetPlatformFoldersRoot(nullptr);
}
