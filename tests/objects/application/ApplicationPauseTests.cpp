#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "objects/application/ApplicationPause.h"
#include "objects/messages/MessageIdentifier.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gEvents;

class RecordingApplicationServices : public ApplicationServices
{
public:
    bool HasBuildSettings() override { return buildSettings; }
    bool HasPlayerSettings() override { return playerSettings; }
    void AudioPauseAll(bool paused) override { gEvents.push_back(paused ? "audio:pause" : "audio:resume"); }
    void PlayablesPauseAll(bool paused) override { gEvents.push_back(paused ? "playables:pause" : "playables:resume"); }
    void TimeSetPauseResync() override { gEvents.push_back("time:resync"); }
    void ScreenReleaseCursorLock() override { gEvents.push_back("cursor:release"); }
    void WritePreferences() override { gEvents.push_back("prefs:write"); }
    void AudioShutdown() override { gEvents.push_back("audio:shutdown"); }
    void NetworkDisconnect() override { gEvents.push_back("network:disconnect"); }
    void StopLoading() override { gEvents.push_back("loading:stop"); }
    void VRDeviceNotifyPause(bool value) override { gEvents.push_back(value ? "vr:true" : "vr:false"); }
    bool buildSettings = true;
    bool playerSettings = true;
};

RecordingApplicationServices* gServices = nullptr;
bool gCancelQuit = false;

void RecordMessage(const MessageIdentifier& message, MessageData& data)
{
    std::string text = std::string("send:") + message.messageName;
    if (&message != &kOnApplicationQuit)
        text += data.boolData ? "(true)" : "(false)";
    gEvents.push_back(text);
    if (&message == &kOnApplicationQuit && gCancelQuit)
        gServices->ClearQuitFlags();
}

void RecordPauseChanged(bool value) { gEvents.push_back(value ? "callback:true" : "callback:false"); }
} // namespace

class ApplicationPauseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gServices = &m_Services;
        SetApplicationServices(&m_Services);
        SetApplicationMessageSender(&RecordMessage);
        GlobalCallbacks::Get().pauseChanged.Register(&RecordPauseChanged);
        SetPlayerPause(kPlayerRunning, false);
        gEvents.clear();
        gCancelQuit = false;
    }
    void TearDown() override
    {
        SetPlayerPause(kPlayerRunning, false);
        GlobalCallbacks::Get().pauseChanged.Unregister(&RecordPauseChanged);
        SetApplicationMessageSender(nullptr);
        SetApplicationServices(nullptr);
        SetPauseMessageAlreadySent(false);
        gServices = nullptr;
    }
    RecordingApplicationServices m_Services;
};

TEST_F(ApplicationPauseTest, PauseStateTransitions)
{
    struct Step
    {
        int32_t request;
        int32_t stateAfter;
        std::vector<std::string> events;
    } steps[] = {
        {2, 2, {"audio:pause", "playables:pause", "time:resync", "cursor:release", "callback:true", "vr:true"}},
        {2, 2, {}},  // the same state again does nothing
        {1, 2, {}},  // 2 -> 1 is ignored
        {0, 0, {"audio:resume", "playables:resume", "time:resync", "callback:false", "vr:false"}},
        {1, 1, {"audio:pause", "playables:pause", "time:resync"}},  // state 1 runs no callbacks
        {2, 2, {"audio:pause", "playables:pause", "time:resync", "cursor:release", "callback:true", "vr:true"}},
    };
    for (const Step& s : steps)
    {
        gEvents.clear();
        SetPlayerPause(s.request, true);
        EXPECT_EQ(s.stateAfter, GetPlayerPause()) << "request " << s.request;
        EXPECT_EQ(s.events, gEvents) << "request " << s.request;
    }
}

TEST_F(ApplicationPauseTest, NoBuildSettingsNoChangeAndCallbacksOnRequestOnly)
{
    m_Services.buildSettings = false;
    SetPlayerPause(kPlayerPausedAndSuspended, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gEvents.empty());
    m_Services.buildSettings = true;
    SetPlayerPause(kPlayerPausedAndSuspended, false);
    EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause());
    EXPECT_EQ((std::vector<std::string>{"audio:pause", "playables:pause", "time:resync", "cursor:release", "vr:true"}), gEvents);
}

TEST_F(ApplicationPauseTest, TolvaPauseSendsTheMessageAndWritesPreferences)
{
    TolvaPause(true);
    EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause());
    ASSERT_FALSE(gEvents.empty());
    EXPECT_EQ("send:OnApplicationPause(true)", gEvents.front());
    EXPECT_EQ("prefs:write", gEvents.back());

    // The shell's will-pause step already sent the message once.
    gEvents.clear();
    SetPauseMessageAlreadySent(true);
    TolvaPause(false);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ((std::vector<std::string>{"audio:resume", "playables:resume", "time:resync", "callback:false", "vr:false",
                                        "prefs:write"}),
              gEvents);
    gEvents.clear();
    TolvaPause(true);
    EXPECT_EQ("send:OnApplicationPause(true)", gEvents.front());  // the mark was cleared
}

TEST_F(ApplicationPauseTest, TolvaPauseOffTheMainThreadOnlyWarns)
{
    LogCapture log;
    std::thread other([] { TolvaPause(true); });
    other.join();
    EXPECT_TRUE(log.Contains("Warning: Calling TolvaPause functions should be done on the main thread!")) << log.Text();
    EXPECT_EQ(1u, log.Lines().size());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(ApplicationPauseTest, FocusIsStoredAndSent)
{
    SendApplicationFocus(true);
    EXPECT_TRUE(GetApplicationFocus());
    SendApplicationFocus(false);
    EXPECT_FALSE(GetApplicationFocus());
    EXPECT_EQ((std::vector<std::string>{"send:OnApplicationFocus(true)", "send:OnApplicationFocus(false)"}), gEvents);
    m_Services.buildSettings = false;
    gEvents.clear();
    SendApplicationFocus(true);
    EXPECT_FALSE(GetApplicationFocus());
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(ApplicationPauseTest, QuitCanBeCancelledUnlessForced)
{
    struct Case
    {
        bool cancel;
        bool force;
        bool result;
        std::vector<std::string> events;
    } cases[] = {
        {false, false, true, {"send:OnApplicationQuit", "audio:shutdown", "network:disconnect", "loading:stop"}},
        {true, false, false, {"send:OnApplicationQuit"}},
        {true, true, true, {"send:OnApplicationQuit", "audio:shutdown", "network:disconnect", "loading:stop"}},
    };
    for (const Case& c : cases)
    {
        gEvents.clear();
        gCancelQuit = c.cancel;
        EXPECT_EQ(c.result, SendApplicationQuit(c.force)) << "cancel " << c.cancel << " force " << c.force;
        EXPECT_EQ(c.events, gEvents);
    }
    m_Services.playerSettings = false;
    gEvents.clear();
    gCancelQuit = true;
    EXPECT_TRUE(SendApplicationQuit(false));
    EXPECT_TRUE(gEvents.empty());
}

TEST_F(ApplicationPauseTest, LowMemoryInvokesItsCallbacks)
{
    static int calls = 0;
    calls = 0;
    auto onLowMemory = +[] { ++calls; };
    GlobalCallbacks::Get().lowMemory.Register(onLowMemory);
    SendLowMemory();
    GlobalCallbacks::Get().lowMemory.Unregister(onLowMemory);
    EXPECT_EQ(1, calls);
}
