// AudioListener: the velocity update mode, the first velocity, the orientation handed to the
// kit, script filters on the "FX_IgnoreVol" group (blocks, output, bypass, a filter a source
// already carries), and the extension properties.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "audio/sources/AudioComponentTestSupport.h"
#include "sound/ChannelGroup.h"
#include "support/LogCapture.h"

using namespace audiotest;

namespace
{
// TEST_F takes the suite name from the fixture type, so an empty derived struct is enough to list
// these tests under ListenerWorld.
struct ListenerWorld : AudioWorld
{
};
} // namespace

TEST_F(ListenerWorld, AListenerBelowARigidBodyUpdatesInFixedStepsWithTheFixedInverseDelta)
{
    // The listener carries no rigid body itself. Its parent's one decides the mode, so the parent
    // link has to be in place before the first update below.
    GameObject* parent = NewObject({"Rigidbody"});
    AudioListener* listener = NewListener();
    listener->GetGameObject().QueryComponent<Transform>()->SetParent(parent->QueryComponent<Transform>());
    // The velocity expected further down is a distance times 50, so a different step rate has to
    // stop the test here.
    ASSERT_FLOAT_EQ(time->GetInvDeltaTime(), 50.0f);

    // Enabling put it in the manager's list with velocity 0.
    EXPECT_EQ(audio->GetListener(), listener);
    EXPECT_EQ(listener->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));

    // One step of 0.2 along z at an inverse delta of 50 gives 0.2 * 50 = 10 units per second.
    // GetPosition answers the last sampled position, not the transform's, so it shows which of the
    // two updates did the sampling.
    Move(*listener, Vector3f(0.0f, 0.0f, 0.2f));
    listener->Update();
    EXPECT_EQ(listener->GetVelocityUpdateMode(), 1);
    EXPECT_EQ(listener->GetPosition(), Vector3f(0.0f, 0.0f, 0.0f)) << "frame updates do nothing in fixed mode";
    listener->FixedUpdate();
    EXPECT_NEAR(listener->GetVelocity().z, 0.2f * 50.0f, 1e-4f);
    EXPECT_EQ(listener->GetPosition(), Vector3f(0.0f, 0.0f, 0.2f));

    // Without a rigid body: every frame.
    AudioListener* free = NewListener(Vector3f(1.0f, 0.0f, 0.0f));
    // Starting at x = 1 does not count as a move from the origin, which would have read as 50
    // units per second here.
    EXPECT_EQ(free->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    free->FixedUpdate();
    EXPECT_EQ(free->GetVelocityUpdateMode(), 2);
    // The mirror case: FixedUpdate must leave this move alone. If it took the new position as its
    // sample, the following Update would see no distance and report 0 instead of 0.1 * 50 = 5.
    Move(*free, Vector3f(1.0f, 0.1f, 0.0f));
    free->FixedUpdate();
    EXPECT_EQ(free->GetVelocity(), Vector3f(0.0f, 0.0f, 0.0f));
    free->Update();
    EXPECT_NEAR(free->GetVelocity().y, 5.0f, 1e-4f);
    // The newest enabled listener is the one that hears.
    EXPECT_EQ(audio->GetListener(), free);
    // Disabling the newest listener hands hearing back to the earlier one, which stayed enabled
    // all along.
    free->SetEnabled(false);
    EXPECT_EQ(audio->GetListener(), listener);
}

TEST_F(ListenerWorld, AnUnrotatedListenerFacesForwardWithUpUp)
{
    // The three coordinates differ on purpose. For an unrotated listener the matrix holds the
    // negated position in its last column, so row 0 must read -3, and a swapped axis would show as
    // -2 or -1.
    AudioListener* listener = NewListener(Vector3f(3.0f, 2.0f, 1.0f));
    listener->Update();
    EXPECT_EQ(listener->GetForward(), Vector3f(0.0f, 0.0f, 1.0f));
    EXPECT_EQ(listener->GetUp(), Vector3f(0.0f, 1.0f, 0.0f));
    // Sources read its world-to-local matrix.
    EXPECT_FLOAT_EQ(listener->GetWorldToLocalMatrix().Get(0, 3), -3.0f);
}

TEST_F(ListenerWorld, AScriptFilterOnTheListenerReplacesEachBlockAndIsBypassedWhileDisabled)
{
    AudioListener* listener = NewListener();
    // The listener must exist first: adding the behaviour creates its filter and ties it to the
    // listener found on the same object.
    auto* script = static_cast<TestFilterBehaviour*>(AddComponentWithRequirements(listener->GetGameObject(), TypeOf<TestFilterBehaviour>(), nullptr, nullptr));
    ASSERT_NE(script->filter, nullptr) << "attached when the component was added";
    EXPECT_EQ(script->filter->m_Listener, listener);
    // The script ignores its input and writes a constant, so 0.25 in the output can only come from
    // it. Returning true accepts the block.
    GetFilterScript().process = [](float* data, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i)
            data[i] = 0.25f;
        return true;
    };
    unsigned int blockLength = 0;
    audio->GetFMODSystem()->getDSPBufferSize(&blockLength, nullptr);
    // The buffer holds interleaved stereo, hence two floats per frame. The -1 filling exposes
    // samples that the mix did not write.
    std::vector<float> out(size_t(blockLength) * 2, -1.0f);
    ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(1, out.data()), sound::kOK);
    ASSERT_EQ(GetFilterScript().blockLengths.size(), 1u);
    // The script is told the number of samples over both channels, not the number of frames: a
    // buffer of 1024 frames arrives as 2048.
    EXPECT_EQ(GetFilterScript().blockLengths[0], blockLength * 2);
    EXPECT_EQ(GetFilterScript().channels[0], 2);
    EXPECT_NEAR(out[0], 0.25f, 1e-5f);
    EXPECT_NEAR(out.back(), 0.25f, 1e-5f);

    // Disabled: bypassed, the script is not called and the block stays silent.
    script->SetEnabled(false);
    // Starts as the opposite of the expected answer, so a getBypass call that wrote nothing would
    // fail the check.
    bool bypass = false;
    script->filter->GetDSP()->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(1, out.data()), sound::kOK);
    EXPECT_EQ(GetFilterScript().blockLengths.size(), 1u);
    EXPECT_EQ(out[0], 0.0f);

    // A script that raised leaves the block as it came (silence here), never stale samples.
    script->SetEnabled(true);
    // The script spoils the first sample before it reports failure. The call count rising to 2
    // proves that it ran, and the 0 in the output proves that the 9 was dropped.
    GetFilterScript().process = [](float* data, uint32_t) {
        data[0] = 9.0f;
        return false;
    };
    // The previous block was silent too, so without this refill the zero checked below could be
    // left over from it.
    std::fill(out.begin(), out.end(), -1.0f);
    ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(1, out.data()), sound::kOK);
    EXPECT_EQ(GetFilterScript().blockLengths.size(), 2u);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(ListenerWorld, ABlockWithUnequalChannelCountsPassesThroughUnprocessed)
{
    AudioCustomFilter filter(nullptr);
    ASSERT_NE(filter.GetDSP(), nullptr);
    sound::DSPState state{filter.GetDSP(), nullptr};
    const float in[4] = {1.0f, 2.0f, 3.0f, 4.0f};  // two stereo frames
    float out[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
    // The arguments after the buffers are 2 frames, 2 input channels and 3 output channels.
    EXPECT_EQ(AudioCustomFilter::ReadCallback(&state, const_cast<float*>(in), out, 2, 2, 3), sound::kOK);
    // Samples are matched frame by frame and the extra channel is filled with 0. A flat copy would
    // have put 3 in the third place, shifting the second frame into the first.
    EXPECT_EQ(std::vector<float>(out, out + 6), (std::vector<float>{1.0f, 2.0f, 0.0f, 3.0f, 4.0f, 0.0f}));
    EXPECT_TRUE(GetFilterScript().blockLengths.empty());
}

TEST_F(ListenerWorld, AFilterASourceCarriesStaysThereAndTheListenerWarns)
{
    GameObject* go = NewObject({"AudioSource", "TestFilterBehaviour"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    source->SetPlayOnAwake(false);
    // The groups are made by hand because nothing plays here, and the filter needs the wet group
    // to attach to.
    source->CreateGroups();
    auto* script = go->QueryComponent<TestFilterBehaviour>();
    ASSERT_NE(script->filter, nullptr);
    EXPECT_EQ(script->filter->m_Source, source);
    // The capture opens just before the listener is added, so the warning has to come from that
    // step.
    LogCapture log;
    auto* listener = static_cast<AudioListener*>(AddComponentWithRequirements(*go, TypeOf<AudioListener>(), nullptr, nullptr));
    EXPECT_TRUE(log.Contains(AudioListener::kSharedFilterWarning));
    EXPECT_EQ(script->filter->m_Listener, nullptr);
    EXPECT_EQ(script->filter->m_Source, source);
    sound::DSP* before = nullptr;
    // The filter's unit reads from the head of the wet group, so its first input tells which group
    // it belongs to.
    script->filter->GetDSP()->getInput(0, &before, nullptr);
    sound::DSP* wetHead = nullptr;
    source->GetWetGroup()->getDSPHead(&wetHead);
    EXPECT_EQ(before, wetHead) << "still in the source's wet group";
    (void)listener;
}

TEST(AudioExtensionProperties, ClearingANamePresentTwiceRemovesBothAndReadsOutsideAnswerZero)
{
    AudioExtensionProperties properties;
    // The name 7 is added first and third with another entry between, so clearing it must go on
    // past the first match and past entries it keeps.
    properties.Add(7, 1, 0.5f);
    properties.Add(8, 2, 1.5f);
    properties.Add(7, 3, 2.5f);
    properties.Add(9, 4, 3.5f);
    properties.Clear(7);
    ASSERT_EQ(properties.GetCount(), 2);
    std::vector<int32_t> names{properties.ReadExtensionName(0), properties.ReadExtensionName(1)};
    // Sorting keeps the test independent of the order in which Clear leaves the remaining entries.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<int32_t>{8, 9}));
    // Index 2 is just past the two entries left, -1 lies before the first and 5 far beyond the
    // last. Each reader answers zero rather than failing.
    EXPECT_EQ(properties.ReadExtensionName(2), 0);
    EXPECT_EQ(properties.ReadExtensionPropertyName(-1), 0);
    EXPECT_EQ(properties.ReadExtensionPropertyValue(5), 0.0f);
    properties.Free();
    EXPECT_EQ(properties.GetCount(), 0);
}

TEST_F(ListenerWorld, ARestartReleasesAndReattachesFiltersWithTheirBypassAndSourcesPlayAgain)
{
    AudioListener* listener = NewListener();
    auto* heard = static_cast<TestFilterBehaviour*>(
        AddComponentWithRequirements(listener->GetGameObject(), TypeOf<TestFilterBehaviour>(), nullptr, nullptr));
    ASSERT_NE(heard->filter->GetDSP(), nullptr);
    GameObject* go = NewObject({"AudioSource", "TestFilterBehaviour"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    auto* carried = go->QueryComponent<TestFilterBehaviour>();
    source->SetAudioClip(NewClip("restart.wav", 1.0));
    source->Play(0.0);
    carried->SetEnabled(false);  // bypassed
    ASSERT_NE(source->GetWetGroup(), nullptr);
    const uint32_t starts = audio->GetStartCount();

    // Loading unchanged settings keeps the running system. A different voice count is what forces
    // the restart.
    audio->SetRealVoiceCount(audio->GetRealVoiceCount() + 1);
    audio->AwakeAfterLoad(kDidLoadFromDisk);
    // Fetched again because a pointer cached before the restart should not be relied on after it.
    sounds = GetSoundManager();
    // Without exactly one new start, the checks below would be looking at the old system.
    ASSERT_EQ(audio->GetStartCount(), starts + 1);

    // The listener's filter is back on the new "FX_IgnoreVol" group with its saved bypass.
    ASSERT_NE(heard->filter->GetDSP(), nullptr);
    EXPECT_EQ(heard->filter->m_Listener, listener);
    sound::DSP* head = nullptr;
    audio->GetChannelGroup_FX_IgnoreVolume()->getDSPHead(&head);
    sound::DSP* before = nullptr;
    heard->filter->GetDSP()->getInput(0, &before, nullptr);
    EXPECT_EQ(before, head);
    // Starts as true, so the false expected for this enabled filter must really be read from the
    // new unit.
    bool bypass = true;
    heard->filter->GetDSP()->getBypass(&bypass);
    EXPECT_FALSE(bypass);

    // The source let its groups and channels go and plays again on the new system.
    EXPECT_EQ(source->GetWetGroup(), nullptr);
    EXPECT_FALSE(source->GetMainChannel().IsValid());
    // The two filters come back at different times: the listener's is attached by the restart
    // itself, while the source's has no unit until the source plays again.
    EXPECT_EQ(carried->filter->GetDSP(), nullptr);
    source->Play(0.0);
    AudioFrame();
    EXPECT_TRUE(source->IsPlaying());
    ASSERT_NE(carried->filter->GetDSP(), nullptr);
    EXPECT_EQ(carried->filter->m_Source, source);
}

TEST_F(ListenerWorld, AFilterOutlivingItsSourceOrListenerNoLongerReachesThem)
{
    GameObject* go = NewObject({"AudioSource", "TestFilterBehaviour"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    source->SetAudioClip(NewClip("gone.wav"));
    source->Play(0.0);
    auto* script = go->QueryComponent<TestFilterBehaviour>();
    ASSERT_EQ(script->filter->m_Source, source);
    // Only the source component goes. The script and its filter live on with the object, so the
    // filter's back pointer must be cleared.
    DestroyObjectChecked(source, true);
    EXPECT_EQ(script->filter->m_Source, nullptr);
    // Releasing the unit afterwards stops no source.
    script->filter->ReleaseDSP();
    EXPECT_EQ(script->filter->GetDSP(), nullptr);

    AudioListener* listener = NewListener();
    auto* heard = static_cast<TestFilterBehaviour*>(
        AddComponentWithRequirements(listener->GetGameObject(), TypeOf<TestFilterBehaviour>(), nullptr, nullptr));
    ASSERT_EQ(heard->filter->m_Listener, listener);
    DestroyObjectChecked(listener, true);
    EXPECT_EQ(heard->filter->m_Listener, nullptr);
}

// The kit's own mixer thread runs the script filters and reads what sources share with it
// while the main thread updates the sources (a run for the thread checker).
TEST_F(ListenerWorld, TheMixerThreadRunsFiltersWhileTheMainThreadUpdatesSources)
{
    SetAudioOutputChoice(AudioOutputChoice());  // the paced no-sound output with its mixer thread
    // The new output choice takes effect at the next start, and the changed voice count brings
    // that start about.
    audio->SetRealVoiceCount(audio->GetRealVoiceCount() + 1);
    audio->AwakeAfterLoad(kDidLoadFromDisk);
    sounds = GetSoundManager();
    ASSERT_NE(audio->GetFMODSystem(), nullptr);
    // Static storage lets the lambda below use the counter without a capture. The explicit zero
    // matters when the test runs more than once in a process.
    static std::atomic<int> blocks{0};
    blocks = 0;
    // The hook is set before this test adds its filters, so the mixer thread does not call it
    // while it is being assigned.
    GetFilterScript().process = [](float* data, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i)
            data[i] *= 0.5f;
        // Relaxed order is enough because the counter publishes no other data; the main thread
        // only waits for it to grow.
        blocks.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    AudioListener* listener = NewListener();
    AddComponentWithRequirements(listener->GetGameObject(), TypeOf<TestFilterBehaviour>(), nullptr, nullptr);
    GameObject* go = NewObject({"AudioSource", "TestFilterBehaviour"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    source->SetAudioClip(NewClip("threaded.wav", 2.0));
    source->SetLoop(true);
    source->Play(0.0);
    // The loop ends as soon as 8 blocks are counted. Otherwise 400 passes of at least 5 ms allow
    // about 2 seconds before the check below fails.
    for (int i = 0; i < 400 && blocks.load(std::memory_order_relaxed) < 8; ++i)
    {
        // The position steps through z = 0 to 19 and wraps, so each pass gives the source's update
        // a new value while the mixer is running.
        Move(*source, Vector3f(0.0f, 0.0f, float(i % 20)));
        audio->Update();
        sounds->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(blocks.load(), 8);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
}
