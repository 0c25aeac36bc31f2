#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objects/application/ApplicationPause.h"
#include "player/PlayerTestSupport.h"
#include "player/init/PlayerApplicationServices.h"
#include "player/init/PlayerSceneServices.h"
#include "player/platform/ShellScriptServices.h"
#include "player/services/PlayerManagedCalls.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"

namespace
{
// Build settings (10) and player settings (0), which pause and quit ask for before they act.
class PlayerApplicationServicesTest : public PlayerTest
{
protected:
    // The base fixture goes first, and the two settings objects are then entered in the manager
    // table on top of what it prepared.
    void SetUp() override
    {
        PlayerTest::SetUp();
        m_Build = MakePlayerObject<BuildSettings>();
        m_Player = MakePlayerObject<PlayerSettings>();
        SetGameManagerByIndex(kBuildSettingsIndex, m_Build);
        SetGameManagerByIndex(kPlayerSettingsIndex, m_Player);
    }
    void TearDown() override
    {
        // The pause state is set through a free function and outlives the fixture, so a test that
        // ends paused would leak into the next one. This comes before the settings are destroyed
        // because a pause change asks for them.
        SetPlayerPause(kPlayerRunning, false);
        DestroySingleObject(m_Build);
        DestroySingleObject(m_Player);
        PlayerTest::TearDown();
    }
    BuildSettings* m_Build = nullptr;
    PlayerSettings* m_Player = nullptr;
};
} // namespace

// After either change of pause state the next frame must report the fixed step of 0.02, not the
// time that really passed: 2.0 after the pause and 0.25 after the resume. Otherwise the first
// frame after a long pause would carry the whole gap into the game.
TEST_F(PlayerApplicationServicesTest, APauseChangeReachesTheTimeManager)
{
    // Two frames of zero settle the clocks before the first measured one.
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.1);
    SetPlayerPause(kPlayerPaused, false);
    TimeFrame(2.0);
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
    // An ordinary frame in between uses up the step left by the pause, so the 0.02 checked below
    // can come only from the resume.
    TimeFrame(0.1);
    // Resuming is a change too.
    SetPlayerPause(kPlayerRunning, false);
    TimeFrame(0.25);
    EXPECT_EQ(0.02f, m_Time->GetDeltaTime());
}

TEST_F(PlayerApplicationServicesTest, QuitFlagsAreTheInputManagers)
{
    // The argument is false here, yet both the quit flag and the quit-and-exit flag are expected
    // to be set on the input manager.
    EXPECT_TRUE(SendApplicationQuit(false));
    EXPECT_TRUE(m_Input->GetShouldQuit());
    EXPECT_TRUE(m_Input->GetShouldQuitAndExit());
    ApplicationServices& services = GetApplicationServices();
    EXPECT_TRUE(services.AnyQuitFlagSet());
    // A script that cancels the quit clears the flags.
    services.ClearQuitFlags();
    EXPECT_FALSE(m_Input->GetShouldQuit());
    EXPECT_FALSE(m_Input->GetShouldQuitAndExit());
    // Only one of the two flags is set this time, which must be enough for AnyQuitFlagSet.
    m_Input->SetShouldQuit(true);
    EXPECT_TRUE(services.AnyQuitFlagSet());
    m_Input->SetShouldQuit(false);

    // Without an input manager the flags are kept by the services themselves.
    SetGameManagerByIndex(kInputManagerIndex, nullptr);
    services.SetQuitFlags();
    EXPECT_TRUE(services.AnyQuitFlagSet());
    services.ClearQuitFlags();
    EXPECT_FALSE(services.AnyQuitFlagSet());
    // The input manager goes back into its entry, since the steps above ran with that entry empty.
    SetGameManagerByIndex(kInputManagerIndex, m_Input);
}

// A settings manager counts as present only if its entry holds an object of the right class. The
// test covers both ways to miss: a foreign object in the build settings entry and null in the
// player settings entry.
TEST_F(PlayerApplicationServicesTest, SettingsAreAnsweredByTheLoadedManagers)
{
    ApplicationServices& services = GetApplicationServices();
    EXPECT_TRUE(services.HasBuildSettings());
    EXPECT_TRUE(services.HasPlayerSettings());
    // A manager of another class in the entry is no settings manager.
    CountingNetworkManager* other = MakePlayerObject<CountingNetworkManager>();
    SetGameManagerByIndex(kBuildSettingsIndex, other);
    SetGameManagerByIndex(kPlayerSettingsIndex, nullptr);
    EXPECT_FALSE(services.HasBuildSettings());
    EXPECT_FALSE(services.HasPlayerSettings());
    // A quit without player settings goes ahead without setting the flags.
    EXPECT_TRUE(SendApplicationQuit(false));
    // The call above returned true, so the return value alone does not tell whether the flags were
    // set; this line does.
    EXPECT_FALSE(m_Input->GetShouldQuit());
    DestroySingleObject(other);
    SetGameManagerByIndex(kBuildSettingsIndex, m_Build);
    SetGameManagerByIndex(kPlayerSettingsIndex, m_Player);
}

namespace
{
// A screen that records every cursor-lock apply.
class CursorLockRecordingScreen : public NullScreenManager
{
public:
    // Stores the state passed with each call, so a test can compare the number of calls and their
    // values in one step.
    void ApplyCursorLock(int32_t state) override { applied.push_back(state); }
    std::vector<int32_t> applied;
};
} // namespace

// A plain pause leaves the cursor lock alone, while suspension and quit each apply state 0 exactly
// once.
TEST_F(PlayerApplicationServicesTest, SuspensionAndQuitSwitchTheCursorLockOff)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*action)();
        size_t applies;
    };
    const Case cases[] = {
        {"pause", [] { SetPlayerPause(kPlayerPaused, false); }, 0},
        {"suspension", [] { SetPlayerPause(kPlayerPausedAndSuspended, false); }, 1},
        {"quit", [] { SendApplicationQuit(true); }, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CursorLockRecordingScreen screen;
        SetScreenManager(&screen);
        // Starts each case from the running state with the recorder already installed, so an apply
        // caused by this line would show up as an extra entry.
        SetPlayerPause(kPlayerRunning, false);
        c.action();
        // The recorder is taken out before the player resumes below, so only the action's own
        // calls are compared, and the local screen is no longer installed when it goes out of
        // scope.
        SetScreenManager(nullptr);
        // The expected list is built as a count of zeros: 1 gives {0} and 0 gives an empty list,
        // so a call with another state fails too.
        EXPECT_EQ(screen.applied, std::vector<int32_t>(c.applies, 0));
        SetPlayerPause(kPlayerRunning, false);
    }
}

namespace
{
// The scripts' scene and low-memory notices, as the player passes them on.
class NoticeRecordingCalls : public NullPlayerManagedCalls
{
public:
    void SceneUnloaded(int32_t handle) override { notices.push_back("unloaded " + std::to_string(handle)); }
    void ActiveSceneChanged(int32_t from, int32_t to) override
    {
        notices.push_back("active " + std::to_string(from) + " " + std::to_string(to));
    }
    void LowMemory() override { notices.push_back("low memory"); }
    std::vector<std::string> notices;
};
} // namespace

// The notices are passed on only while a script manager sits in its table entry. The first pass
// leaves the entry null and expects silence from the same three calls that give three notices, in
// call order, in the second.
TEST_F(PlayerApplicationServicesTest, SceneAndLowMemoryNoticesReachTheScriptsWhileTheyExist)
{
    NoticeRecordingCalls calls;
    SetPlayerManagedCalls(&calls);
    PlayerSceneServices scenes;
    for (bool scriptsLoaded : {false, true})
    {
        SCOPED_TRACE(scriptsLoaded);
        // One recorder serves both passes, so the list is emptied to keep them apart.
        calls.notices.clear();
        MonoManager* scripts = scriptsLoaded ? MakePlayerObject<MonoManager>() : nullptr;
        SetGameManagerByIndex(kScriptManagerIndex, scripts);
        scenes.NotifySceneUnloaded(5);
        scenes.NotifyActiveSceneChanged(0, 6);
        SendLowMemory();
        // The entry is cleared before the manager is destroyed, so the table never points at a
        // freed object.
        SetGameManagerByIndex(kScriptManagerIndex, nullptr);
        if (scripts != nullptr)
            DestroySingleObject(scripts);
        EXPECT_EQ(calls.notices, scriptsLoaded ? (std::vector<std::string>{"unloaded 5", "active 0 6", "low memory"})
                                               : std::vector<std::string>{});
    }
    SetPlayerManagedCalls(nullptr);
}

namespace
{
class SaveCountingScriptServices : public NullShellScriptServices
{
public:
    void SavePreferences() override { ++saves; }
    int saves = 0;
};
} // namespace

// Resuming saves as well as pausing: the calls true, false, true give three saves, not two. A
// direct WritePreferences goes to the same script services and makes it four.
TEST_F(PlayerApplicationServicesTest, EveryPauseEntryWritesThePreferencesStoreOut)
{
    SaveCountingScriptServices services;
    SetShellScriptServices(&services);
    for (bool pause : {true, false, true})
        TolvaPause(pause);
    EXPECT_EQ(services.saves, 3);
    GetApplicationServices().WritePreferences();
    EXPECT_EQ(services.saves, 4);
    SetShellScriptServices(nullptr);
}

TEST_F(PlayerApplicationServicesTest, TheEndOfASingleModeLoadRestartsTheTimeSinceTheLevelLoaded)
{
    PlayerSceneServices scenes;
    TimeFrame(0.0);
    TimeFrame(0.0);
    TimeFrame(0.1);
    TimeFrame(0.2);
    const double loadedAt = m_Time->GetCurTime();
    // The time since the load must be above zero first, or the zero expected after the restart
    // would prove nothing.
    ASSERT_GT(m_Time->GetTimeSinceLevelLoad(), 0.0);
    scenes.TimeDidFinishLoadingLevel();
    // The frame after the load does not advance the game time; the next one is a 0.02 step.
    TimeFrame(0.3);
    // Exact equality is meant here: the frame of 0.3 must add nothing at all to the game time.
    EXPECT_EQ(m_Time->GetCurTime(), loadedAt);
    EXPECT_EQ(m_Time->GetTimeSinceLevelLoad(), 0.0);
    TimeFrame(0.4);
    EXPECT_NEAR(m_Time->GetTimeSinceLevelLoad(), 0.02, 1e-7);
    // Without a time manager the step has nothing to restart.
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    // Passes if the call returns with the time manager entry null; there is no value to compare.
    scenes.TimeDidFinishLoadingLevel();
    SetGameManagerByIndex(kTimeManagerIndex, m_Time);
}
