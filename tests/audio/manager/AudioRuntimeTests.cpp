// The AudioManager's per-frame work: pause and the paused DSP time, scheduled start clocks,
// output device selection, the kit's device callback, the configuration-change notification
// and its recursion guard, and the audio module's interface and player-loop steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/manager/AudioManager.h"
#include "objects/application/ApplicationPause.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/module/AudioModule.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/base/ObjectModel.h"
#include "player/loop/PlayerLoopSlots.h"
#include "sound/Result.h"
#include "sound/System.h"
#include "support/LogCapture.h"

namespace
{
// A running manager (no-sound output mixed by the test, 480-sample blocks) installed as
// game manager 3.
struct RunningManager : testing::Test
{
    // The output choice is global and AwakeAfterLoad starts the sound system, so the choice and
    // the block size have to be set before that call. From then on one mixed block moves the clock
    // by 480 ticks, and at 48000 Hz a second is 100 blocks.
    RunningManager()
    {
        AudioOutputChoice choice;
        choice.initFlags = sound::kInitMixBlocks;
        SetAudioOutputChoice(choice);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
        manager->SetDSPBufferSize(480);
        manager->AwakeAfterLoad(kDidLoadFromDisk);
        SetGameManagerByIndex(kAudioManagerIndex, manager);
    }
    // The manager leaves its slot before it is destroyed, so the slot never holds a dead pointer.
    // The output choice and the hooks are global too and go back to their defaults, or the next
    // test would inherit them.
    ~RunningManager() override
    {
        SetGameManagerByIndex(kAudioManagerIndex, nullptr);
        DestroySingleObject(manager);
        SetAudioOutputChoice(AudioOutputChoice());
        SetAudioManagerHooks(AudioManagerHooks());
    }
    // A failed ASSERT in a helper returns from the helper alone: the test is marked as failed but
    // carries on after Mix.
    void Mix(int blocks) { ASSERT_EQ(manager->GetFMODSystem()->MixBlocks(blocks, nullptr), sound::kOK); }
    AudioManager* manager;
};

// One log shared by the sources, listeners, hooks and callbacks, so that their order relative to
// each other can be compared. The fixture does not empty it; a test clears it just before the step
// it checks.
std::vector<std::string> gCalls;
int gNestedRaises = 0;

// A source and a listener that record what the manager asks of them.
struct RecordingSource : AudioSourceEntry
{
    explicit RecordingSource(std::string name) : name(std::move(name)) {}
    void AudioUpdate() override
    {
        // The entry is logged before the source removes itself, so a self-removing source still
        // shows up once in the update that drops it.
        gCalls.push_back(name + " update");
        if (removeOnUpdate != nullptr)
            removeOnUpdate->RemoveSource(*this);
    }
    void AudioFixedUpdate() override { gCalls.push_back(name + " fixed"); }
    void UpdatePause() override
    {
        gCalls.push_back(name + " pause");
        // This is sampled in the pause request because that is the first call a source with a
        // start time of 0 receives in an update. Without a watched mixer the result is false.
        mixerRanBefore = watchedMixer != nullptr && watchedMixer->GetRuntime() != nullptr;
    }
    void StartScheduled(uint64_t clock) override
    {
        gCalls.push_back(name + " scheduled");
        // Stays 0 when the manager moves a source to its list without scheduling a start, which
        // lets a test tell the two cases apart.
        startClock = clock;
    }
    std::string name;
    uint64_t startClock = 0;
    AudioManager* removeOnUpdate = nullptr;
    // Whether this mixer had run (built its graph) when the source was first asked.
    const AudioMixer* watchedMixer = nullptr;
    bool mixerRanBefore = false;
};
struct RecordingListener : AudioListenerEntry
{
    explicit RecordingListener(std::string name) : name(std::move(name)) {}
    void AudioUpdate() override { gCalls.push_back(name + " update"); }
    void AudioFixedUpdate() override { gCalls.push_back(name + " fixed"); }
    std::string name;
};
} // namespace

// The player and the listener can each hold the pause. The paused time is the clock at the moment
// the last holder lets go minus the clock when the first one took it, summed over all pauses.
TEST_F(RunningManager, PauseAddsExactlyThePausedTicksAndPausingTwiceChangesNothing)
{
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    // Moves the clock to 3 * 480 = 1440, so that the pause does not start at clock 0.
    Mix(3);
    manager->SetPausedByPlayer(true);
    Mix(100);  // 48000 ticks
    manager->SetListenerPaused(true);  // already paused: the pause start stays
    manager->SetPausedByPlayer(true);
    // The player still holds the pause here, so this release must not end it or add to the paused
    // time.
    manager->SetListenerPaused(false);
    Mix(0);
    manager->SetPausedByPlayer(false);
    // The pause ran from 1440 to 49440, which gives 48000. Had the second pause request moved the
    // start, the result would be 0.
    EXPECT_EQ(manager->GetPausedDSPTime(), 48000u);
    EXPECT_TRUE(manager->IsPaused(false) == false);
    Mix(10);
    // Blocks mixed while nothing is paused leave the sum alone.
    EXPECT_EQ(manager->GetPausedDSPTime(), 48000u);

    manager->SetListenerPaused(true);
    EXPECT_TRUE(manager->IsPaused(false));
    // Passing true leaves the listener's pause out of the answer, and the player has not paused.
    EXPECT_FALSE(manager->IsPaused(true));
    Mix(2);
    manager->SetListenerPaused(false);
    // The second pause adds its own 2 * 480 = 960 ticks to the earlier total instead of replacing
    // it.
    EXPECT_EQ(manager->GetPausedDSPTime(), 48000u + 960u);
}

TEST_F(RunningManager, ScheduledStartsCountFromTheClockOrFromNow)
{
    Mix(1);  // a pause start clock of 0 means "not paused"
    manager->SetPausedByPlayer(true);
    Mix(10);
    manager->SetPausedByPlayer(false);
    ASSERT_EQ(manager->GetPausedDSPTime(), 4800u);
    // A positive time is a point on a clock that stands still during pauses: 2.0 s * 48000 =
    // 96000, moved back by the 4800 ticks already spent paused.
    EXPECT_EQ(manager->ScheduledStartClock(2.0), 96000u + 4800u);
    // A negative time is a delay from now: 0.5 s * 48000 = 24000 ticks after the current clock,
    // with no paused time added.
    EXPECT_EQ(manager->ScheduledStartClock(-0.5), manager->GetDSPClock() + 24000u);

    // The update hands the same clocks to the sources waiting for a delayed start, then they
    // join the source list and take their pause.
    RecordingSource absolute("abs"), relative("rel");
    manager->ScheduleSource(absolute, 2.0);
    manager->ScheduleSource(relative, -1.0);
    // The source is already waiting, so it must be neither queued twice nor keep its first delay.
    // With -1.0 still in force the start would be now + 48000.
    manager->ScheduleSource(relative, -0.5);  // rescheduling replaces the time
    gCalls.clear();
    // Read before the update and compared after it, which works because the clock moves with the
    // blocks the test mixes and Update mixes none.
    const uint64_t now = manager->GetDSPClock();
    manager->Update();
    EXPECT_EQ(absolute.startClock, 96000u + 4800u);
    EXPECT_EQ(relative.startClock, now + 24000u);
    // Each waiting source gets its start and its pause together before the next one is handled.
    // The updates come afterwards, so a source that has just started is updated in the same frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"abs scheduled", "abs pause", "rel scheduled", "rel pause",
                                                "abs update", "rel update"}));
    // Pausing asks every source to take its pause again.
    gCalls.clear();
    manager->SetPausedByPlayer(true);
    // The requests go out from SetPausedByPlayer itself, with no Update in between.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"abs pause", "rel pause"}));
    gCalls.clear();
    manager->Update();
    // A pause request is sent on a change of state and not repeated each frame.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"abs update", "rel update"}));
    manager->SetPausedByPlayer(false);

    // Effects are told the player's own pause state, whatever the sound's pause flag says.
    struct SettledServices : ApplicationServices
    {
        bool HasBuildSettings() override { return true; }
        bool HasPlayerSettings() override { return true; }
    } services;
    // The services object lives on the stack, so it has to be withdrawn before the test returns.
    SetApplicationServices(&services);
    struct Case
    {
        int32_t playerState;
        bool soundPaused;
        // The expected flag follows playerState in each row. The first two rows set the sound's
        // pause to the opposite value, so a flag taken from the wrong state would fail there. The
        // last row puts the player back to running.
        bool flagSet;
    } cases[] = {{kPlayerRunning, true, false}, {kPlayerPaused, false, true}, {kPlayerPausedAndSuspended, true, true},
                 {kPlayerRunning, false, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.playerState);
        SetPlayerPause(c.playerState, false);
        manager->SetPausedByPlayer(c.soundPaused);
        // The shared flags are written by the update, so a new player state is visible to effects
        // only after this call.
        manager->Update();
        EXPECT_EQ((GetSharedDSPState().flags.load() & kSharedDSPFlagPlayerPaused) != 0, c.flagSet);
        EXPECT_NE(GetSharedDSPState().flags.load() & kSharedDSPFlagAudioUpdated, 0u);
    }
    EXPECT_EQ(GetPlayerPause(), kPlayerRunning);
    SetApplicationServices(nullptr);
    manager->SetPausedByPlayer(false);
}

TEST_F(RunningManager, AZeroDeviceIdentitySelectsTheDefaultDevice)
{
    const uint8_t zero[16] = {};
    uint8_t unknown[16];
    std::memset(unknown, 0xAB, sizeof(unknown));
    // Starts at a value that is no driver index, so the check below cannot pass if getDriver
    // leaves the variable untouched.
    int driver = -1;
    manager->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    // No driver carries this identity. The call is refused, and the current device stays the
    // all-zero default instead of taking on the unknown one.
    EXPECT_FALSE(manager->SetOutputDevice(unknown));
    EXPECT_EQ(manager->GetNumOutputDrivers(), 1);
    EXPECT_TRUE(std::memcmp(manager->GetCurrentOutputDevice(), zero, 16) == 0);
    manager->SetRequestedOutputDevice(unknown);
    manager->SetRequestedOutputDevice(nullptr);
    // The running kit reopens its output on driver 0 and the current device stays the default.
    EXPECT_TRUE(manager->SetOutputDevice(nullptr));
    // Sixteen zero bytes mean the same as a null pointer: the default device.
    EXPECT_TRUE(manager->SetOutputDevice(zero));
    manager->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);
    EXPECT_TRUE(std::memcmp(manager->GetCurrentOutputDevice(), zero, 16) == 0);
    // The reopened output must still accept blocks.
    Mix(2);
}

TEST_F(RunningManager, AFailedReselectionOnADeviceChangeWarnsAndRestartsAtTheNextUpdate)
{
    // A device change while nothing fails re-selects the default device quietly.
    {
        // The scope ends this capture before the failing part opens its own.
        LogCapture quiet;
        // Type 0 is handled as a device change.
        EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 0, nullptr, nullptr), sound::kOK);
        EXPECT_FALSE(manager->IsResetRequested());
        EXPECT_TRUE(quiet.Lines().empty());
    }
    // The mix goes to a WAV file whose folder disappears: the device cannot be opened again.
    char folder[] = "/tmp/tolva-audio-device-XXXXXX";
    // mkdtemp writes the final name into its argument, so folder has to be a writable array and
    // path can be built only after this call.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/mix.wav";
    AudioOutputChoice choice;
    choice.output = sound::kOutputWavWriter;
    choice.wavPath = path.c_str();
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    // The new output choice takes effect only when the sound system starts again.
    manager->RestartSoundSystem();
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    // rmdir removes empty folders only, so the WAV file has to go first.
    std::remove(path.c_str());
    ASSERT_EQ(rmdir(folder), 0);

    LogCapture capture;
    // Taken after the restart above, so that only starts caused by the device change are counted.
    const uint32_t starts = manager->GetStartCount();
    // The kit gets kOK even though the device could not be opened; the failure shows up as a
    // warning and a reset request.
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 0, nullptr, nullptr), sound::kOK);
    EXPECT_TRUE(capture.Contains("Default audio device was changed, but the audio system failed to initialize it. "
                                 "Attempting to reset sound system."));
    EXPECT_TRUE(manager->IsResetRequested());
    // The callback runs on behalf of the very system that would be torn down, so it restarts
    // nothing itself and leaves that to the next update.
    EXPECT_EQ(manager->GetStartCount(), starts);
    manager->Update();
    EXPECT_FALSE(manager->IsResetRequested());
    EXPECT_EQ(manager->GetStartCount(), starts + 1);
    // The restart still ends with a system, although the WAV folder is gone.
    ASSERT_NE(manager->GetFMODSystem(), nullptr);

    int dummy = 0;
    // For type 7 a non-null last argument is reported back as an error and a null one is fine.
    // Type 3 accepts the same pointer, so the check belongs to type 7 and not to the callback as a
    // whole.
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 7, nullptr, &dummy), sound::kErrInvalidParam);
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 7, nullptr, nullptr), sound::kOK);
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 3, nullptr, &dummy), sound::kOK);
}

TEST_F(RunningManager, ANotificationRaisedFromItsHandlerIsDeliveredOnceMoreThenRefused)
{
    LogCapture capture;
    gCalls.clear();
    gNestedRaises = 0;
    // The engine-wide list runs first, then the script side.
    struct Listed
    {
        // A static member converts to a plain function pointer, and the same pointer is needed
        // again to unregister it.
        static void Call() { gCalls.push_back("callbacks"); }
    };
    GlobalCallbacks::Get().audioConfigurationReset.Register(&Listed::Call);
    AudioManagerHooks hooks;
    hooks.invokeOnAudioConfigurationChanged = [](bool deviceWasChanged) {
        gCalls.push_back(deviceWasChanged ? "changed device" : "changed");
        // The outer call finds 0 and raises again, the nested one finds 1 and raises a third time,
        // and that third raise is refused before it reaches any handler. The count therefore ends
        // at 2: the manager's guard stops the chain, not the limit of 3, which only keeps a broken
        // guard from recursing forever.
        if (gNestedRaises++ < 3)
            GetAudioManager()->RaiseConfigurationChanged(false);
    };
    SetAudioManagerHooks(hooks);
    manager->RaiseConfigurationChanged(true);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"callbacks", "changed device", "callbacks", "changed"}));
    EXPECT_EQ(capture.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                            "calls have been aborted after two recursions. Use the deviceWasChanged argument to only "
                            "call AudioSettings.SetConfiguration in response to device changes."),
              1u);
    // The guard is back at rest: a new notification is delivered.
    gCalls.clear();
    // With the count past 3 the handler does not raise again, so exactly one delivery is expected.
    gNestedRaises = 10;
    manager->RaiseConfigurationChanged(false);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"callbacks", "changed"}));
    // The list outlives the test, so a callback left on it would write to gCalls during later
    // tests.
    GlobalCallbacks::Get().audioConfigurationReset.Unregister(&Listed::Call);
}

// The manager is on the engine-wide configuration-change list from construction to cleanup;
// each change makes the script buffer cache when missing and sizes its arrays for the system
// then running.
TEST_F(RunningManager, AConfigurationChangeSizesTheScriptArraysForTheRunningSystem)
{
    ScriptStandIns standIns;
    // Starting the system in the fixture has not made a cache; the first change below has to.
    ASSERT_EQ(manager->FindScriptBufferCache(), nullptr);
    int outputChannels = 0, maxInputChannels = 0;
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    // The arrays must hold the wider of the two directions. With 2 channels, for example, a
    // 480-sample block needs 480 * 2 = 960 values.
    const int32_t channels = std::max(outputChannels, maxInputChannels);
    ASSERT_GT(channels, 0);

    manager->RaiseConfigurationChanged(true);
    ASSERT_NE(manager->FindScriptBufferCache(), nullptr);
    EXPECT_EQ(manager->FindScriptBufferCache()->GetFilterBufferLength(), 480 * channels);

    // A restart delivers the change at once: the arrays follow the new block length.
    manager->SetDSPBufferSize(1024);
    // Waking a manager that already runs restarts it with the new block size, hence the second
    // start.
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(manager->GetStartCount(), 2u);
    EXPECT_EQ(manager->FindScriptBufferCache()->GetFilterBufferLength(), 1024 * channels);

    // Compared as a difference, because the fixture's manager and possibly others are already on
    // the list.
    const uint32_t listed = GlobalCallbacks::Get().audioConfigurationReset.GetNumRegistered();
    AudioManager* other = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
    // Producing the object is enough to register it; this manager is never awakened.
    EXPECT_EQ(GlobalCallbacks::Get().audioConfigurationReset.GetNumRegistered(), listed + 1);
    DestroySingleObject(other);
    EXPECT_EQ(GlobalCallbacks::Get().audioConfigurationReset.GetNumRegistered(), listed);
}

TEST_F(RunningManager, UpdatePumpsTheKitThenNotifiesThenCallsTheScriptUpdate)
{
    gCalls.clear();
    AudioManagerHooks hooks;
    hooks.invokeOnAudioConfigurationChanged = [](bool) { gCalls.push_back("configuration"); };
    hooks.invokeOnAudioManagerUpdate = [] { gCalls.push_back("update"); };
    SetAudioManagerHooks(hooks);
    RecordingSource playing("a"), selfRemoving("b"), scheduled("s");
    RecordingListener older("l1"), newer("l2");
    EXPECT_EQ(manager->GetListener(), nullptr);
    manager->AddListener(older);
    manager->AddListener(newer);
    // The listener added last is the current one, yet both keep getting updates, oldest first.
    EXPECT_EQ(manager->GetListener(), &newer);
    manager->AddSource(playing);
    manager->AddSource(selfRemoving);
    // This source leaves the list while the manager is walking it. The walk must still reach the
    // entry behind it, which is why "s update" is expected after "b update".
    selfRemoving.removeOnUpdate = manager;
    manager->ScheduleSource(scheduled, 0.0);
    // Mixers step before everything else of the update.
    AudioMixer* mixer = static_cast<AudioMixer*>(
        Object::Produce(TypeOf<AudioMixer>(), TypeOf<AudioMixer>(), 0, kMemTest, kCreateObjectDefault));
    mixer->Reset();
    AudioMixerConstantDescription only;
    only.groups = {{"Master", -1, 0, 0, false, false, false, GUID(1, 0, 0, 0)}};
    only.snapshots = {{"Snapshot", {0.0f}, {}, {}, GUID(2, 0, 0, 0)}};
    ASSERT_TRUE(mixer->BuildConstant(only));
    mixer->AwakeAfterLoad(kDidLoadFromDisk);
    // The mixer has no runtime until it has been stepped, so finding one during the source's pause
    // request proves that mixers go first.
    scheduled.watchedMixer = mixer;
    // A device change marks a notification for the next update.
    EXPECT_EQ(AudioManager::SystemCallback(manager->GetFMODSystem(), 0, nullptr, nullptr), sound::kOK);
    // Cleared after the callback, so that the notification expected below can only come from the
    // update.
    gCalls.clear();
    manager->Update();
    // A start time of 0 only moves the source to the source list.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"s pause", "l1 update", "l2 update", "a update", "b update",
                                                "s update", "configuration", "update"}));
    // StartScheduled was not called for the time of 0, so the field keeps its initial value.
    EXPECT_EQ(scheduled.startClock, 0u);
    EXPECT_TRUE(scheduled.mixerRanBefore);
    DestroySingleObject(mixer);
    gCalls.clear();
    manager->FixedUpdate();
    // The self-removed b is gone, while s has become an ordinary member of the list.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"l1 fixed", "l2 fixed", "a fixed", "s fixed"}));
    EXPECT_NE(GetSharedDSPState().flags.load() & kSharedDSPFlagAudioUpdated, 0u);
    EXPECT_EQ(GetSharedDSPState().flags.load() & kSharedDSPFlagPlayerPaused, 0u);
    manager->RemoveListener(newer);
    // Removing the current listener hands the role back to the one added before it.
    EXPECT_EQ(manager->GetListener(), &older);
    manager->RemoveSource(playing);
    manager->RemoveSource(scheduled);

    gCalls.clear();
    manager->Update();
    // The configuration notification is not repeated: the previous update used up the mark left by
    // the device change.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"l1 update", "update"}));
    // A restart raises a notification, delivered at once.
    gCalls.clear();
    manager->SetRealVoiceCount(8);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    // The notification comes out of AwakeAfterLoad itself; no update has run since the log was
    // cleared.
    EXPECT_EQ(gCalls, (std::vector<std::string>{"configuration"}));
    EXPECT_EQ(manager->GetOutputChannelCount(), 2);
}

TEST_F(RunningManager, TheModuleFillsItsStepsAndAnswersThroughTheManager)
{
    ModuleCallbacks callbacks;
    RegisterAudioModule(callbacks);
    CreateAudioModule();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    EXPECT_NE(slots.steps[kPlayerLoopSlotAudioFixedUpdate], nullptr);
    EXPECT_NE(slots.steps[kPlayerLoopSlotAudioUpdate], nullptr);
    EXPECT_NE(slots.steps[kPlayerLoopSlotVideoPlaybackFrameStep], nullptr);

    EXPECT_EQ(audio->GetOutputSampleRate(), 48000u);
    EXPECT_EQ(audio->GetDSPBufferSize(), 480u);
    const uint64_t before = audio->GetDSPClock();
    Mix(2);
    // Two blocks of 480. The clock is compared as a difference, so its starting value does not
    // matter.
    EXPECT_EQ(audio->GetDSPClock() - before, 960u);
    EXPECT_FALSE(audio->IsAudioDisabled());
    audio->SetPausedByPlayer(true);
    Mix(1);
    audio->SetPausedByPlayer(false);
    // The pause set through the interface lands in the manager: one block mixed while paused adds
    // 480.
    EXPECT_EQ(manager->GetPausedDSPTime(), 480u);

    // Cleanup withdraws the interface and empties the three loop slots, so the player loop is left
    // with no step into the module. The manager is not part of this; the fixture destroys it.
    CleanupAudioModule();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(slots.steps[kPlayerLoopSlotAudioFixedUpdate], nullptr);
    EXPECT_EQ(slots.steps[kPlayerLoopSlotAudioUpdate], nullptr);
    EXPECT_EQ(slots.steps[kPlayerLoopSlotVideoPlaybackFrameStep], nullptr);
}

// Runs without the fixture, so no manager is installed and the interface has to answer from
// defaults.
TEST(AudioModuleWithoutManager, AnswersZeroAndDisabled)
{
    CreateAudioModule();
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->GetDSPClock(), 0u);
    EXPECT_EQ(audio->GetOutputSampleRate(), 0u);
    EXPECT_EQ(audio->GetDSPBufferSize(), 0u);
    EXPECT_EQ(audio->GetNumOutputDrivers(), 0);
    EXPECT_TRUE(audio->IsAudioDisabled());
    // The same request for the default device succeeds when a manager is running.
    EXPECT_FALSE(audio->SetOutputDevice(nullptr));
    CleanupAudioModule();
}
