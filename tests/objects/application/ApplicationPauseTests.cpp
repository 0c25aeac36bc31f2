/*
 * Pause, focus, quit and low-memory handling is checked mostly by comparing an ordered log of
 * effects, so a missing, extra or reordered effect fails the test. The fixture installs recording
 * services, a message sender and a pause callback, which append to gPauseEvents. Tests call the
 * application functions and clear the log between steps. The player state, the installed services
 * and the log outlive a single test, so each test has to start from a running player and hand back
 * what it replaced. The last two tests install services that keep the default audio and VR hooks,
 * so the calls reach a registered module or device instead.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "core/callbacks/GlobalCallbacks.h"
#include "objects/application/ApplicationPause.h"
#include "objects/messages/MessageIdentifier.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

namespace
{
std::vector<std::string> gPauseEvents;

class RecordingApplicationServices : public ApplicationServices
{
public:
    // The two settings queries are not logged, so the expected lists hold effects only and do not
    // depend on how often the settings are asked for.
    bool HasBuildSettings() override { return buildSettings; }
    bool HasPlayerSettings() override { return playerSettings; }
    void AudioPauseAll(bool paused) override { gPauseEvents.push_back(paused ? "audio:pause" : "audio:resume"); }
    void PlayablesPauseAll(bool paused) override { gPauseEvents.push_back(paused ? "playables:pause" : "playables:resume"); }
    void TimeSetPauseResync() override { gPauseEvents.push_back("time:resync"); }
    void ScreenReleaseCursorLock() override { gPauseEvents.push_back("cursor:release"); }
    void WritePreferences() override { gPauseEvents.push_back("prefs:write"); }
    void AudioShutdown() override { gPauseEvents.push_back("audio:shutdown"); }
    void NetworkDisconnect() override { gPauseEvents.push_back("network:disconnect"); }
    void StopLoading() override { gPauseEvents.push_back("loading:stop"); }
    void VRDeviceNotifyPause(bool value) override { gPauseEvents.push_back(value ? "vr:true" : "vr:false"); }
    bool buildSettings = true;
    bool playerSettings = true;
};

// RecordMessage is passed as a plain function pointer and has no context argument, so it finds the
// services through this global. It must name the object that is installed at the time.
ApplicationServices* gServices = nullptr;
bool gCancelQuit = false;

// Turns a message into one log entry: a pause message carrying true becomes
// "send:OnApplicationPause(true)". The quit message is recognised by its address, not by its name.
void RecordMessage(const MessageIdentifier& message, MessageData& data)
{
    std::string text = std::string("send:") + message.messageName;
    // The type is checked before boolData is read, so a pause or focus message sent without a bool
    // shows up as "(untyped)" and fails the comparison. The quit message is logged bare.
    if (&message != &kOnApplicationQuit && data.type != TypeOf<bool>())
        text += "(untyped)";
    else if (&message != &kOnApplicationQuit)
        text += data.boolData ? "(true)" : "(false)";
    gPauseEvents.push_back(text);
    // Plays a script that cancels the quit from inside its handler. The entry is already logged by
    // then, so a cancelled quit still shows that the message was sent.
    if (&message == &kOnApplicationQuit && gCancelQuit)
        gServices->ClearQuitFlags();
}

void RecordPauseChanged(bool value) { gPauseEvents.push_back(value ? "callback:true" : "callback:false"); }
} // namespace

class ApplicationPauseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gServices = &m_Services;
        SetApplicationServices(&m_Services);
        SetApplicationMessageSender(&RecordMessage);
        GlobalCallbacks::Get().pauseStateChanged.Register(&RecordPauseChanged);
        // The services are installed first because SetPlayerPause consults them. This call can
        // itself log events when the player was left paused, so the log is cleared after it.
        SetPlayerPause(kPlayerRunning, false);
        gPauseEvents.clear();
        gCancelQuit = false;
    }
    void TearDown() override
    {
        // The player is set running while the services are still installed, since without build
        // settings a pause change is ignored and the state would leak into the next test.
        SetPlayerPause(kPlayerRunning, false);
        GlobalCallbacks::Get().pauseStateChanged.Unregister(&RecordPauseChanged);
        SetApplicationMessageSender(nullptr);
        SetApplicationServices(nullptr);
        // A test that stops before TolvaPause uses up the mark would otherwise silence the first
        // pause message of the next test.
        SetPauseMessageAlreadySent(false);
        gServices = nullptr;
    }
    // GoogleTest builds a new fixture for each test, so both settings flags start out true again.
    RecordingApplicationServices m_Services;
};

// Each row starts from the state the row before it left, so the rows cannot be reordered. The
// third row asks for 1 while in state 2 and stays at 2; the fourth gets back to 0. The last row
// goes from 1 to 2 and repeats the audio and playables pause, although both were already paused.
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
        gPauseEvents.clear();
        SetPlayerPause(s.request, true);
        EXPECT_EQ(s.stateAfter, GetPlayerPause()) << "request " << s.request;
        EXPECT_EQ(s.events, gPauseEvents) << "request " << s.request;
    }
}

TEST_F(ApplicationPauseTest, NoBuildSettingsNoChangeAndCallbacksOnRequestOnly)
{
    // The first request is dropped whole: the state stays running and not even the audio is
    // paused.
    m_Services.buildSettings = false;
    SetPlayerPause(kPlayerPausedAndSuspended, true);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gPauseEvents.empty());
    m_Services.buildSettings = true;
    // The second argument governs only the registered callbacks. Compared with the first row of
    // the transition table, "callback:true" is gone and the other five events keep their order,
    // the VR notice included.
    SetPlayerPause(kPlayerPausedAndSuspended, false);
    EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause());
    EXPECT_EQ((std::vector<std::string>{"audio:pause", "playables:pause", "time:resync", "cursor:release", "vr:true"}), gPauseEvents);
}

TEST_F(ApplicationPauseTest, TolvaPauseSendsTheMessageAndWritesPreferences)
{
    TolvaPause(true);
    EXPECT_EQ(kPlayerPausedAndSuspended, GetPlayerPause());
    ASSERT_FALSE(gPauseEvents.empty());
    // Only the two ends are checked: the message goes out before any pause work, and preferences
    // are written after all of it. The steps between are covered by the transition test.
    EXPECT_EQ("send:OnApplicationPause(true)", gPauseEvents.front());
    EXPECT_EQ("prefs:write", gPauseEvents.back());

    // The shell's will-pause step already sent the message once.
    gPauseEvents.clear();
    // The mark silences the message of the next TolvaPause call, here a resume. The rest of that
    // call still runs, so the expected list differs only by having no "send:" entry.
    SetPauseMessageAlreadySent(true);
    TolvaPause(false);
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_EQ((std::vector<std::string>{"audio:resume", "playables:resume", "time:resync", "callback:false", "vr:false",
                                        "prefs:write"}),
              gPauseEvents);
    gPauseEvents.clear();
    TolvaPause(true);
    EXPECT_EQ("send:OnApplicationPause(true)", gPauseEvents.front());  // the mark was cleared
}

TEST_F(ApplicationPauseTest, TolvaPauseOffTheMainThreadOnlyWarns)
{
    // The capture has to exist before the thread starts, or the warning could be missed.
    LogCapture log;
    std::thread other([] { TolvaPause(true); });
    // Joining first means the log and the event list are read only after the other thread has
    // finished with them.
    other.join();
    EXPECT_TRUE(log.Contains("Warning: Calling TolvaPause functions should be done on the main thread!")) << log.Text();
    // A single line shows that the call gave up after the warning and logged nothing further.
    EXPECT_EQ(1u, log.Lines().size());
    EXPECT_EQ(kPlayerRunning, GetPlayerPause());
    EXPECT_TRUE(gPauseEvents.empty());
}

extern MessageIdentifier kOnApplicationPause;
extern MessageIdentifier kOnApplicationFocus;

TEST_F(ApplicationPauseTest, PauseAndFocusMessagesCarryTheirBool)
{
    // Scripts receive the flag: a handler taking a bool is accepted.
    EXPECT_EQ(kOnApplicationPause.parameterType, TypeOf<bool>());
    EXPECT_EQ(kOnApplicationFocus.parameterType, TypeOf<bool>());
}

TEST_F(ApplicationPauseTest, FocusIsStoredAndSent)
{
    SendApplicationFocus(true);
    EXPECT_TRUE(GetApplicationFocus());
    SendApplicationFocus(false);
    EXPECT_FALSE(GetApplicationFocus());
    EXPECT_EQ((std::vector<std::string>{"send:OnApplicationFocus(true)", "send:OnApplicationFocus(false)"}), gPauseEvents);
    // The stored focus is false at this point, so asking for true would expose a store that
    // happened despite the missing build settings.
    m_Services.buildSettings = false;
    gPauseEvents.clear();
    SendApplicationFocus(true);
    EXPECT_FALSE(GetApplicationFocus());
    EXPECT_TRUE(gPauseEvents.empty());
}

// In the second row the handler clears the quit flags, so the result is false and nothing is shut
// down. In the third the message is still sent and the handler still cancels, but force carries
// the quit through to all three shutdown steps.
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
        gPauseEvents.clear();
        gCancelQuit = c.cancel;
        EXPECT_EQ(c.result, SendApplicationQuit(c.force)) << "cancel " << c.cancel << " force " << c.force;
        EXPECT_EQ(c.events, gPauseEvents);
    }
    // Without player settings the message is not sent, so the cancel armed below never takes
    // effect: the quit reports true and no shutdown step runs.
    m_Services.playerSettings = false;
    gPauseEvents.clear();
    gCancelQuit = true;
    EXPECT_TRUE(SendApplicationQuit(false));
    EXPECT_TRUE(gPauseEvents.empty());
}

TEST_F(ApplicationPauseTest, LowMemoryInvokesItsCallbacks)
{
    // The lambda captures nothing, so the counter has to be static. It is set back to zero because
    // a static keeps its value when the test is repeated in one process.
    static int calls = 0;
    calls = 0;
    // The plus sign turns the lambda into a plain function pointer, so Register and Unregister are
    // given the same value.
    auto onLowMemory = +[] { ++calls; };
    GlobalCallbacks::Get().lowMemory.Register(onLowMemory);
    SendLowMemory();
    GlobalCallbacks::Get().lowMemory.Unregister(onLowMemory);
    EXPECT_EQ(1, calls);
}

namespace
{
// The application services' own audio hooks, with the settings answered here.
class SettledApplicationServices : public ApplicationServices
{
public:
    // Both answers are true so that pause and quit are not cut short. The other hooks are
    // inherited, which is what lets the default audio and VR code run.
    bool HasBuildSettings() override { return true; }
    bool HasPlayerSettings() override { return true; }
};

// An audio module that records the pause and quit notices it is given.
class RecordingAudio : public IAudio
{
public:
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetOutputSampleRate() override { return 0; }
    uint32_t GetDSPBufferSize() override { return 0; }
    void SetPausedByPlayer(bool paused) override { events.push_back(paused ? "pause" : "resume"); }
    void VideoPlaybackQuit() override { events.push_back("quit"); }
    std::vector<std::string> events;
};
} // namespace

TEST_F(ApplicationPauseTest, TheDefaultAudioHooksReachTheAudioModule)
{
    SettledApplicationServices services;
    // Only a pointer to this local object is installed, so the fixture's services must be put back
    // before the test returns.
    SetApplicationServices(&services);
    struct Case
    {
        const char* name;
        bool cancel, force;
        std::vector<std::string> events;
    };
    // The audio module hears of a quit only when it goes ahead: a cancelled one leaves its list
    // empty, and a forced one reaches it despite the cancel.
    const Case cases[] = {
        {"a quit", false, false, {"quit"}},
        {"a cancelled quit", true, false, {}},
        {"a forced quit a script cancelled", true, true, {"quit"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingAudio audio;
        SetIAudio(&audio);
        gCancelQuit = c.cancel;
        // The cancel in RecordMessage goes through gServices, so it has to name the object just
        // installed and not the fixture's.
        gServices = &services;
        SendApplicationQuit(c.force);
        EXPECT_EQ(audio.events, c.events);
        // The module is a local of this loop body, so it is detached before it is destroyed.
        SetIAudio(nullptr);
    }
    // Pausing reaches the same module; without one, pause and quit do nothing.
    RecordingAudio audio;
    SetIAudio(&audio);
    gCancelQuit = false;
    SetPlayerPause(kPlayerPaused, false);
    SetPlayerPause(kPlayerRunning, false);
    EXPECT_EQ(audio.events, (std::vector<std::string>{"pause", "resume"}));
    SetIAudio(nullptr);
    // With no module attached the quit still succeeds. The list keeps its two earlier entries,
    // which shows that the detached module was not called.
    EXPECT_TRUE(SendApplicationQuit(true));
    EXPECT_EQ(audio.events.size(), 2u);
    // The local services go with this scope: the fixture's own take over again for TearDown.
    gServices = &m_Services;
    SetApplicationServices(&m_Services);
}

// A VR device that refuses the changes it is given and records what it is asked and told.
class RecordingVRDevice : public IVRDevice
{
public:
    // Logs the question as "ask:current>new", so going from running to suspended reads "ask:0>2".
    // The entry is made whether or not the change is refused.
    bool RefusesPauseChange(int32_t currentState, int32_t newState) override
    {
        events.push_back("ask:" + std::to_string(currentState) + ">" + std::to_string(newState));
        return refuse;
    }
    void PauseChanged(bool suspended) override { events.push_back(suspended ? "told:true" : "told:false"); }
    bool refuse = false;
    std::vector<std::string> events;
};

TEST_F(ApplicationPauseTest, TheDefaultVRHooksAskAndTellARegisteredDevice)
{
    SettledApplicationServices services;
    SetApplicationServices(&services);
    struct Case
    {
        const char* name;
        bool refuse;
        int32_t state;
        int32_t expectedState;
        std::vector<std::string> events;
    };
    // Every case starts from the running state, 0. The device is asked about a change to 1 or 2
    // but told only about the suspension. After a refusal the state stays 0 and nothing is told.
    const Case cases[] = {
        {"suspending", false, kPlayerPausedAndSuspended, kPlayerPausedAndSuspended, {"ask:0>2", "told:true"}},
        {"pausing is not told", false, kPlayerPaused, kPlayerPaused, {"ask:0>1"}},
        {"a refused change", true, kPlayerPausedAndSuspended, kPlayerRunning, {"ask:0>2"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RecordingVRDevice device;
        device.refuse = c.refuse;
        SetIVRDevice(&device);
        SetPlayerPause(c.state, false);
        EXPECT_EQ(GetPlayerPause(), c.expectedState);
        // Compared before the player is set running again, because that change can add entries of
        // its own.
        EXPECT_EQ(device.events, c.events);
        // The refusal is lifted so that the device cannot block the return to running, which the
        // next case relies on.
        device.refuse = false;
        SetPlayerPause(kPlayerRunning, false);
        // Detached before the device goes out of scope at the end of the loop body.
        SetIVRDevice(nullptr);
    }
    // Without a device nothing refuses.
    SetPlayerPause(kPlayerPausedAndSuspended, false);
    EXPECT_EQ(GetPlayerPause(), kPlayerPausedAndSuspended);
    SetPlayerPause(kPlayerRunning, false);
    // The local services go with this scope: the fixture's own take over again for TearDown.
    SetApplicationServices(&m_Services);
}
