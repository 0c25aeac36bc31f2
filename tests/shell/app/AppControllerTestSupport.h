#pragma once
// The application controller against a recording engine on the virtual-time run loop. The
// engine's pause entry points are the real ones, with the scripts' pause messages recorded,
// so a test sees which "OnApplicationPause" went out directly and which from a frame.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "apple/RunLoop.h"
#include "apple/Screen.h"
#include "core/threads/ThreadId.h"
#include "objects/application/ApplicationPause.h"
#include "objects/messages/MessageIdentifier.h"
#include "shell/app/ShellEngine.h"
#include "shell/app/ShellState.h"
#include "shell/app/TolvaAppController.h"
#include "shell/engine/DeferredNotices.h"
#include "shell/engine/PlayerEntryPoints.h"
#include "shell/keyboard/KeyboardDelegate.h"
#include "shell/view/ViewTestSupport.h"

inline std::vector<std::string>& RecordedEvents()
{
    static std::vector<std::string> events;
    return events;
}

inline void RecordPauseMessage(const MessageIdentifier& message, MessageData& data)
{
    RecordedEvents().push_back(std::string(message.messageName) + (data.boolData ? "(true)" : "(false)"));
}

// The settings managers count as loaded, so pause changes take effect.
class LoadedApplicationServices : public ApplicationServices
{
public:
    bool HasBuildSettings() override { return true; }
    bool HasPlayerSettings() override { return true; }
};

class RecordingEngine : public ShellEngine
{
public:
    void LaunchInit(const char*) override { Record("launch"); }
    void GraphicsStartup() override { Record("graphics"); }
    void StartFirstSceneLoad() override { Record("first scene"); }
    void RunFrame() override
    {
        Record("frame");
        if (onFrame)
            onFrame();
        // The engine delivers its deferred notices (the pause notice among them) in a frame.
        DeferredNotices::RunDeferredNotices();
    }
    void RunDeferredShellNotices() override {}
    void Shutdown() override
    {
        Record("shutdown");
        shutDown = true;
    }
    bool IsShutDown() override { return shutDown; }
    void NotifyFocus(bool focused) override { Record(focused ? "focus" : "unfocus"); }
    void NotifyLowMemory() override { Record("low memory"); }
    int32_t GetRenderingAPIs(int32_t capacity, int32_t* apis) override
    {
        int32_t count = 0;
        for (int32_t api : wantedApis)
            if (count < capacity)
                apis[count++] = api;
        return count;
    }
    int32_t BackgroundBehavior() override { return backgroundBehavior; }
    int32_t ProcessorCount() override { return processors; }
    bool IsFullScreenMovieActive() override { return movieActive; }
    void TryResumeFullScreenMovie() override { Record("movie resume"); }

    static void Record(const std::string& event) { RecordedEvents().push_back(event); }

    bool shutDown = false;
    std::vector<int32_t> wantedApis = {2};
    int32_t backgroundBehavior = 0;
    int32_t processors = 4;
    bool movieActive = false;
    std::function<void()> onFrame;
};

// A view layer that can take a snapshot.
class SnapshotController : public TolvaAppController
{
public:
    Retained<UIView> CreateSnapshotView() override { return ++snapshots, MakeRetained<UIView>(); }
    int snapshots = 0;
};

class AppControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetMainThreadID();
        RunLoop::GetMain().ResetForTests();
        RunLoop::GetMain().UseVirtualTime(true);
        // The views of a portrait application on the headless screen, with no system
        // version flags set.
        ResetViewLayerForTests("11.2");
        ResetShellStateForTests();
        InitializeScreenManager();
        GetScreenManagerIPhone()->SetRequestedOrientation(1);
        ResetPlayerEntryPointsForTests();
        SetShellEngine(&engine);
        SetApplicationMessageSender(&RecordPauseMessage);
        SetApplicationServices(&services);
        SetPlayerPause(kPlayerRunning, false);
        SetPauseMessageAlreadySent(false);
        RecordedEvents().clear();
        // Launch makes the keyboard delegate: each test launches its own.
        KeyboardDelegate::DestroyForTests();
        controller = std::make_unique<SnapshotController>();
    }

    void TearDown() override
    {
        controller.reset();
        KeyboardDelegate::DestroyForTests();
        ReleaseScreenManager();
        ResetViewLayerForTests("11.2");
        ResetShellStateForTests();
        Device::SetSystemVersion(nullptr);
        DeferredNotices::RunDeferredNotices();
        SetShellEngine(nullptr);
        SetPlayerPause(kPlayerRunning, false);
        SetPauseMessageAlreadySent(false);
        SetApplicationMessageSender(nullptr);
        SetApplicationServices(nullptr);
        RunLoop::GetMain().ResetForTests();
        ResetShellStateForTests();
        RecordedEvents().clear();
    }

    // Launch, become active, and the run-loop turn on which the deferred start runs.
    void LaunchAndStart()
    {
        controller->DidFinishLaunching(PropertyList::MakeDictionary());
        controller->DidBecomeActive();
        RunLoop::GetMain().RunOnce();
        RecordedEvents().clear();
    }

    // What the calls printed on standard output.
    template<class Calls>
    std::string Printed(Calls calls)
    {
        testing::internal::CaptureStdout();
        calls();
        return testing::internal::GetCapturedStdout();
    }

    LoadedApplicationServices services;
    RecordingEngine engine;
    std::unique_ptr<SnapshotController> controller;
};
