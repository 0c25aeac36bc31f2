// The audio script API over the registered bindings and a running sound system (no-sound
// output, blocks mixed by the test): source playback and its refusals, clip sample data and
// its argument checks, script-made clips, extension properties of listeners and sources, the
// settings' plug-in names and snapshots whose mixer is gone.
#include "EngineTestWorld.h"
#include "support/TestAudioManagers.h"

#include <cmath>
#include <limits>

#include <unistd.h>

#include "api/audio/AudioClip.h"
#include "api/audio/AudioExtensionManager.h"
#include "api/audio/AudioMixer.h"
#include "api/audio/AudioSettings.h"
#include "api/audio/AudioSource.h"
#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sounds/SoundTestSupport.h"
#include "audio/sources/AudioSource.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "player/time/TimeManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "sound/Channel.h"
#include "support/LogCapture.h"

namespace EngineTests
{
namespace
{
// Gets the script object that stands for a native one. The reinterpret_cast says nothing about the
// class, so the caller must name the managed type that matches the native object.
template<class Managed>
Ref<Managed> Wrapper(::Object* object)
{
    return Ref<Managed>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
}

// Copies the listed values into a new managed array of the same length, the form in which SetData
// takes its samples.
Ref<cilnat::Array<float>> Floats(std::initializer_list<float> values)
{
    Ref<cilnat::Array<float>> array = cilnat::Array<float>::New(int32_t(values.size()));
    int32_t i = 0;
    for (float value : values)
        (*array)[i++] = value;
    return array;
}

// Gives each test a temporary folder as current directory and running audio managers. The helpers
// make sources, listeners and clips whose instance IDs go into m_Made, and AudioFrame moves the
// sound system on by hand.
class AudioEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // mkdtemp writes the final name over the X characters, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tolva-api-audio-XXXXXX";
        m_Folder = mkdtemp(pattern);
        // The old directory is remembered for TearDown. Clips name their file without a folder, so
        // the temporary folder must be the current directory for them to be found.
        m_Previous = GetCurrentDirectory();
        SetCurrentDirectory(PathString(m_Folder.c_str()));
        m_Managers.Start();
    }
    void TearDown() override
    {
        // The base class goes first, while the sound system is still running, and the managers
        // stop after it.
        EngineTest::TearDown();
        m_Managers.Stop();
        // rmdir removes only an empty folder, so each file the test wrote has to be deleted first.
        for (const std::string& file : m_Files)
            std::remove(file.c_str());
        rmdir(m_Folder.c_str());
        SetCurrentDirectory(m_Previous);
    }
    ::AudioSource* NewSource()
    {
        ::GameObject* go = CreateGameObjectWithComponents("source", true, {"Transform", "AudioSource"});
        // The instance ID is kept rather than the pointer, because some tests destroy the object
        // themselves.
        m_Made.push_back(go->GetInstanceID());
        return go->QueryComponent<::AudioSource>();
    }
    ::AudioListener* NewListener()
    {
        ::GameObject* go = CreateGameObjectWithComponents("ears", true, {"Transform"});
        m_Made.push_back(go->GetInstanceID());
        return static_cast<::AudioListener*>(AddComponentUnchecked(*go, TypeOf<::AudioListener>()));
    }
    // A one-channel clip of a 440 Hz tone at 44100 Hz from a WAV file the test writes.
    ::AudioClip* NewClip(const char* name, double seconds)
    {
        const std::string path = soundtest::WriteWav(m_Folder + "/" + name, 44100, 1, seconds);
        m_Files.push_back(path);
        StreamedResource resource;
        // Only the bare name is stored, and it resolves against the current directory set in
        // SetUp. The size is that of the whole file, measured by seeking to its end.
        resource.m_Source = name;
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        resource.m_Size = uint64_t(std::ftell(file));
        std::fclose(file);
        auto* clip = static_cast<::AudioClip*>(
            Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
        m_Made.push_back(clip->GetInstanceID());
        // Format and resource are set before AwakeAfterLoad, which then sees the clip in the state
        // it would have after being read from disk.
        clip->SetFormat(44100, 1, 16, float(seconds));
        clip->SetResource(resource);
        clip->AwakeAfterLoad(kDidLoadFromDisk);
        return clip;
    }
    // Stands for one frame of audio: the manager updates first, one block is mixed, and then the
    // sound system and the sound manager take in the outcome. With no real output, mixing here is
    // what moves the clock, so tests that wait for a scheduled start must call this.
    void AudioFrame()
    {
        m_Managers.Audio()->Update();
        m_Managers.Audio()->GetFMODSystem()->MixBlocks(1, nullptr);
        m_Managers.Audio()->GetFMODSystem()->update();
        GetSoundManager()->Update();
    }
    // The mixer's output rate in samples per second, which need not be the 44100 of the clips.
    // Null is passed for the values that are not wanted.
    int Rate()
    {
        int rate = 0;
        m_Managers.Audio()->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }
    // Joins the two 32-bit halves of the channel's start clock: high 1 and low 2 give 4294967298.
    // The cast to 64 bits must come before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    uint64_t StartDelay(::AudioSource& source)
    {
        unsigned int high = 0, low = 0;
        source.GetMainChannel()->getDelay(sound::kDelayDSPClockStart, &high, &low);
        return (uint64_t(high) << 32) | low;
    }

    std::string m_Folder;
    PathString m_Previous;
    // Full paths of the WAV files written by NewClip, which TearDown deletes.
    std::vector<std::string> m_Files;
    TestAudioManagers m_Managers;
};

TEST_F(AudioEngineTest, NonFinitePitchesAreRefusedWithTheirWarnings)
{
    ::AudioSource* native = NewSource();
    Ref<TolvaEngine::AudioSource> source = Wrapper<TolvaEngine::AudioSource>(native);
    // A known pitch to start from. Every refused value below must leave it at 1.5.
    source->set_pitch(1.5f);
    ASSERT_FLOAT_EQ(native->GetPitch(), 1.5f);
    const struct
    {
        float pitch;
        const char* warning;
    } kCases[] = {
        {std::numeric_limits<float>::quiet_NaN(), "Attempt to set pitch to NaN value from script ignored!"},
        {std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
        {-std::numeric_limits<float>::infinity(), "Attempt to set pitch to infinite value from script ignored!"},
    };
    for (const auto& c : kCases)
    {
        // A new capture for each case, so the warning counted belongs to this value alone. Both
        // infinities share one text.
        LogCapture log;
        source->set_pitch(c.pitch);
        EXPECT_EQ(log.Count(c.warning), 1u) << c.pitch;
        EXPECT_FLOAT_EQ(native->GetPitch(), 1.5f) << c.pitch;
    }
}

TEST_F(AudioEngineTest, TheSourcesMembersReachTheSource)
{
    ::AudioSource* native = NewSource();
    ::AudioClip* tone = NewClip("tone.wav", 1.0);
    Ref<TolvaEngine::AudioSource> source = Wrapper<TolvaEngine::AudioSource>(native);
    Ref<TolvaEngine::AudioClip> clip = Wrapper<TolvaEngine::AudioClip>(tone);

    source->set_volume(0.25f);
    EXPECT_FLOAT_EQ(native->GetVolume(), 0.25f);
    EXPECT_FLOAT_EQ(source->get_volume(), 0.25f);
    source->set_loop(true);
    EXPECT_TRUE(native->GetLoop());
    // Set on the native side and read through the script property, the opposite direction to the
    // volume and loop checks above.
    native->SetSpatialize(true);
    EXPECT_TRUE(source->get_spatialize());
    native->SetSpatialize(false);

    EXPECT_EQ(source->get_clip().Get(), nullptr);
    source->set_clip(clip);
    EXPECT_EQ(native->GetAudioClip(), tone);
    // Compares addresses: the getter must return the very wrapper that was set, not a second one
    // for the same clip.
    EXPECT_EQ(source->get_clip().Get(), clip.Get());

    // Play without a delay: playing at once, nothing logged.
    {
        LogCapture log;
        source->Play(0);
        EXPECT_EQ(log.Count("Delayed playback"), 0u);
    }
    EXPECT_TRUE(source->get_isPlaying());
    // A delay of 0 must start playback directly and leave no start time on the source.
    EXPECT_FALSE(native->HasScheduledStart());
    source->Pause();
    EXPECT_TRUE(native->IsPauseRequested());
    source->UnPause();
    EXPECT_FALSE(native->IsPauseRequested());
    // Stopped so that the delayed Play below begins from a silent source.
    source->Stop();
    EXPECT_FALSE(source->get_isPlaying());

    // The deprecated delay counts samples at 44100 Hz: 44100 asks for a start one second on.
    {
        LogCapture log;
        source->Play(44100);
        EXPECT_EQ(log.Count("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!"), 1u);
    }
    // Read before AudioFrame, because the block mixed there moves the clock on, while the start is
    // expected to count from the moment before it.
    const uint64_t before = m_Managers.Audio()->GetDSPClock();
    AudioFrame();
    ASSERT_TRUE(native->HasScheduledStart());
    // The delay is converted from 44100 Hz to the output rate: 44100 samples are one second, which
    // is Rate() samples on the clock. At an output rate of 48000 that would be 48000, not 44100.
    EXPECT_EQ(StartDelay(*native), before + uint64_t(Rate()));
    source->Stop();

    // One-shots count as started channels of their clip; a null clip is ignored.
    const uint32_t started = tone->GetStartedChannelCount();
    source->PlayOneShot(clip, 0.5f);
    EXPECT_EQ(tone->GetStartedChannelCount(), started + 1);
    source->PlayOneShot(nullptr, 0.5f);
    // The count stays at one above the start, so the null clip started no channel.
    EXPECT_EQ(tone->GetStartedChannelCount(), started + 1);

    source->set_clip(nullptr);
    EXPECT_EQ(native->GetAudioClip(), nullptr);
    EXPECT_EQ(source->get_clip().Get(), nullptr);

    // A destroyed clip counts as null: setting it clears the clip, a one-shot of it does nothing.
    ::AudioClip* gone = NewClip("gone.wav", 0.5);
    // The wrapper is taken while the clip is alive. It outlives the native clip and then stands
    // for a destroyed object.
    Ref<TolvaEngine::AudioClip> goneClip = Wrapper<TolvaEngine::AudioClip>(gone);
    // Puts a live clip on the source first, so that clearing it through the destroyed one can be
    // seen.
    source->set_clip(clip);
    ASSERT_EQ(native->GetAudioClip(), tone);
    DestroyObjectChecked(gone);
    source->set_clip(goneClip);
    EXPECT_EQ(native->GetAudioClip(), nullptr);
    // An empty class name from Catch means that nothing was raised.
    EXPECT_EQ(Catch([&] { source->PlayOneShot(goneClip, 1.0f); }).className, "");

    // A destroyed source raises, except for a one-shot of no clip.
    DestroyObjectChecked(native);
    // The clip is tested before the source is looked up, so with no clip the destroyed source goes
    // unnoticed. With the live clip in the last check the source is needed, and the call raises.
    EXPECT_EQ(Catch([&] { source->PlayOneShot(nullptr, 1.0f); }).className, "");
    EXPECT_EQ(Catch([&] { source->PlayOneShot(goneClip, 1.0f); }).className, "") << "a destroyed clip on a destroyed source";
    EXPECT_EQ(Catch([&] { source->set_volume(1.0f); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { source->Play(0); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { source->PlayOneShot(clip, 1.0f); }).className, "System.NullReferenceException");
}

TEST_F(AudioEngineTest, ClipSampleDataChecksItsArgumentsAndWrapsAtTheEnd)
{
    // Makes a clip of 100 samples, one channel, 44100 Hz, not streamed. Its valid sample offsets
    // are therefore 0 to 99.
    Ref<TolvaEngine::AudioClip> clip = TolvaEngine::AudioClip::Create(Str("made"), 100, 1, 44100, false);
    ASSERT_NE(clip.Get(), nullptr);
    ::Object* native = static_cast<::Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(clip.Get())));
    ASSERT_NE(native, nullptr);
    EXPECT_NE(native->GetInstanceID(), 0);
    // The clip was made through the script API and not by a fixture helper, so its ID has to be
    // added here.
    m_Made.push_back(native->GetInstanceID());
    EXPECT_EQ(clip->get_channels(), 1);
    EXPECT_EQ(clip->get_frequency(), 44100);
    EXPECT_EQ(clip->get_samples(), 100);
    // 100 samples at 44100 Hz last about 2.27 ms, which is cut to 2 ms and read back as 0.002
    // seconds.
    EXPECT_FLOAT_EQ(clip->get_length(), 0.002f) << "the sound's length in whole milliseconds";
    EXPECT_FALSE(clip->get_ambisonic());

    // The offsets lie just outside the range on either side: -1 is below the first sample, and 100
    // equals the sample count, one past the last. The third row has a valid offset, so its empty
    // array is the only thing to refuse.
    const struct
    {
        int32_t offset;
        int32_t length;
        const char* message;
    } kRefused[] = {
        {-1, 4, "AudioClip.SetData failed; invalid offsetSamples"},
        {100, 4, "AudioClip.SetData failed; invalid offsetSamples"},
        {0, 0, "AudioClip.SetData failed; invalid data"},
    };
    for (const auto& c : kRefused)
    {
        Ref<cilnat::Array<float>> data = cilnat::Array<float>::New(c.length);
        const Raised raised = Catch([&] { clip->SetData(data, c.offset); });
        EXPECT_EQ(raised.className, "System.ArgumentException") << c.offset;
        EXPECT_EQ(raised.message, c.message) << c.offset;
    }

    // Four samples from two before the end: the last two continue at the start.
    ASSERT_TRUE(clip->SetData(Floats({0.1f, 0.2f, 0.3f, 0.4f}), 98));
    Ref<cilnat::Array<float>> read = cilnat::Array<float>::New(2);
    // Samples 98 and 99 hold the first two values. The other two went to positions 100 and 101,
    // which wrap to 0 and 1, where the next read finds them.
    ASSERT_TRUE(clip->GetData(read, 98));
    EXPECT_FLOAT_EQ((*read)[0], 0.1f);
    EXPECT_FLOAT_EQ((*read)[1], 0.2f);
    ASSERT_TRUE(clip->GetData(read, 0));
    EXPECT_FLOAT_EQ((*read)[0], 0.3f);
    EXPECT_FLOAT_EQ((*read)[1], 0.4f);

    // A clip never given a format has no channels: reads and writes log and return false.
    ::AudioClip* empty = static_cast<::AudioClip*>(
        Object::Produce(TypeOf<::AudioClip>(), TypeOf<::AudioClip>(), 0, kMemTest, kCreateObjectDefault));
    m_Made.push_back(empty->GetInstanceID());
    // The name appears in both messages checked below.
    empty->SetName("silent");
    Ref<TolvaEngine::AudioClip> silent = Wrapper<TolvaEngine::AudioClip>(empty);
    LogCapture log;
    EXPECT_FALSE(silent->GetData(read, 0));
    EXPECT_EQ(log.Count("AudioClip.GetData failed; AudioClip silent contains no data"), 1u);
    EXPECT_FALSE(silent->SetData(read, 0));
    EXPECT_EQ(log.Count("AudioClip.SetData failed; AudioClip silent contains no data"), 1u);
    // One line for each call and nothing more, so neither failure logs a second message on its way
    // out.
    EXPECT_EQ(log.Lines().size(), 2u);

    DestroyObjectChecked(empty);
    // The wrapper is still there but its native clip is gone, which raises instead of logging as
    // the clip without data did.
    EXPECT_EQ(Catch([&] { silent->get_channels(); }).className, "System.NullReferenceException");
}

TEST_F(AudioEngineTest, AScriptMadeClipHoldsItsReadersSamples)
{
    int reads = 0;
    // The handler holds reads by reference, so the counter has to outlive the clip's use of it. It
    // fills whatever length it is handed, without assuming that all 64 samples come in one call.
    auto reader = TolvaEngine::AudioClip::PcmReadHandler::New([&reads](Ref<cilnat::Array<float>> data) {
        ++reads;
        for (int32_t i = 0; i < data->Length(); ++i)
            (*data)[i] = 0.5f;
    });
    Ref<TolvaEngine::AudioClip> clip = TolvaEngine::AudioClip::Create(Str("reader"), 64, 1, 44100, false, reader, nullptr);
    ::Object* native = static_cast<::Object*>(ScriptingObjectGetCachedPtr(reinterpret_cast<ScriptingObjectPtr>(clip.Get())));
    ASSERT_NE(native, nullptr);
    m_Made.push_back(native->GetInstanceID());
    // Create itself must already have called the reader. How many calls the samples are split over
    // is left open.
    EXPECT_GE(reads, 1);
    Ref<cilnat::Array<float>> read = cilnat::Array<float>::New(64);
    ASSERT_TRUE(clip->GetData(read, 0));
    // Each of the 64 samples must come from the reader; a part it was not asked to fill would not
    // read as 0.5.
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_FLOAT_EQ((*read)[i], 0.5f) << i;
}

TEST_F(AudioEngineTest, ExtensionPropertiesReadByIndexAndClearByExtension)
{
    ::AudioSource* source = NewSource();
    ::AudioListener* listener = NewListener();
    // The arguments are extension, property and value. The order of adding sets the index, so the
    // source holds 7/8/0.5 at index 0 and 9/10/0.75 at index 1.
    source->GetExtensionProperties().Add(7, 8, 0.5f);
    source->GetExtensionProperties().Add(9, 10, 0.75f);
    listener->GetExtensionProperties().Add(11, 12, 0.25f);
    Ref<TolvaEngine::AudioSource> managedSource = Wrapper<TolvaEngine::AudioSource>(source);
    Ref<TolvaEngine::AudioListener> managedListener = Wrapper<TolvaEngine::AudioListener>(listener);

    EXPECT_EQ(managedSource->GetNumExtensionProperties(), 2);
    EXPECT_EQ(managedSource->ReadExtensionName(1).id, 9);
    EXPECT_EQ(managedSource->ReadExtensionPropertyName(1).id, 10);
    EXPECT_FLOAT_EQ(managedSource->ReadExtensionPropertyValue(1), 0.75f);
    EXPECT_EQ(managedListener->GetNumExtensionProperties(), 1);
    EXPECT_EQ(managedListener->ReadExtensionName(0).id, 11);
    EXPECT_EQ(managedListener->ReadExtensionPropertyName(0).id, 12);
    EXPECT_FLOAT_EQ(managedListener->ReadExtensionPropertyValue(0), 0.25f);
    // For the source, 2 is the first index past its two entries; for the listener, with one entry,
    // it lies further out. Every one of these indexes must give ID 0 or value 0 without raising.
    for (int32_t outside : {-1, 2, 100})
    {
        EXPECT_EQ(managedSource->ReadExtensionName(outside).id, 0) << outside;
        EXPECT_EQ(managedSource->ReadExtensionPropertyName(outside).id, 0) << outside;
        EXPECT_EQ(managedSource->ReadExtensionPropertyValue(outside), 0.0f) << outside;
        EXPECT_EQ(managedListener->ReadExtensionName(outside).id, 0) << outside;
        EXPECT_EQ(managedListener->ReadExtensionPropertyValue(outside), 0.0f) << outside;
    }
    // Clearing goes by extension name, not by index. Removing extension 7 leaves one entry, and
    // the one for extension 9 moves from index 1 to index 0.
    managedSource->ClearExtensionProperties(TolvaEngine::PropertyName(7));
    EXPECT_EQ(managedSource->GetNumExtensionProperties(), 1);
    EXPECT_EQ(managedSource->ReadExtensionName(0).id, 9);
    managedListener->ClearExtensionProperties(TolvaEngine::PropertyName(11));
    EXPECT_EQ(managedListener->GetNumExtensionProperties(), 0);

    // The current listener, and no plug-ins named.
    EXPECT_EQ(TolvaEngine::AudioExtensionManager::GetAudioListener().Get(), managedListener.Object());
    EXPECT_EQ(Text(TolvaEngine::AudioSettings::GetSpatializerPluginName()), "");
    EXPECT_EQ(Text(TolvaEngine::AudioSettings::GetAmbisonicDecoderPluginName()), "");

    DestroyObjectChecked(listener);
    // Once the listener is destroyed the manager must report null, not the old wrapper that
    // managedListener still holds.
    EXPECT_EQ(TolvaEngine::AudioExtensionManager::GetAudioListener().Get(), nullptr);
    EXPECT_EQ(Catch([&] { managedListener->GetNumExtensionProperties(); }).className, "System.NullReferenceException");
}

TEST_F(AudioEngineTest, MixerParametersAndSnapshotTransitionsReachTheMixer)
{
    // One group; snapshots "Normal" (0 dB) and "Quiet" (-80 dB); "MasterVolume" exposed.
    AudioMixerConstantDescription d;
    d.groups = {{"Master", -1, 0, 1, false, false, false, GUID(1, 0, 0, 0)}};
    d.snapshots = {{"Normal", {0.0f, 1.0f}, {}, {}, GUID(10, 0, 0, 0)}, {"Quiet", {-80.0f, 1.0f}, {}, {}, GUID(11, 0, 0, 0)}};
    // The exposed name refers to value 0 of the snapshots, the one that is 0 in "Normal" and -80
    // in "Quiet".
    d.exposed = {{"MasterVolume", 0}};
    auto make = [this](const ::RuntimeTypeInfo* type, const char* name) {
        ::Object* object = Object::Produce(type, type, 0, kMemTest, kCreateObjectDefault);
        object->Reset();
        object->SetName(name);
        m_Made.push_back(object->GetInstanceID());
        return object;
    };
    auto* mixer = static_cast<::AudioMixer*>(make(TypeOf<::AudioMixer>(), "Options"));
    // Turns the description into the mixer's constant data, on which the runtime work further down
    // depends, so the test stops if it fails.
    ASSERT_TRUE(mixer->BuildConstant(d));
    std::vector<::AudioMixerSnapshot*> snapshots;
    // The names follow the order of d.snapshots, which makes "Normal" index 0 and "Quiet" index 1,
    // the numbers compared with the target snapshot later.
    for (const char* name : {"Normal", "Quiet"})
    {
        auto* snapshot = static_cast<::AudioMixerSnapshot*>(make(TypeOf<::AudioMixerSnapshot>(), name));
        // The link goes both ways: the snapshot is told its mixer so that TransitionTo can find
        // it, and the mixer lists the snapshot by instance ID.
        snapshot->SetAudioMixer(mixer);
        mixer->GetSnapshots().push_back(ObjectReferenceField<::AudioMixerSnapshot>());
        mixer->GetSnapshots().back().m_InstanceID = snapshot->GetInstanceID();
        snapshots.push_back(snapshot);
    }
    // Runs once the constant data and the snapshot list are both complete, followed by the awake
    // call that a mixer loaded from disk would get.
    mixer->CheckConsistency();
    mixer->AwakeAfterLoad(kDidLoadFromDisk);

    Ref<TolvaEngine::Audio::AudioMixer> managed = Wrapper<TolvaEngine::Audio::AudioMixer>(mixer);
    EXPECT_TRUE(managed->SetFloat(Str("MasterVolume"), -6.0206f));
    // The runtime is looked at only after SetFloat has been accepted, and checked for null before
    // it is used.
    ASSERT_NE(mixer->GetRuntime(), nullptr);
    EXPECT_FLOAT_EQ(mixer->GetRuntime()->GetExposedValue(0), -6.0206f);
    {
        LogCapture log;
        // An unknown name is not an exception: the call returns false and logs the name once.
        EXPECT_FALSE(managed->SetFloat(Str("Nope"), 1.0f));
        EXPECT_EQ(log.Count("Exposed name does not exist: Nope"), 1u);
    }
    EXPECT_EQ(mixer->GetRuntime()->GetTargetSnapshot(), 0);
    // The script call must reach the runtime at once. The target changes from 0 to 1 without an
    // audio frame in between.
    Wrapper<TolvaEngine::Audio::AudioMixerSnapshot>(snapshots[1])->TransitionTo(0.0f);
    EXPECT_EQ(mixer->GetRuntime()->GetTargetSnapshot(), 1);

    DestroyObjectChecked(mixer);
    EXPECT_EQ(Catch([&] { managed->SetFloat(Str("MasterVolume"), 0.0f); }).className, "System.NullReferenceException");
}

TEST_F(AudioEngineTest, ASnapshotWhoseMixerIsGoneDoesNothing)
{
    // This snapshot never gets a mixer, so its reference leads to no object.
    auto* snapshot = static_cast<::AudioMixerSnapshot*>(
        Object::Produce(TypeOf<::AudioMixerSnapshot>(), TypeOf<::AudioMixerSnapshot>(), 0, kMemTest, kCreateObjectDefault));
    m_Made.push_back(snapshot->GetInstanceID());
    Ref<TolvaEngine::Audio::AudioMixerSnapshot> managed = Wrapper<TolvaEngine::Audio::AudioMixerSnapshot>(snapshot);
    LogCapture log;
    EXPECT_EQ(Catch([&] { managed->TransitionTo(0.5f); }).className, "");
    // The missing mixer is passed over in silence, with no exception and no log line.
    EXPECT_EQ(log.Lines(), std::vector<std::string>{});
    DestroyObjectChecked(snapshot);
    // A missing mixer is tolerated but a missing snapshot is not: once the snapshot itself is
    // destroyed, the same call raises.
    EXPECT_EQ(Catch([&] { managed->TransitionTo(0.5f); }).className, "System.NullReferenceException");
}
TEST_F(AudioEngineTest, AudioAssetsWrapAsTheirOwnScriptClassesTable)
{
    // What scripts' fields and scene references of these types are given.
    const struct
    {
        // The native type to create, paired with the script class its wrapper must have.
        const ::RuntimeTypeInfo* type;
        ScriptingClassPtr klass;
    } rows[] = {
        {TypeOf<::AudioMixer>(), reinterpret_cast<ScriptingClassPtr>(cilnat::ClassOf<TolvaEngine::Audio::AudioMixer>())},
        {TypeOf<::AudioMixerSnapshot>(), reinterpret_cast<ScriptingClassPtr>(cilnat::ClassOf<TolvaEngine::Audio::AudioMixerSnapshot>())},
        {TypeOf<::AudioClip>(), reinterpret_cast<ScriptingClassPtr>(cilnat::ClassOf<TolvaEngine::AudioClip>())},
    };
    for (const auto& row : rows)
    {
        ::Object* object = Object::Produce(row.type, row.type, 0, kMemTest, kCreateObjectDefault);
        m_Made.push_back(object->GetInstanceID());
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        ASSERT_NE(wrapper, nullptr) << row.type->className;
        // Compares for the exact class, so a wrapper made as a base class of the expected one
        // would fail here.
        EXPECT_EQ(ScriptingObjectGetClass(wrapper), row.klass) << row.type->className;
        // Each object is destroyed before the next row, so the rows do not depend on one another.
        DestroyObjectChecked(object);
    }
}
} // namespace
} // namespace EngineTests
