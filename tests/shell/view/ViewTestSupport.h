#pragma once
// The view layer's state back to start before and after each test: the headless main screen
// (667 x 375 points at scale 2) on a system of the given version, the screen manager and
// its state, the touch pool, the display manager, the splash and the cached answers.
#include <gtest/gtest.h>

#include "apple/Application.h"
#include "apple/Device.h"
#include "apple/NotificationCenter.h"
#include "apple/Screen.h"
#include "apple/UIScreen.h"
#include "apple/UIView.h"
#include "apple/UIViewController.h"
#include "core/threads/ThreadId.h"
#include "shell/app/AppControllerClass.h"
#include "shell/app/ShellState.h"
#include "shell/display/DisplayManager.h"
#include "shell/engine/PlatformGlue.h"
#include "shell/engine/ScreenManagerIPhone.h"
#include "shell/engine/ShellNeighbours.h"
#include "shell/engine/TouchPool.h"
#include "shell/view/LaunchSplash.h"
#include "shell/view/TolvaView.h"
#include "shell/view/TolvaViewControllers.h"

inline void ResetViewLayerForTests(const char* systemVersion)
{
    SetMainThreadID();
    Screen::ResetForTests();
    UIScreen::ResetForTests();
    ResetShellStateForTests();
    FillSystemVersionFlags(systemVersion);
    Device::SetSystemVersion(systemVersion);
    Device::SetUserInterfaceIdiom(0);
    ResetScreenStateForTests();
    ResetTouchInputForTests();
    DisplayManager::DestroyForTests();
    ResetDisplayListForTests();
    HideActivityIndicator();
    HideSplashScreen();
    TolvaViewControllerBase::ResetCachedAnswersForTests();
    TolvaRenderingView::ResetLayerClassForTests();
    UIView::SetAnimationsEnabled(true);
    UIViewController::ResetAttemptRotationCount();
    Application::SetStatusBarOrientation(1);
    Transaction::SetObserver(nullptr);
    ResetAppControllerClassForTests();
    SetShellNeighbours(nullptr);
}

class ViewLayerTest : public testing::Test
{
protected:
    virtual const char* SystemVersion() const { return "11.2"; }
    void SetUp() override
    {
        ResetViewLayerForTests(SystemVersion());
        InitializeScreenManager();
    }
    void TearDown() override
    {
        ReleaseScreenManager();
        ResetViewLayerForTests("11.2");
        Device::SetSystemVersion(nullptr);
    }
};

// Records what the keyboard and the cameras are told.
class RecordingNeighbours : public NullShellNeighbours
{
public:
    void StartKeyboardReorientation() override { events.push_back("keyboard start"); }
    void FinishKeyboardReorientation() override { events.push_back("keyboard finish"); }
    void ReleaseCamerasOnSurfaces(void*, void*) override { events.push_back("release cameras"); }
    std::vector<std::string> events;
};
