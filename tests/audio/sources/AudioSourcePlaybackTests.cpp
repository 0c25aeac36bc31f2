// AudioSource playback over the no-sound output with blocks mixed by the test: play, resume,
// restart, scheduled starts and the pause, one-shots, clip changes, pitch refusals, filters,
// the dry and wet groups under the output, and effects going inactive while all is virtual.
#include <gtest/gtest.h>

#include <limits>

#include "audio/core/SoundResultCheck.h"
#include "audio/module/AudioModule.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "sound/ChannelGroup.h"
#include "support/LogCapture.h"

using namespace audiotest;

namespace
{
// Stays null when the group has no parent or the query fails, so a comparison with an expected
// group then fails instead of reading garbage.
sound::ChannelGroup* ParentOf(sound::ChannelGroup* group)
{
    sound::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

// Whether the unit sits in the group's chain (after its head or another unit of it).
bool InGroupChain(sound::DSP* unit, sound::ChannelGroup* group)
{
    sound::DSP* head = nullptr;
    group->getDSPHead(&head);
    // Follows input 0 from unit to unit until the head turns up as an input. A failed query or a
    // missing input ends the walk with false, and a null unit never enters the loop.
    for (sound::DSP* at = unit; at != nullptr;)
    {
        sound::DSP* previous = nullptr;
        if (at->getInput(0, &previous, nullptr) != sound::kOK || previous == nullptr)
            return false;
        if (previous == head)
            return true;
        at = previous;
    }
    return false;
}

struct SourceWorld : AudioWorld
{
    // The source comes back with its start only scheduled. Its channel stays paused until an
    // AudioFrame runs the update.
    AudioSource* PlayingSource(AudioClip* clip, double time = 0.0)
    {
        AudioSource* source = NewSource();
        source->SetAudioClip(clip);
        source->Play(time);
        return source;
    }
    uint64_t StartDelay(AudioSource& source)
    {
        unsigned int high = 0, low = 0;
        source.GetMainChannel()->getDelay(sound::kDelayDSPClockStart, &high, &low);
        // The clock comes as two 32-bit halves. Widening high before the shift keeps its bits:
        // high 1 and low 5 give 4294967301.
        return (uint64_t(high) << 32) | low;
    }
    int Rate()
    {
        int rate = 0;
        audio->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }
};
} // namespace

TEST_F(SourceWorld, PlayResumesAPausedSourceAndRestartsAPlayingOneFromItsStartSample)
{
    AudioClip* clip = NewClip("tone.wav", 2.0);
    AudioSource* never = NewSource();
    EXPECT_FALSE(never->IsPlaying());

    AudioSource* source = PlayingSource(clip);
    EXPECT_TRUE(source->IsPlaying()) << "scheduled for the next update";
    // The channel already exists right after Play but is held paused, and IsPlaying counts such a
    // pending start as playing.
    EXPECT_TRUE(source->GetMainChannel()->m_Paused);
    AudioFrame();
    EXPECT_FALSE(source->GetMainChannel()->m_Paused) << "Play(0) starts at the next update";
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_EQ(clip->GetStartedChannelCount(), 1u);

    // Paused: Play resumes the same channel; nothing is scheduled again.
    source->Pause();
    EXPECT_FALSE(source->IsPlaying());
    // A copy of the channel handle tells a resume from a restart. After a resume it is still valid
    // and names the source's channel; after a restart it has gone invalid.
    SoundChannel paused = source->GetMainChannel();
    source->Play(0.0);
    EXPECT_TRUE(paused.IsValid());
    EXPECT_EQ(source->GetMainChannel().Get(), paused.Get());
    EXPECT_FALSE(source->GetMainChannel()->m_Paused);
    EXPECT_TRUE(source->IsPlaying());

    // Playing: Play makes a new channel at the start sample.
    source->SetStartSample(1234);
    source->Play(0.0);
    EXPECT_FALSE(paused.IsValid()) << "the old channel was stopped";
    EXPECT_TRUE(source->GetMainChannel().IsValid());
    // No block has been mixed since Play, so the position is still exactly the start sample.
    EXPECT_EQ(source->GetMainChannel()->GetParameterBuffer().position_pcm, 1234u);
    // One start came from the first Play and one from the restart. The resume added none,
    // otherwise this would be 3.
    EXPECT_EQ(clip->GetStartedChannelCount(), 2u);

    // Scheduled while a pause is asked for: not playing.
    AudioSource* later = PlayingSource(clip, -1.0);
    // No update has run since Play(-1.0), so the pause meets a start that is still pending.
    later->Pause();
    EXPECT_FALSE(later->IsPlaying());
}

TEST_F(SourceWorld, ScheduledStartsFollowTheDSPClockAndMoveLaterByThePausedTime)
{
    AudioClip* clip = NewClip("tone.wav", 1.0);
    AudioSource* source = PlayingSource(clip, -0.5);
    // AudioFrame updates first and mixes afterwards, so the update sees this clock value. Reading
    // it after the frame would include the mixed block and make the expected start too late.
    const uint64_t before = audio->GetDSPClock();
    AudioFrame();
    ASSERT_TRUE(source->HasScheduledStart());
    // A negative time is a delay from the update's clock: -0.5 at a rate of 48000, for example,
    // means 24000 ticks after it.
    EXPECT_EQ(StartDelay(*source), before + uint64_t(0.5 * Rate()));

    // The manager's pause moves the start by exactly the paused ticks.
    const uint64_t scheduled = StartDelay(*source);
    audio->SetPausedByPlayer(true);
    const uint64_t pausedAt = audio->GetDSPClock();
    // Frame mixes without an audio update, so the clock runs on during the pause. If the two
    // blocks had 1024 ticks each, the start would have to move by 2048.
    Frame();
    Frame();
    const uint64_t resumedAt = audio->GetDSPClock();
    audio->SetPausedByPlayer(false);
    EXPECT_GT(resumedAt, pausedAt);
    EXPECT_EQ(StartDelay(*source), scheduled + (resumedAt - pausedAt));

    // A positive time is absolute on the clock, counting the paused time.
    AudioSource* absolute = PlayingSource(clip, 2.0);
    AudioFrame();
    // The expected start is not measured from the current clock. The paused ticks are added
    // because the clock went on counting through the pause above, while the two seconds are meant
    // without it.
    EXPECT_EQ(StartDelay(*absolute), uint64_t(2.0 * Rate()) + audio->GetPausedDSPTime());
}

TEST_F(SourceWorld, OneShotsAreIndependentAndOnlyStopWithTheOneShotsOrAClipChange)
{
    AudioClip* clip = NewClip("shot.wav", 1.0);
    AudioClip* other = NewClip("other.wav", 1.0);
    AudioSource* source = NewSource();
    source->SetAudioClip(clip);
    source->PlayOneShot(*clip, 0.5f);
    source->PlayOneShot(*clip, 0.5f);
    ASSERT_EQ(source->GetOneShotCount(), 2);
    // Play was never called here, so the one-shots alone make the source count as playing.
    EXPECT_TRUE(source->IsPlaying());
    AudioFrame();
    // Stop(false) spares the one-shots and Stop(true) ends them too. Both are tried on the same
    // two shots, so the count goes from 2 to 2 to 0.
    source->Stop(false);
    EXPECT_EQ(source->GetOneShotCount(), 2);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_FALSE(source->IsPlaying());

    source->PlayOneShot(*clip, 0.5f);
    // Assigning the clip the source already has must return early. Treating it as a change would
    // cut off the running shot, as the assignment of the other clip does.
    source->SetAudioClip(clip);
    EXPECT_EQ(source->GetOneShotCount(), 1) << "the same clip changes nothing";
    source->SetAudioClip(other);
    EXPECT_EQ(source->GetOneShotCount(), 0);
    EXPECT_EQ(source->GetAudioClip(), other);
}

TEST_F(SourceWorld, BadPitchesAndDisabledOrFilterlessPlaysAreRefusedWithTheirWarnings)
{
    AudioSource* source = NewSource();
    // A pitch other than 1 makes a refusal visible: after each bad value the source must still
    // hold exactly 1.5.
    source->SetPitch(1.5f);
    struct Case
    {
        float pitch;
        const char* warning;
    };
    const Case cases[] = {
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        source->SetPitch(c.pitch);
        EXPECT_TRUE(log.Contains(c.warning)) << c.pitch;
        // This also catches a stored NaN, since NaN compares unequal to everything, including 1.5.
        EXPECT_EQ(source->GetPitch(), 1.5f);
    }
    // Negative pitch: only for clips decoded on load or stored uncompressed.
    AudioClip* compressed = NewClip("compressed.wav");
    compressed->SetCompressionFormat(1);
    compressed->SetLoading(kLoadTypeCompressedInMemory, true, false);
    source->SetAudioClip(compressed);
    {
        LogCapture log;
        source->SetPitch(-1.0f);
        EXPECT_TRUE(log.Contains("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is "
                                 "only supported for AudioClips which are stored in an uncompressed format or will be "
                                 "decompressed at load time."));
        EXPECT_EQ(source->GetPitch(), 1.5f);
    }
    // Only the load type changes here; the compression format stays 1. The same -1 that was
    // refused above is now accepted, so decompressing on load is enough to allow it.
    compressed->SetLoading(kLoadTypeDecompressOnLoad, true, false);
    source->SetPitch(-1.0f);
    EXPECT_EQ(source->GetPitch(), -1.0f);

    // A clip fed by a video takes pitches from 0 to 3 only.
    struct Video : AudioVideoSource
    {
    } video;
    AudioClip* movie = NewClip("movie.wav");
    movie->SetVideoSource(&video);
    AudioSource* screen = NewSource();
    screen->SetAudioClip(movie);
    // Each row holds the pitch asked for and the pitch kept. Values outside the range are clamped,
    // not refused: -1 becomes 0 and 7.5 becomes 3, while 0.5 and the upper bound 3 pass unchanged.
    const float moviePitches[][2] = {{-1.0f, 0.0f}, {0.5f, 0.5f}, {3.0f, 3.0f}, {7.5f, 3.0f}};
    for (const auto& row : moviePitches)
    {
        screen->SetPitch(row[0]);
        EXPECT_EQ(screen->GetPitch(), row[1]) << row[0];
    }
    // The upper limit belongs to the video clip. A source with an ordinary clip keeps 7.5.
    source->SetPitch(7.5f);
    EXPECT_EQ(source->GetPitch(), 7.5f);
    source->SetPitch(-1.0f);

    // Disabled.
    source->SetEnabled(false);
    {
        LogCapture log;
        source->Play(0.0);
        EXPECT_TRUE(log.Contains(AudioSource::kDisabledMessage));
        EXPECT_FALSE(source->IsPlaying());
    }

    // Without a clip: nothing at all without filters, a warning when the first is built in.
    AudioSource* bare = NewSource();
    {
        LogCapture log;
        bare->Play(0.0);
        EXPECT_FALSE(bare->IsPlaying());
        // No log line at all may appear, so this is stricter than checking for the absence of one
        // warning.
        EXPECT_TRUE(log.Lines().empty());
    }
    GameObject* go = NewObject({"TestBuiltinFilter", "AudioSource"});
    {
        LogCapture log;
        go->QueryComponent<AudioSource>()->Play(0.0);
        // The name in brackets is the one NewObject gives to every game object it makes.
        EXPECT_TRUE(log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to "
                                 "the audiosource (Audio Thing)."));
        EXPECT_FALSE(go->QueryComponent<AudioSource>()->IsPlaying());
    }
}

TEST_F(SourceWorld, AnAmbisonicClipOnASpatializedSourceWarnsAtEveryPlay)
{
    // The two texts differ in "may not" and "will not": Play logs the first, PlayOneShot the
    // second. Each case therefore also checks that the other text is absent.
    const std::string mayNot = "Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                               "Spatialization, distance attenuation, and SetSpatializerFloat script calls may not "
                               "work as expected.";
    const std::string willNot = "Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                                "Spatialization, distance attenuation, and SetSpatializerFloat script calls will not "
                                "work as expected.";
    AudioClip* clip = NewClip("ambisonic.wav");
    clip->SetAmbisonic(true);
    AudioSource* source = NewSource();
    source->SetAudioClip(clip);
    source->SetSpatialize(true);
    struct Case
    {
        bool oneShot;
        const std::string& expected;
        const std::string& absent;
    };
    for (const Case& c : {Case{false, mayNot, willNot}, Case{true, willNot, mayNot}})
    {
        LogCapture log;
        if (c.oneShot)
            source->PlayOneShot(*clip, 1.0f);
        else
            source->Play(0.0);
        // The log is captured anew for each case, so a count of 1 means one warning per call, not
        // one per clip or per source.
        EXPECT_EQ(log.Count(c.expected.c_str()), 1u) << c.oneShot;
        EXPECT_EQ(log.Count(c.absent.c_str()), 0u) << c.oneShot;
        EXPECT_TRUE(source->IsPlaying()) << "the clip plays all the same";
    }
    // Not spatialized, or not ambisonic: nothing to say.
    AudioClip* plain = NewClip("plain.wav");
    AudioSource* spatial = NewSource();
    spatial->SetAudioClip(plain);
    spatial->SetSpatialize(true);
    // The warning needs both conditions. This source keeps the ambisonic clip but is no longer
    // spatialized, and the other is spatialized with a plain clip, so each lacks one of them.
    source->SetSpatialize(false);
    LogCapture log;
    source->Play(0.0);
    source->PlayOneShot(*clip, 1.0f);
    spatial->Play(0.0);
    spatial->PlayOneShot(*plain, 1.0f);
    // The shared beginning of the two texts is enough to catch either wording from any of the four
    // plays.
    EXPECT_EQ(log.Count("Playing an ambisonic audio clip"), 0u);
}

TEST_F(SourceWorld, AScriptFilterPlaysAsTheMainChannelOfASourceWithoutClip)
{
    GameObject* go = NewObject({"TestFilterBehaviour", "AudioSource"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    source->Play(0.0);
    ASSERT_TRUE(source->GetMainChannel().IsValid());
    // Playing ties the filter to this source through m_Source, which the two cases below use to
    // see who hosts it.
    EXPECT_EQ(go->QueryComponent<TestFilterBehaviour>()->filter->m_Source, source);
    AudioFrame();
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    EXPECT_FALSE(source->GetMainChannel().IsValid());

    // A filter the GameObject's listener hosts stays with it: the source warns and plays nothing.
    GameObject* heard = NewObject({"AudioListener", "TestFilterBehaviour", "AudioSource"});
    auto* script = heard->QueryComponent<TestFilterBehaviour>();
    ASSERT_NE(script->filter, nullptr);
    ASSERT_EQ(script->filter->m_Listener, heard->QueryComponent<AudioListener>());
    AudioSource* second = heard->QueryComponent<AudioSource>();
    second->Stop(true);
    LogCapture log;
    second->Play(0.0);
    EXPECT_TRUE(log.Contains(AudioListener::kSharedFilterWarning));
    EXPECT_FALSE(second->GetMainChannel().IsValid());
    EXPECT_FALSE(second->IsPlaying());
    // A filter has one host at a time. The refused play must leave no trace of the source in it,
    // since the listener still owns the unit.
    EXPECT_EQ(script->filter->m_Source, nullptr);

    // Two sources of one object share its filter: the kit refuses to play the unit the first
    // plays, so the second reports the kit's error, plays nothing and leaves the filter with
    // the source that plays it (whose stop takes the unit back when the filter goes).
    GameObject* shared = NewObject({"TestFilterBehaviour", "AudioSource", "AudioSource"});
    std::vector<AudioSource*> sources;
    // The type query yields a single component, so both sources have to be collected by index.
    for (int i = 0; i < shared->GetComponentCount(); ++i)
        if (shared->GetComponentAtIndex(i).Is<AudioSource>())
            sources.push_back(static_cast<AudioSource*>(&shared->GetComponentAtIndex(i)));
    ASSERT_EQ(sources.size(), 2u);
    sources[0]->Play(0.0);
    ASSERT_TRUE(sources[0]->GetMainChannel().IsValid());
    {
        LogCapture refused;
        sources[1]->Play(0.0);
        // An assertion, not an expectation: the error text checked next belongs to this message.
        ASSERT_EQ(refused.Count("Sound could not be played."), 1u);
        EXPECT_EQ(refused.Count(std::string(" Error: ") + SoundErrorString(sound::kErrInvalidParam)), 1u) << "the kit's error text";
        EXPECT_EQ(refused.Count("Error executing"), 0u) << "the unit is not moved into the second source's groups either";
    }
    EXPECT_FALSE(sources[1]->GetMainChannel().IsValid());
    // The failed play must not overwrite the host. If m_Source named the second source, stopping
    // the first would no longer match the filter it is playing.
    EXPECT_EQ(shared->QueryComponent<TestFilterBehaviour>()->filter->m_Source, sources[0]);
    AudioFrame();
    EXPECT_TRUE(sources[0]->IsPlaying());
    EXPECT_FALSE(sources[1]->IsPlaying());
}

TEST_F(SourceWorld, TheWetGroupFeedsTheGroupTheTwoFlagsChooseAndBypassHangsTheDryGroupThere)
{
    AudioClip* clip = NewClip("route.wav");
    struct Case
    {
        bool bypassListenerEffects, ignoreListenerVolume;
        // A pointer to an AudioManager getter lets each row name its expected group. The group
        // itself is looked up when the case runs.
        sound::ChannelGroup* (AudioManager::*group)() const;
    };
    const Case cases[] = {
        {false, true, &AudioManager::GetChannelGroup_FX_IgnoreVolume},
        {false, false, &AudioManager::GetChannelGroup_FX_UseVolume},
        {true, true, &AudioManager::GetChannelGroup_NoFX_IgnoreVolume},
        {true, false, &AudioManager::GetChannelGroup_NoFX_UseVolume},
    };
    for (const Case& c : cases)
    {
        AudioSource* source = NewSource();
        source->SetAudioClip(clip);
        source->SetBypassListenerEffects(c.bypassListenerEffects);
        source->SetIgnoreListenerVolume(c.ignoreListenerVolume);
        source->Play(0.0);
        // The route runs from the dry group through the wet group to the manager's group. For
        // {true, false}, the wet group hangs under NoFX_UseVolume and the dry group under the wet
        // one.
        EXPECT_EQ(ParentOf(source->GetWetGroup()), (audio->*c.group)());
        EXPECT_EQ(ParentOf(source->GetDryGroup()), source->GetWetGroup());
    }

    // BypassEffects: the dry group skips the wet group; built-in filters go inactive.
    GameObject* go = NewObject({"AudioSource", "TestBuiltinFilter"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    source->SetAudioClip(clip);
    source->SetBypassEffects(true);
    source->Play(0.0);
    // With bypass both groups become siblings under the same parent, so the dry sound no longer
    // passes through the wet group's units. This source leaves the two routing flags untouched,
    // which leads to FX_UseVolume.
    EXPECT_EQ(ParentOf(source->GetDryGroup()), audio->GetChannelGroup_FX_UseVolume());
    EXPECT_EQ(ParentOf(source->GetWetGroup()), audio->GetChannelGroup_FX_UseVolume());
    // Starts as true so that the check passes only if getActive really reports false.
    bool active = true;
    go->QueryComponent<TestBuiltinFilter>()->dsp->getActive(&active);
    EXPECT_FALSE(active);
}

TEST_F(SourceWorld, ASourceWhoseGameObjectWentFirstNeverReadsIt)
{
    // Objects destroyed one by one, as the shut-down's last passes do: the game object goes
    // while its components still point at it.
    GameObject* go = NewObject({"TestBuiltinFilter", "AudioSource"});
    AudioSource* source = go->QueryComponent<AudioSource>();
    dynamic_array<sound::DSP*> dsps(kMemTempAlloc);
    source->GetFilterDSPs(dsps, true);
    // Shows that the filter is found while the game object lives; without this the empty result
    // below would prove nothing.
    ASSERT_EQ(dsps.size(), 1u);
    // The pointers are gathered first because the list can't be read through the game object once
    // that is destroyed.
    std::vector<Object*> components;
    for (int i = 0; i < go->GetComponentCount(); ++i)
        components.push_back(&go->GetComponentAtIndex(i));
    DestroySingleObject(go);
    // The array still holds the unit from the first call, so it comes back empty only if the call
    // clears it before finding no game object.
    source->GetFilterDSPs(dsps, true);
    EXPECT_TRUE(dsps.empty());
    // The source's clean-up (releasing its filters when idle) among them.
    for (Object* component : components)
        DestroySingleObject(component);
}

TEST_F(SourceWorld, AFilterAddedToAPlayingSourceJoinsItsWetGroup)
{
    AudioSource* source = PlayingSource(NewClip("filtered.wav"));
    // No frame runs between adding the filter and the checks, so the filter has to join as part of
    // being added and not at a later update.
    auto* script = static_cast<TestFilterBehaviour*>(AddComponentWithRequirements(source->GetGameObject(), TypeOf<TestFilterBehaviour>(), nullptr, nullptr));
    ASSERT_NE(script->filter, nullptr);
    EXPECT_TRUE(InGroupChain(script->filter->GetDSP(), source->GetWetGroup()));
    EXPECT_EQ(script->filter->m_Source, source);
}

TEST_F(SourceWorld, WithEveryChannelVirtualTheEffectsGoInactiveUntilOneIsHeardAgain)
{
    // With a single real voice the two playing sources compete for it. The manager is loaded again
    // after the count is set, and the fixture's sound manager pointer is fetched anew after that.
    audio->SetRealVoiceCount(1);
    audio->AwakeAfterLoad(kDidLoadFromDisk);
    sounds = GetSoundManager();
    AudioClip* clip = NewClip("virtual.wav", 2.0);
    GameObject* loudObject = NewObject({"AudioSource"});
    GameObject* quietObject = NewObject({"AudioSource", "TestBuiltinFilter"});
    AudioSource* loud = loudObject->QueryComponent<AudioSource>();
    AudioSource* quiet = quietObject->QueryComponent<AudioSource>();
    loud->SetAudioClip(clip);
    quiet->SetAudioClip(clip);
    // Far quieter than the other source, so the one voice goes to the loud source and this channel
    // becomes virtual.
    quiet->SetVolume(0.01f);
    loud->Play(0.0);
    quiet->Play(0.0);
    AudioFrame();
    AudioFrame();
    AudioFrame();
    // The checks below mean something only while the manager virtualizes effects at all, so the
    // test stops here otherwise.
    ASSERT_TRUE(audio->GetVirtualizeEffects());
    EXPECT_FALSE(loud->AreEffectsVirtual());
    EXPECT_TRUE(quiet->AreEffectsVirtual());
    bool active = true;
    quietObject->QueryComponent<TestBuiltinFilter>()->dsp->getActive(&active);
    EXPECT_FALSE(active);

    // Stopping the loud source frees the voice, and the quiet channel becomes real within the next
    // two frames.
    loud->Stop(true);
    AudioFrame();
    AudioFrame();
    EXPECT_FALSE(quiet->AreEffectsVirtual());
    // The variable is still false from the check above, so a call that wrote nothing would fail
    // here.
    quietObject->QueryComponent<TestBuiltinFilter>()->dsp->getActive(&active);
    EXPECT_TRUE(active);
}

namespace
{
// A download that has arrived whole.
struct ArrivedDownload : AudioDownloadStream
{
    explicit ArrivedDownload(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
    // Only counts. The object lives on the test's stack, so a release must not delete it, and the
    // count starts at 1 for the test itself.
    void Retain() override { ++references; }
    void Release() override { --references; }
    // The bytes never change after construction, so there is nothing to guard.
    void Lock() override {}
    void Unlock() override {}
    // Arrived and total are the same number, which together with IsDone marks the download as
    // complete.
    uint32_t GetArrivedBytes() const override { return uint32_t(data.size()); }
    uint32_t GetTotalBytes() const override { return uint32_t(data.size()); }
    const uint8_t* GetData() const override { return data.data(); }
    bool IsDone() const override { return true; }
    std::vector<uint8_t> data;
    int references = 1;
};
} // namespace

TEST_F(SourceWorld, TheModuleMakesStreamClipsAndScriptFiltersInItsSlots)
{
    AudioModule module;
    // Hides the fixture's audio manager on purpose of scope: within this test the name means the
    // module, called through its interface.
    IAudio& audio = module;
    struct Case
    {
        const char* url;
        bool supported;
    };
    // The extension decides, whatever its case and with or without a host: "b.WAV" is accepted and
    // "c.mp3" is not.
    for (const Case& c : {Case{"http://host/a.ogg", true}, Case{"b.WAV", true}, Case{"c.mp3", false}, Case{"d.txt", false}})
        EXPECT_EQ(audio.IsSupportedAudioURL(c.url), c.supported) << c.url;

    const std::string path = soundtest::WriteWav(folder + "/download.wav", 22050, 1, 0.25);
    files.push_back(path);
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        // An int, because fgetc returns EOF outside the range of a byte. In a narrower type a 0xFF
        // in the file could be taken for the end.
        int ch;
        while ((ch = std::fgetc(file)) != EOF)
            bytes.push_back(uint8_t(ch));
        std::fclose(file);
    }
    ArrivedDownload download(bytes);
    Object* clip = audio.CreateAudioClipFromStream(&download, "http://host/download.wav", false, false, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->Is<AudioClip>());
    // The clip isn't in the fixture's object list, so the test destroys it, and does so while the
    // download it was made from still exists.
    DestroySingleObject(clip);
    {
        LogCapture log;
        // The same bytes are refused under another name, so the type comes from the URL and not
        // from the content.
        EXPECT_EQ(audio.CreateAudioClipFromStream(&download, "http://host/notes.txt", false, false, 0), nullptr);
        EXPECT_TRUE(log.Contains("Unable to determine the audio type from the URL"));
    }

    GameObject* go = NewObject({"TestFilterBehaviour"});
    auto* behaviour = go->QueryComponent<TestFilterBehaviour>();
    AudioCustomFilter* filter = audio.CreateAudioCustomFilter(*behaviour);
    ASSERT_NE(filter, nullptr);
    void* dsp = audio.GetFilterDSP(filter);
    ASSERT_NE(dsp, nullptr);
    // Asking again must return the existing unit and not make a second one.
    EXPECT_EQ(audio.GetOrCreateFilterDSP(filter), dsp);
    bool bypass = false;
    static_cast<sound::DSP*>(dsp)->getBypass(&bypass);
    EXPECT_TRUE(bypass) << "made bypassed";
    EXPECT_EQ(audio.SetDSPBypass(dsp, false), sound::kOK);
    static_cast<sound::DSP*>(dsp)->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // Releases the unit but keeps the filter: the plain getter then reports null, while the
    // creating getter makes a unit again.
    filter->ReleaseDSP();
    EXPECT_EQ(audio.GetFilterDSP(filter), nullptr);
    EXPECT_NE(audio.GetOrCreateFilterDSP(filter), nullptr);
    audio.DestroyAudioCustomFilter(filter);
    // Destroying null is accepted and does nothing.
    audio.DestroyAudioCustomFilter(nullptr);
}

TEST_F(SourceWorld, PlayOnAwakeWaitsForAListenerWhenNoneIsThere)
{
    AudioClip* clip = NewClip("awake.wav", 1.0);
    // This switch is global and outlives the fixture, so the test turns it off again below.
    SetIsGameWorldRunning(true);
    // A source made inactive, given its clip, then activated: no listener yet, so it waits.
    GameObject* waiting = NewObject({"AudioSource"}, false);
    AudioSource* pending = waiting->QueryComponent<AudioSource>();
    pending->SetAudioClip(clip);
    waiting->Activate();
    EXPECT_FALSE(pending->GetMainChannel().IsValid());
    NewListener();
    AudioFrame();
    EXPECT_TRUE(pending->GetMainChannel().IsValid()) << "played by the update once a listener exists";
    AudioFrame();
    EXPECT_TRUE(pending->IsPlaying());

    // With a listener there it plays at once.
    GameObject* other = NewObject({"AudioSource"}, false);
    AudioSource* direct = other->QueryComponent<AudioSource>();
    direct->SetAudioClip(clip);
    other->Activate();
    // Checked without a frame in between, unlike the waiting source, which needed an update to get
    // its channel.
    EXPECT_TRUE(direct->GetMainChannel().IsValid());
    SetIsGameWorldRunning(false);

    // Not while the game world is stopped.
    GameObject* idle = NewObject({"AudioSource"}, false);
    idle->QueryComponent<AudioSource>()->SetAudioClip(clip);
    idle->Activate();
    // The listener from above still exists, so the stopped game world is what keeps this source
    // from playing.
    EXPECT_FALSE(idle->QueryComponent<AudioSource>()->GetMainChannel().IsValid());
}
