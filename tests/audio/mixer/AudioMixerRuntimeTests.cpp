// Mixers running in the sound kit (no-sound output, blocks mixed by the test): exposed values
// heard after the next update, mute and solo routing sources and other mixers into the muted
// group, the mixer's output, suspend and resume, effect creation and its messages, the bypass
// rule, and the AudioManager's update and restart passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "audio/effects/AudioEffectDefinition.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "core/memory/MemoryManager.h"
#include "player/plugins/NativePlugins.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "support/LogCapture.h"

using namespace audiotest;
using namespace audiomixer;

namespace
{
constexpr uint32_t kNone = kNoIndex;

// The parent starts as null, so a group for which the call sets nothing compares as having no
// parent.
sound::ChannelGroup* ParentOf(sound::ChannelGroup* group)
{
    sound::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

// Suspending a mixer shows as an inactive DSP head on its master group, which is what the suspend
// test reads through this.
bool HeadActive(sound::ChannelGroup* group)
{
    sound::DSP* head = nullptr;
    group->getDSPHead(&head);
    bool active = false;
    head->getActive(&active);
    return active;
}

// Master with children A and B, and A1 under A; volumes at parameters 0 to 3, one pitch at 4.
// Snapshots "Normal" (all 0 dB) and "Quiet" (master -80 dB); "MasterVolume" exposes the
// master's volume.
AudioMixerConstantDescription FourGroups()
{
    AudioMixerConstantDescription d;
    d.groups = {{"Master", -1, 0, 4, false, false, false, GUID(1, 0, 0, 0)},
                {"A", 0, 1, 4, false, false, false, GUID(2, 0, 0, 0)},
                {"B", 0, 2, 4, false, false, false, GUID(3, 0, 0, 0)},
                {"A1", 1, 3, 4, false, false, false, GUID(4, 0, 0, 0)}};
    // The groups use the indices 0 to 4, so each snapshot needs five values. The last one is the
    // pitch shared by all four groups.
    d.snapshots = {{"Normal", {0.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {}, {}, GUID(10, 0, 0, 0)},
                   {"Quiet", {-80.0f, 0.0f, 0.0f, 0.0f, 1.0f}, {}, {}, GUID(11, 0, 0, 0)}};
    d.exposed = {{"MasterVolume", 0}};
    return d;
}

// One process callback a test plug-in runs: passes the signal on.
int32_t PassThrough(AudioEffectInstance*, float* input, float* output, uint32_t length, int32_t, int32_t channels)
{
    // The length counts frames and the samples are interleaved, so the buffer holds length *
    // channels floats.
    std::memcpy(output, input, sizeof(float) * length * size_t(channels));
    return 0;
}

// Starting from a zeroed definition leaves the callbacks that are not set here null. The
// side-chain target flag is what makes the mixer give this plug-in a side-chain buffer of its own.
AudioEffectDefinition gTestPlugin = [] {
    AudioEffectDefinition d{};
    d.structSize = kAudioEffectDefinitionSize;
    d.paramStructSize = kAudioEffectParameterDefinitionSize;
    d.apiVersion = kAudioEffectHostAPIVersion;
    d.flags = kAudioEffectFlagSidechainTarget;
    std::strncpy(d.name, "Test Gate", sizeof(d.name) - 1);
    d.process = &PassThrough;
    return d;
}();

int32_t TestPluginDefinitions(void** out)
{
    // Only a pointer to the list is handed out, so the list has to outlive the call and is static.
    static AudioEffectDefinition* list[] = {&gTestPlugin};
    *out = list;
    return 1;
}

// A running audio world with helpers to make mixers and their assets, play sources into groups and
// measure the mix. The objects made here are recorded by instance ID and destroyed before the base
// class takes the audio world down.
struct MixerWorld : AudioWorld
{
    ~MixerWorld() override
    {
        // Newest first, so a mixer's groups and snapshots go before the mixer they refer to.
        // Looking each ID up again skips objects that are already gone.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = PPtrToObject(*it))
                DestroySingleObject(object);
    }
    template<class T>
    T* Make(const char* name)
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
        object->Reset();
        object->SetName(name);
        made.push_back(object->GetInstanceID());
        return object;
    }
    // A loaded mixer with a group asset per group and a snapshot asset per snapshot.
    AudioMixer* Mixer(const char* name, const AudioMixerConstantDescription& d, bool suspend = false)
    {
        // The order follows loading: the constant and the snapshot list are in place before the
        // consistency check and the awake call. The snapshot list has the order of the
        // description, so its positions match the snapshot indices in the constant.
        AudioMixer* mixer = Make<AudioMixer>(name);
        mixer->SetEnableSuspend(suspend);
        EXPECT_TRUE(mixer->BuildConstant(d));
        for (const auto& s : d.snapshots)
        {
            AudioMixerSnapshot* snapshot = Make<AudioMixerSnapshot>(s.name.c_str());
            snapshot->SetAudioMixer(mixer);
            mixer->GetSnapshots().push_back(ObjectReferenceField<AudioMixerSnapshot>());
            mixer->GetSnapshots().back().m_InstanceID = snapshot->GetInstanceID();
            // Snapshots are kept by their own name only, so a second mixer made from the same
            // description replaces these entries. Groups are kept by mixer name and do not
            // collide.
            snapshots[s.name] = snapshot;
        }
        mixer->CheckConsistency();
        mixer->AwakeAfterLoad(kDidLoadFromDisk);
        std::vector<AudioMixerGroup*>& list = groups[name];
        for (const auto& g : d.groups)
        {
            AudioMixerGroup* group = Make<AudioMixerGroup>(g.name.c_str());
            group->SetAudioMixer(mixer);
            // The GUID ties the group asset to its entry in the constant. A group whose GUID is
            // not found there cannot be routed to.
            group->SetGroupID(g.guid);
            list.push_back(group);
        }
        return mixer;
    }
    AudioSource* PlayInto(AudioMixerGroup* group)
    {
        AudioSource* source = NewSource();
        source->SetAudioClip(clip);
        // The clip lasts one second, so without looping it could run out during a longer
        // measurement.
        source->SetLoop(true);
        if (group != nullptr)
            source->SetOutputAudioMixerGroup(group->GetInstanceID());
        source->Play(0.0);
        return source;
    }
    // The audio update, then the peak of the next blocks' mix (after the first block, where
    // faders ramp).
    float Level(int blocks = 3)
    {
        audio->Update();
        const size_t block = BlockLength();
        std::vector<float> out(size_t(blocks) * block * 2);
        audio->GetFMODSystem()->MixBlocks(blocks, out.data());
        float peak = 0.0f;
        // The mix is stereo and interleaved, so the first block takes block * 2 floats. At least
        // two blocks have to be mixed, or nothing is left to measure and the peak is 0.
        for (size_t i = block * 2; i < out.size(); ++i)
            peak = std::max(peak, std::fabs(out[i]));
        return peak;
    }
    size_t BlockLength()
    {
        unsigned int length = 0;
        audio->GetFMODSystem()->getDSPBufferSize(&length, nullptr);
        return length;
    }
    // Runs one audio update for each block, unlike Level, which updates once for all its blocks.
    // Tests use it to let mixed time pass, and the output is discarded.
    void Mix(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            audio->Update();
            audio->GetFMODSystem()->MixBlocks(1, nullptr);
        }
    }
    AudioClip* clip = NewClip("mixer.wav", 1.0);
    std::vector<int32_t> made;
    std::map<std::string, std::vector<AudioMixerGroup*>> groups;
    std::map<std::string, AudioMixerSnapshot*> snapshots;
};
} // namespace

TEST_F(MixerWorld, ExposedValuesBuildTheGraphAndAreHeardAfterTheNextUpdateUntilCleared)
{
    AudioSource* direct = PlayInto(nullptr);
    // The level of the same clip without a mixer. Later levels are compared with it, so the test
    // does not depend on how loud the clip is.
    const float reference = Level();
    ASSERT_GT(reference, 0.1f);
    direct->Stop(true);

    AudioMixer* mixer = Mixer("Options", FourGroups());
    // Loading a mixer builds no graph; the first SetFloat below does.
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    EXPECT_TRUE(mixer->SetFloat("MasterVolume", -6.0206f));
    ASSERT_NE(mixer->GetRuntime(), nullptr);
    PlayInto(groups["Options"][0]);
    // -6.0206 dB is a gain of one half, so the peak has to be half the reference within 2 % of it.
    EXPECT_NEAR(Level(), 0.5f * reference, 0.02f * reference);

    {
        LogCapture log;
        EXPECT_FALSE(mixer->SetFloat("Nope", 1.0f));
        EXPECT_FALSE(mixer->ClearFloat("Nope"));
        EXPECT_EQ(log.Count("Exposed name does not exist: Nope"), 2u);
    }
    EXPECT_TRUE(mixer->ClearFloat("MasterVolume"));
    // This call applies the change and mixes through the fader's ramp; its result is ignored and
    // the next call measures. The same pair is used after each later change.
    Level();
    EXPECT_NEAR(Level(), reference, 0.02f * reference);

    // A transition to "Quiet" lands at once with time 0; an unknown snapshot uses the first.
    mixer->TransitionToSnapshot(*snapshots["Quiet"], 0.0f);
    Level();
    EXPECT_EQ(Level(), 0.0f);
    AudioMixerSnapshot* stranger = Make<AudioMixerSnapshot>("Stranger");
    {
        LogCapture log;
        mixer->TransitionToSnapshot(*stranger, 0.0f);
        EXPECT_TRUE(log.Contains("Snapshot name does not exist: Stranger"));
    }
    Level();
    // "Stranger" is not a snapshot of this mixer, so the first one, "Normal", is used and the
    // level returns to the reference.
    EXPECT_NEAR(Level(), reference, 0.02f * reference);

    // With audio disabled: false and nothing logged.
    audio->SetDisableAudio(true);
    {
        LogCapture log;
        EXPECT_FALSE(mixer->SetFloat("MasterVolume", 0.0f));
        EXPECT_EQ(log.Lines().size(), 0u);
    }
    audio->SetDisableAudio(false);

    // Unloaded: the graph goes and every operation logs that the mixer is not initialized.
    mixer->Unload();
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    LogCapture log;
    EXPECT_FALSE(mixer->SetFloat("MasterVolume", 0.0f));
    mixer->Update(0.02f);
    // One message comes from SetFloat and one from Update.
    EXPECT_EQ(log.Count("Mixer is not initialized"), 2u);
}

TEST_F(MixerWorld, ClearingEveryValueAndResettingReturnToTheStartSnapshot)
{
    AudioSource* direct = PlayInto(nullptr);
    const float reference = Level();
    ASSERT_GT(reference, 0.1f);
    direct->Stop(true);

    AudioMixer* mixer = Mixer("Options", FourGroups());
    // Without a graph there is nothing to clear, and nothing is built for it.
    mixer->ClearAllFloats();
    // Clearing is the exception among these calls: it does not build the graph that SetFloat would
    // build.
    EXPECT_EQ(mixer->GetRuntime(), nullptr);

    ASSERT_TRUE(mixer->SetFloat("MasterVolume", -80.0f));
    PlayInto(groups["Options"][0]);
    EXPECT_EQ(Level(), 0.0f);
    mixer->ClearAllFloats();
    Level();
    EXPECT_NEAR(Level(), reference, 0.02f * reference) << "the snapshot's value applies again";

    // At the quiet snapshot with a value set: the reset clears the value and lands on the start
    // snapshot at once, before any further update.
    mixer->TransitionToSnapshot(*snapshots["Quiet"], 0.0f);
    // The exposed value replaces the snapshot's -80 dB, so the level is half the reference and not
    // silence.
    ASSERT_TRUE(mixer->SetFloat("MasterVolume", -6.0206f));
    Level();
    EXPECT_NEAR(Level(), 0.5f * reference, 0.02f * reference) << "the value wins over the quiet snapshot";
    mixer->ResetToStartState();
    const AudioMixerRuntime* runtime = mixer->GetRuntime();
    ASSERT_NE(runtime, nullptr);
    // The runtime is read before any audio update, so these values show that the reset itself
    // applied the start snapshot.
    EXPECT_EQ(runtime->GetTargetSnapshot(), 0);
    EXPECT_EQ(runtime->GetCurrentValue(0), 0.0f);
    // Infinity marks an exposed parameter with no value set, since any finite number could be a
    // real setting.
    EXPECT_TRUE(std::isinf(runtime->GetExposedValue(0))) << "no exposed value is set";
    Level();
    EXPECT_NEAR(Level(), reference, 0.02f * reference);
}

TEST_F(MixerWorld, SoloSilencesSiblingsThroughTheMuteGroupAndReachesOtherMixersRoutedThere)
{
    AudioMixerConstantDescription d = FourGroups();
    // Group 1 is "A". Its sibling "B" falls silent, while "A1" under it stays audible because it
    // lies inside the soloed branch.
    d.groups[1].solo = true;
    AudioMixer* mixer = Mixer("Solo", d);
    AudioSource* intoB = PlayInto(groups["Solo"][2]);
    AudioMixerRuntime* runtime = mixer->GetRuntime();
    // Playing a source into a group was enough to build the graph; the test did not ask for it.
    ASSERT_NE(runtime, nullptr);
    EXPECT_EQ(ParentOf(intoB->GetWetGroup()), runtime->GetMuteGroup());
    EXPECT_EQ(Level(), 0.0f);
    intoB->Stop(true);
    AudioSource* intoA1 = PlayInto(groups["Solo"][3]);
    EXPECT_EQ(ParentOf(intoA1->GetWetGroup()), runtime->GetChannelGroup(3));
    EXPECT_GT(Level(), 0.1f);

    // A mixer whose output is the soloed-away group plays into the muted group.
    AudioMixer* child = Mixer("Child", FourGroups());
    child->GetOutputGroupReference().m_InstanceID = groups["Solo"][2]->GetInstanceID();
    // The output has to be set before this call, because building the graph also routes its master
    // group. After a later change of output, UpdateRouting moves the existing graph.
    ASSERT_TRUE(child->EnsureRuntime());
    EXPECT_EQ(ParentOf(child->GetRuntime()->GetChannelGroup(0)), runtime->GetMuteGroup());
    // Into the soloed group it is heard there.
    child->GetOutputGroupReference().m_InstanceID = groups["Solo"][1]->GetInstanceID();
    child->UpdateRouting();
    EXPECT_EQ(ParentOf(child->GetRuntime()->GetChannelGroup(0)), runtime->GetChannelGroup(1));

    // An output group that its mixer cannot resolve routes to "FX_UseVol" with the error.
    AudioMixer* orphan = Mixer("Orphan", FourGroups());
    AudioMixerGroup* lost = Make<AudioMixerGroup>("Lost");
    lost->SetAudioMixer(mixer);
    // The group names a real mixer, but no group in that mixer's constant has this GUID, so the
    // lookup fails at the GUID and not at the mixer.
    lost->SetGroupID(GUID(99, 0, 0, 0));
    orphan->GetOutputGroupReference().m_InstanceID = lost->GetInstanceID();
    LogCapture log;
    ASSERT_TRUE(orphan->EnsureRuntime());
    EXPECT_TRUE(log.Contains("Invalid AudioMixerGroup output for mixer: Orphan, routing directly to device output."));
    EXPECT_EQ(ParentOf(orphan->GetRuntime()->GetChannelGroup(0)), audio->GetChannelGroup_FX_UseVolume());
}

TEST_F(MixerWorld, ASuspendableMixerSleepsUntilASourceStartsAndAgainAfterASecondOfSilence)
{
    AudioMixer* mixer = Mixer("Sleepy", FourGroups(), true);
    ASSERT_TRUE(mixer->EnsureRuntime());
    sound::ChannelGroup* master = mixer->GetRuntime()->GetChannelGroup(0);
    // A mixer with suspend enabled starts asleep when nothing plays into it.
    EXPECT_FALSE(HeadActive(master));
    AudioSource* source = PlayInto(groups["Sleepy"][1]);
    // Starting a source wakes the mixer at once, without waiting for an audio update.
    EXPECT_TRUE(HeadActive(master));
    EXPECT_GT(Level(), 0.1f);
    source->Stop(true);

    int rate = 0;
    audio->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    // The division rounds down, so one block fewer is certain to be less than a second. At 48000
    // Hz and 1024 frames, for instance, this is 46 blocks, and 45 of them last 0.96 s.
    const int secondInBlocks = rate / int(BlockLength());
    Mix(secondInBlocks - 1);
    EXPECT_TRUE(HeadActive(master)) << "suspended before a second of audio passed";
    Mix(secondInBlocks + 2);
    EXPECT_FALSE(HeadActive(master));

    // Without suspend the mixer never sleeps.
    AudioMixer* awake = Mixer("Awake", FourGroups(), false);
    ASSERT_TRUE(awake->EnsureRuntime());
    // Two seconds of silence would have been enough to suspend the first mixer.
    Mix(2 * secondInBlocks);
    EXPECT_TRUE(HeadActive(awake->GetRuntime()->GetChannelGroup(0)));
}

TEST_F(MixerWorld, EffectsThatCannotBeMadeAreAbsentWithTheirMessages)
{
    // Plug-ins registered elsewhere are dropped first, so that "Missing Reverb" is sure to be
    // missing.
    ClearNativePlugins();
    NativePlugin plugin;
    plugin.audioEffectDefinitions = &TestPluginDefinitions;
    RegisterNativePlugin(plugin);

    struct Case
    {
        int32_t type;
        uint32_t sendTarget;
        bool hasUnit;
        std::vector<std::string> messages;
    };
    const std::string missing = "Audio effect Missing Reverb could not be found. Check that the project contains the "
                                "correct native audio plugin libraries and that the importer settings are set up "
                                "correctly.";
    // A row's position is also its effect index. Row 1 sends to the receive in row 0, while row 3
    // names itself. Types 1000 and 1001 pick the first and second plug-in name. Adding a row in
    // the middle shifts the indices used in the checks below.
    const Case cases[] = {
        {kEffectReceive, kNone, true, {}},
        {kEffectSend, 0, true, {}},
        {kEffectSend, kNone, false, {}},
        {kEffectSend, 3, false, {}}, // a target without a side-chain buffer
        {-1, kNone, true, {}},       // the kit's mixing unit
        {0, kNone, false, {"AudioMixer: Instantiation of DSP effect of type 0 failed."}},
        {5, kNone, false, {"Could not initialise internal audio effect", "AudioMixer: Instantiation of DSP effect of type 5 failed."}},
        {1000, kNone, true, {}}, // "Test Gate", registered
        {1001, kNone, false, {missing}},
    };
    AudioMixerConstantDescription d = FourGroups();
    d.pluginEffectNames = {"Test Gate", "Missing Reverb"};
    d.numSideChainBuffers = 2; // the receive and the gate
    for (const Case& c : cases)
    {
        AudioMixerConstantDescription::Effect effect;
        effect.type = c.type;
        effect.group = 2;
        effect.sendTarget = c.sendTarget;
        d.effects.push_back(effect);
    }
    AudioMixer* mixer = Mixer("Effects", d);
    // The graph is built, released and built again to show that a second build gives the same
    // units and logs the same messages.
    for (int build = 0; build < 2; ++build)
    {
        LogCapture log;
        ASSERT_TRUE(mixer->EnsureRuntime());
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_EQ(mixer->GetRuntime()->GetEffect(uint32_t(i)).unit != nullptr, cases[i].hasUnit);
            for (const std::string& message : cases[i].messages)
                EXPECT_EQ(log.Count(message), 1u) << message;
        }
        // Type 0 fails without this line; only type 5 gets as far as logging it.
        EXPECT_EQ(log.Count("Could not initialise internal audio effect"), 1u);
        EXPECT_EQ(log.Count("could not be found"), 1u);
        // The gate, a side-chain target, took the second buffer; the send the receive's.
        EXPECT_NE(mixer->GetRuntime()->GetEffect(7).send.sideChainBuffer, nullptr);
        // A send has no buffer of its own. It writes into the one its receive reads, so both have
        // to hold the same pointer.
        EXPECT_EQ(mixer->GetRuntime()->GetEffect(1).send.sideChainBuffer,
                  mixer->GetRuntime()->GetEffect(0).send.sideChainBuffer);
        mixer->ReleaseRuntime();
    }

    // A plug-in on a group silenced by solo carries the muted bit.
    ASSERT_TRUE(mixer->EnsureRuntime());
    // The flags are read from the unit's user data on each call, because muting the group changes
    // them while the unit lives.
    auto instanceFlags = [&] {
        void* data = nullptr;
        mixer->GetRuntime()->GetEffect(7).unit->getUserData(&data);
        return static_cast<AudioEffectInstance*>(data)->flags;
    };
    EXPECT_EQ(instanceFlags() & kAudioEffectInstanceFlagMuted, 0u);
    mixer->GetRuntime()->SetGroupMuted(2, true);
    EXPECT_NE(instanceFlags() & kAudioEffectInstanceFlagMuted, 0u);
    // The graph goes first, while the plug-in its unit was made from is still registered.
    mixer->ReleaseRuntime();
    ClearNativePlugins();
}

TEST_F(MixerWorld, TheBypassRuleSilencesKitEffectsAndSendsOnlyAsItSays)
{
    struct Case
    {
        float wetDecibels;
        bool groupBypass, effectBypass;
        int32_t type;
        bool bypassed;
    };
    // The kit effect, type 1, is bypassed by a wet level of -80 dB, by its group's flag or by its
    // own. A send follows the wet level only and ignores both flags. The receive and the ducking
    // effect are not bypassed even with all three set.
    const Case cases[] = {
        {0.0f, false, false, 1, false},  {-80.0f, false, false, 1, true}, {0.0f, true, false, 1, true},
        {0.0f, false, true, 1, true},    {-80.0f, false, false, kEffectSend, true},
        {0.0f, true, true, kEffectSend, false}, {-80.0f, true, true, kEffectReceive, false},
        {-80.0f, true, true, kEffectDuckVolume, false},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        AudioMixerConstantDescription d;
        d.groups = {{"Master", -1, 0, 1, false, false, c.groupBypass, GUID(1, 0, 0, 0)}};
        d.snapshots = {{"Only", {0.0f, 1.0f, c.wetDecibels}, {}, {}, GUID(2, 0, 0, 0)}};
        d.numSideChainBuffers = 2;
        AudioMixerConstantDescription::Effect receive;
        receive.type = kEffectReceive;
        AudioMixerConstantDescription::Effect effect;
        effect.type = c.type;
        effect.sendTarget = c.type == kEffectSend ? 0 : kNone;
        // Index 2 is the third value of the snapshot above, which holds the case's wet level.
        effect.wetMixLevel = 2;
        effect.bypass = c.effectBypass;
        d.effects = {receive, effect};
        // The ducking effect stands alone, without the receive. The unit is therefore looked up as
        // the last effect, which is index 0 here and 1 in the other cases.
        if (c.type == kEffectDuckVolume)
            d.effects = {effect};
        // Each mixer gets its own name because the fixture appends groups to the list kept under
        // that name.
        AudioMixer* mixer = Mixer(("Bypass" + std::to_string(n++)).c_str(), d);
        ASSERT_TRUE(mixer->EnsureRuntime());
        sound::DSP* unit = mixer->GetRuntime()->GetEffect(uint32_t(d.effects.size() - 1)).unit;
        ASSERT_NE(unit, nullptr);
        bool bypass = false;
        unit->getBypass(&bypass);
        EXPECT_EQ(bypass, c.bypassed);
    }
}

TEST_F(MixerWorld, TheAudioManagerStepsMixersEachFrameAndRebuildsThemAfterARestart)
{
    AudioMixer* mixer = Mixer("Stepped", FourGroups());
    audio->Update();
    // The manager's update alone builds the graph; no value was set and no source was played.
    ASSERT_NE(mixer->GetRuntime(), nullptr);

    // A two-second transition advances by the frame's delta time (update mode 0).
    mixer->TransitionToSnapshot(*snapshots["Quiet"], 2.0f);
    audio->Update();
    EXPECT_NEAR(mixer->GetRuntime()->GetTransitionProgress(), time->GetDeltaTime() / 2.0f, 1e-6f);

    // A restart releases the graph with the sound system; the next update builds a new one,
    // at the start snapshot, and sources play into it again.
    AudioSource* source = PlayInto(groups["Stepped"][1]);
    audio->RestartSoundSystem();
    EXPECT_EQ(mixer->GetRuntime(), nullptr);
    audio->Update();
    ASSERT_NE(mixer->GetRuntime(), nullptr);
    // The transition to "Quiet" was still running at the restart and is not resumed: progress 1
    // means that none is under way.
    EXPECT_EQ(mixer->GetRuntime()->GetTransitionProgress(), 1.0f);
    EXPECT_EQ(mixer->GetRuntime()->GetTargetSnapshot(), 0);
    source->Play(0.0);
    EXPECT_EQ(ParentOf(source->GetWetGroup()), mixer->GetRuntime()->GetChannelGroup(1));
    EXPECT_GT(Level(), 0.1f);
}

TEST_F(MixerWorld, SinksTapTheirGroupUntilFullAndDeadOnesAreDropped)
{
    AudioMixer* mixer = Mixer("Tapped", FourGroups());
    // 7.0 lies outside the range of the mix, so a sample the sink failed to write would show in
    // the peak check at the end.
    std::vector<float> samples(3000, 7.0f);
    // Owned by the mixer from here on.
    AudioMixerSink* sink = TOLVA_NEW(AudioMixerSink, kMemAudio)();
    sink->targetGroupInstanceID = groups["Tapped"][1]->GetInstanceID();
    sink->buffer.samples = samples.data();
    sink->buffer.capacity = int32_t(samples.size());
    // This sink never gets a sample buffer, which marks it as dead, so building the graph drops it
    // and leaves one in the list.
    AudioMixerSink* dead = TOLVA_NEW(AudioMixerSink, kMemAudio)();
    mixer->GetSinks().push_back(sink);
    mixer->GetSinks().push_back(dead);
    ASSERT_TRUE(mixer->EnsureRuntime());
    ASSERT_EQ(mixer->GetSinks().size(), 1u);
    ASSERT_NE(sink->unit, nullptr);
    PlayInto(groups["Tapped"][1]);
    EXPECT_GT(Level(2), 0.1f) << "a sink that does not consume passes the signal on";
    // Two blocks are enough to fill the 3000 samples, and the count has to stop at the capacity.
    EXPECT_EQ(sink->buffer.used, sink->buffer.capacity);
    float peak = 0.0f;
    for (float v : samples)
        peak = std::max(peak, std::fabs(v));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);
    // Dying: the next connection releases its unit and drops it.
    sink->buffer.samples = nullptr;
    mixer->ConnectSinks();
    // The mixer owned the sink and has now dropped it, so the pointer must not be used after this.
    // The sample vector still belongs to the test.
    EXPECT_TRUE(mixer->GetSinks().empty());
}
