// AudioManager: defaults and clamping, the serialized form, the start sequence over the sound
// kit (the no-sound output, blocks mixed by the test), its fallbacks, applying settings,
// restart, and the kit's file callbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "audio/init/RegisterAudioClasses.h"
#include "audio/clips/AudioClip.h"
#include "audio/listener/AudioBehaviour.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/sources/AudioSource.h"
#include "audio/sources/AudioComponentTestSupport.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectCopy.h"
#include "player/init/RegisterPlayerClasses.h"
#include "player/settings/PlayerSettings.h"
#include "serialize/transfer/TransferConformance.h"
#include "sound/Result.h"
#include "sound/System.h"
#include "support/LogCapture.h"

namespace
{
// Holds the process-wide state that the tests in this binary share. GoogleTest runs SetUp before
// the first test and TearDown after the last, so single tests must not create or destroy the
// object model themselves.
class AudioEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        CreateFileSystem();
        // The classes are registered inside the callback, as part of building the object model, so
        // Produce can find them by type later. The test support classes come last, after the
        // player and audio classes.
        InitializeObjectModel([] {
            RegisterPlayerClasses();
            RegisterAudioClasses();
            RegisterAudioComponentTestClasses();
        });
        InitializeObjectModelGraphics();
    }
    void TearDown() override
    {
        // Undone in the reverse of the set-up order: the object model goes while the file system
        // still exists.
        CleanupObjectModel();
        DestroyFileSystem();
    }
};
// Initializing this variable registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here may delete it.
testing::Environment* const gEnvironment = testing::AddGlobalTestEnvironment(new AudioEnvironment);

// A manager, Reset as a new one is, over the no-sound output mixed by the test.
struct ManagerFixture : testing::Test
{
    // The constructor stops short of AwakeAfterLoad. Each test first changes the settings it is
    // about and then starts the system itself.
    ManagerFixture()
    {
        AudioOutputChoice choice;
        choice.output = sound::kOutputNoSound;
        // With this flag blocks are mixed only when a test calls MixBlocks, which makes clock
        // values and block counts exact.
        choice.initFlags = sound::kInitMixBlocks;
        // The choice is process-wide state that a start reads, so it has to be set before any test
        // calls AwakeAfterLoad.
        SetAudioOutputChoice(choice);
        manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
    }
    ~ManagerFixture() override
    {
        // The manager goes first, while its own output choice still stands. Then the default is
        // put back so that later tests do not inherit this one.
        DestroySingleObject(manager);
        SetAudioOutputChoice(AudioOutputChoice());
    }
    AudioManager* manager;
};

// The manager as a plain value for the conformance harness: a new view owns a new, Reset
// manager; a view of an existing one leaves it alone.
struct ManagerView
{
    ManagerView()
        : object(static_cast<AudioManager*>(
              Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault)))
        , owned(true)
    {
        object->Reset();
    }
    // Borrows the manager: the caller keeps ownership and must keep it alive as long as the view.
    explicit ManagerView(AudioManager* existing) : object(existing), owned(false) {}
    ~ManagerView()
    {
        if (owned)
            DestroySingleObject(object);
    }
    // A copy would carry the same pointer and the same owned flag, and both destructors would then
    // destroy one manager.
    ManagerView(const ManagerView&) = delete;
    ManagerView& operator=(const ManagerView&) = delete;
    static const char* GetTypeString() { return "AudioManager"; }
    // Forwards to the manager's own Transfer, so the harness exercises the real field list and not
    // a copy of it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    AudioManager* object;
    bool owned;
};

// A failed query is reported through EXPECT_EQ and the answer stays null, so the caller's
// comparison fails as well instead of reading an unset pointer.
sound::ChannelGroup* ParentOf(sound::ChannelGroup* group)
{
    sound::ChannelGroup* parent = nullptr;
    EXPECT_EQ(group->getParentGroup(&parent), sound::kOK);
    return parent;
}
} // namespace

TEST_F(ManagerFixture, DefaultsStartTheSystemWithTheDevicesFormatTheGroupTreeAndTheMasterClock)
{
    // The level is cleared first, so the value read after the start must have been set by the
    // start.
    ASSERT_EQ(sound::Debug_SetLevel(0), sound::kOK);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    sound::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    // The start asks the kit for its debug output level.
    unsigned int level = 0;
    ASSERT_EQ(sound::Debug_GetLevel(&level), sound::kOK);
    EXPECT_EQ(level, 0x09000000u);
    EXPECT_EQ(manager->GetAppliedSpeakerMode(), 2);
    int rate = 0;
    unsigned int length = 0;
    // Null is passed for each value that is not wanted; only the rate is filled in.
    system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    system->getDSPBufferSize(&length, nullptr);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(length, 1024u);
    EXPECT_EQ(manager->GetVirtualVoiceCount(), 512);
    EXPECT_EQ(manager->GetRealVoiceCount(), 32);

    sound::ChannelGroup* master = manager->GetChannelGroup_FMODMaster();
    ASSERT_NE(master, nullptr);
    // The tree has two branches below the master. In each, the group that ignores the volume hangs
    // directly under the master, and the group that uses it hangs below that one.
    EXPECT_EQ(ParentOf(manager->GetChannelGroup_FX_IgnoreVolume()), master);
    EXPECT_EQ(ParentOf(manager->GetChannelGroup_NoFX_IgnoreVolume()), master);
    EXPECT_EQ(ParentOf(manager->GetChannelGroup_FX_UseVolume()), manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(ParentOf(manager->GetChannelGroup_NoFX_UseVolume()), manager->GetChannelGroup_NoFX_IgnoreVolume());
    ASSERT_NE(manager->GetMasterDSP(), nullptr);
    // Zeroed so that the comparison still sees a terminated string if getInfo writes nothing.
    char name[32] = {};
    manager->GetMasterDSP()->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");

    SharedDSPState& shared = GetSharedDSPState();
    EXPECT_EQ(shared.sampleRate.load(), 48000);
    EXPECT_EQ(shared.dspBufferSize.load(), 1024u);
    // The clock is shared state outside the manager and may already have advanced, so only the
    // difference is compared. It counts frames: 3 blocks of 1024 add 3072.
    const uint64_t before = shared.dspClock.load();
    ASSERT_EQ(system->MixBlocks(3, nullptr), sound::kOK);
    EXPECT_EQ(shared.dspClock.load() - before, 3u * 1024u);
}

TEST_F(ManagerFixture, DisabledAudioCreatesNothing)
{
    // Must be set before the start, because the start is where the system, the groups and the
    // master unit would be made.
    manager->SetDisableAudio(true);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetChannelGroup_FX_UseVolume(), nullptr);
    EXPECT_EQ(manager->GetMasterDSP(), nullptr);
    EXPECT_TRUE(manager->IsAudioDisabled());
}

TEST_F(ManagerFixture, CheckConsistencyClampsEverySetting)
{
    // Each row names a setter, its getter, an input outside the range and the limit it must come
    // back as. Together they show the voice count held to 1 through 255 and the speaker mode to 1
    // through 7.
    struct Case
    {
        void (AudioManager::*set)(int32_t);
        int32_t (AudioManager::*get)() const;
        int32_t value, expected;
    } const cases[] = {
        {&AudioManager::SetRealVoiceCount, &AudioManager::GetRealVoiceCount, 0, 1},
        {&AudioManager::SetRealVoiceCount, &AudioManager::GetRealVoiceCount, 300, 255},
        {&AudioManager::SetSampleRate, &AudioManager::GetSampleRate, 200000, 96000},
        {&AudioManager::SetSpeakerMode, &AudioManager::GetSpeakerMode, 9, 7},
        {&AudioManager::SetSpeakerMode, &AudioManager::GetSpeakerMode, 0, 1},
        {&AudioManager::SetVirtualVoiceCount, &AudioManager::GetVirtualVoiceCount, 5000, 4095},
        {&AudioManager::SetDSPBufferSize, &AudioManager::GetDSPBufferSize, 9000, 8192},
    };
    // All rows run on the same manager, so CheckConsistency also sees the values already clamped
    // by earlier rows and has to leave them valid.
    for (const Case& c : cases)
    {
        (manager->*c.set)(c.value);
        manager->CheckConsistency();
        EXPECT_EQ((manager->*c.get)(), c.expected) << c.value;
    }
    // Volume and rolloff are floats and do not fit the table's int32_t signatures, so they are
    // checked apart: 1.5 becomes 1 and 11 becomes 10.
    manager->SetVolume(1.5f);
    manager->SetRolloffScale(11.0f);
    manager->CheckConsistency();
    EXPECT_EQ(manager->GetVolume(), 1.0f);
    EXPECT_EQ(manager->GetRolloffScale(), 10.0f);
    // Stored NaNs do not survive the clamp.
    manager->SetVolume(std::numeric_limits<float>::quiet_NaN());
    // Every ordered comparison with NaN is false, so a clamp can let it through depending on how
    // its tests are written. Here it must end at the lower bound, 0.
    manager->SetRolloffScale(std::numeric_limits<float>::quiet_NaN());
    manager->CheckConsistency();
    EXPECT_EQ(manager->GetVolume(), 0.0f);
    EXPECT_EQ(manager->GetRolloffScale(), 0.0f);
}

TEST_F(ManagerFixture, SerializedFormHoldsTheFieldsInOrderAndReadsBack)
{
    // 0.5 and 64 are easy to recognise in the bytes, and 64 differs from the default voice count
    // of 32, so a field that was not written would show.
    manager->SetVolume(0.5f);
    manager->SetRealVoiceCount(64);
    manager->SetDisableAudio(true);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*manager, bytes, 0));
    // 8 numbers, two empty strings (length only), two bools and their alignment.
    ASSERT_EQ(bytes.size(), 32u + 4u + 4u + 4u);
    float volume = 0;
    int32_t realVoices = 0;
    std::memcpy(&volume, &bytes[0], 4);
    // The voice count is the last of the eight 4-byte numbers, at offset 7 * 4 = 28. The two
    // string lengths follow at 32 and 36, the bools at 40 and 41, and two bytes of padding bring
    // the total to 44. Adding or reordering a field moves these offsets and changes the stored
    // format.
    std::memcpy(&realVoices, &bytes[28], 4);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_EQ(realVoices, 64);
    EXPECT_EQ(bytes[40], 1);  // m_DisableAudio
    // This test never sets it, so the 1 is the value that Reset gave.
    EXPECT_EQ(bytes[41], 1);  // m_VirtualizeEffects

    AudioManager* other = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
    // The second manager starts from defaults, so the values checked after the read can only have
    // come from the bytes.
    other->Reset();
    ASSERT_TRUE(ReadObjectFromMemory(*other, bytes, 0));
    EXPECT_EQ(other->GetVolume(), 0.5f);
    EXPECT_EQ(other->GetRealVoiceCount(), 64);
    EXPECT_TRUE(other->IsAudioDisabled());
    DestroySingleObject(other);

    // Every transfer form agrees, strings included.
    manager->SetSpatializerPlugin("Spatial");
    manager->SetAmbisonicDecoderPlugin("Decoder");
    // This constructor borrows the manager, so the fixture's destructor remains the only one to
    // destroy it.
    ManagerView view(manager);
    ExpectTransferConformance(view);
}

TEST_F(ManagerFixture, ApplyingOnlyVolumeOrRolloffKeepsTheSystemAndVoiceCountsRestartIt)
{
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(manager->GetStartCount(), 1u);
    // Both values can be changed on a running system, so the second load applies them and the
    // start count stays at 1.
    manager->SetVolume(0.25f);
    manager->SetRolloffScale(3.0f);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(manager->GetStartCount(), 1u);
    EXPECT_EQ(manager->GetAppliedVolume(), 0.25f);

    // The voice count goes from the default 32 to 16. It is fixed when the system starts, so this
    // load has to build a new one and the count becomes 2.
    manager->SetRealVoiceCount(16);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(manager->GetStartCount(), 2u);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    ASSERT_NE(manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
    // The restarted system mixes and keeps the clock going.
    const uint64_t before = GetSharedDSPState().dspClock.load();
    // Mixing one block on the new system must move the shared clock by one buffer of 1024 frames,
    // which shows that the master unit was attached again.
    ASSERT_EQ(manager->GetFMODSystem()->MixBlocks(1, nullptr), sound::kOK);
    EXPECT_EQ(GetSharedDSPState().dspClock.load() - before, 1024u);
}

TEST_F(ManagerFixture, ARefusedRateFallsBackSilentlyAndAFailedDeviceRunsOnTheNoSoundOutput)
{
    LogCapture capture;
    manager->SetSampleRate(4000);  // below what the kit takes: refused with 37
    // Two failures are set up at once: the kit refuses the rate, and the wav writer cannot open a
    // file in a folder that does not exist. The start has to get past both.
    AudioOutputChoice choice;
    choice.output = sound::kOutputWavWriter;
    choice.wavPath = "/nonexistent-directory/out.wav";
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    // The refused 4000 is replaced by 48000, the same rate that the default settings lead to.
    int rate = 0;
    manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 48000);
    // Starts at a value other than the expected one, so the check depends on getOutput really
    // answering.
    sound::OutputType output = sound::kOutputAutoDetect;
    manager->GetFMODSystem()->getOutput(&output);
    EXPECT_EQ(output, sound::kOutputNoSound);
    // One line in total: the output fallback is reported, the rate fallback is not.
    ASSERT_EQ(capture.Lines().size(), 1u) << capture.Text();
    EXPECT_TRUE(capture.Contains("FMOD failed to initialize the output device, attempting to initialize the null output."));
}

TEST(AudioFileCallbacks, AnswerTheKitsCodes)
{
    void* handle = nullptr;
    unsigned int size = 0;
    EXPECT_EQ(AudioFileOpen("/nonexistent-directory/clip.ogg", 0, &size, &handle, nullptr), sound::kErrFileNotFound);
    // A null handle gives different codes: closing answers a bad file, while reading and seeking
    // answer an internal error.
    EXPECT_EQ(AudioFileClose(nullptr, nullptr), sound::kErrFileBad);
    unsigned int read = 0;
    char buffer[16] = {};
    EXPECT_EQ(AudioFileRead(nullptr, buffer, 4, &read, nullptr), sound::kErrInternal);
    EXPECT_EQ(AudioFileSeek(nullptr, 0, nullptr), sound::kErrInternal);

    // Ten bytes, each a digit equal to its own offset, so the text read back shows where the read
    // began.
    const std::string path = testing::TempDir() + "audio-file-callbacks.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("0123456789", 1, 10, file);
    std::fclose(file);
    // Names are relative to the current folder; absolute ones and ones leaving it are not found.
    const PathString previous = GetCurrentDirectory();
    SetCurrentDirectory(PathString(testing::TempDir().c_str()));
    // The last two names would lead back to the existing file if their dot parts were folded away,
    // yet they are refused as well. Only the plain relative name below opens.
    for (const std::string& refused : {path, std::string("../audio-file-callbacks.bin"),
                                       std::string("sub/../audio-file-callbacks.bin"), std::string("./audio-file-callbacks.bin")})
        EXPECT_EQ(AudioFileOpen(refused.c_str(), 0, &size, &handle, nullptr), sound::kErrFileNotFound) << refused;
    ASSERT_EQ(AudioFileOpen("audio-file-callbacks.bin", 0, &size, &handle, nullptr), sound::kOK);
    // The folder is restored while the handle is still open. The reads below go through the
    // handle, so the name is not looked up again.
    SetCurrentDirectory(previous);
    EXPECT_EQ(size, 10u);
    // From offset 6 only 10 - 6 = 4 bytes are left. Asking for 8 delivers those four, sets the
    // count to 4 and answers end of file, so a caller must use the count even when the code is not
    // kOK.
    EXPECT_EQ(AudioFileSeek(handle, 6, nullptr), sound::kOK);
    EXPECT_EQ(AudioFileRead(handle, buffer, 8, &read, nullptr), sound::kErrFileEOF);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(AudioFileClose(handle, nullptr), sound::kOK);
    std::remove(path.c_str());
}

TEST(AudioMemoryLabels, FollowTheKitsMemoryType)
{
    EXPECT_EQ(AudioMemoryLabelForKitType(1).identifier, kMemFMODStream.identifier);
    EXPECT_EQ(AudioMemoryLabelForKitType(2).identifier, kMemFMODStream.identifier);
    EXPECT_EQ(AudioMemoryLabelForKitType(4).identifier, kMemFMODSample.identifier);
    EXPECT_EQ(AudioMemoryLabelForKitType(8).identifier, kMemFMODExtraDSP.identifier);
    // 0x10004 is 4 with a higher bit set and gets the same label as plain 4, so that bit takes no
    // part in the choice.
    EXPECT_EQ(AudioMemoryLabelForKitType(0x10004).identifier, kMemFMODSample.identifier);
    // The low part is matched as a whole value, not bit by bit: 5 is 4 + 1, yet it gets neither
    // the sample nor the stream label but the general one.
    for (uint32_t type : {0u, 3u, 5u, 9u})
        EXPECT_EQ(AudioMemoryLabelForKitType(type).identifier, kMemFMOD.identifier);
}

TEST(AudioRecorderOutput, ReportsOneDriverItsNameAndFloatOutput)
{
    const sound::OutputDescription& recorder = GetRecorderOutputDescription();
    EXPECT_STREQ(recorder.name, "TolvaAudioRenderer");
    EXPECT_EQ(recorder.version, 0x10000u);
    int drivers = 0;
    // The callbacks are called directly through the description, with a null state and no running
    // system, so these answers must not depend on either.
    EXPECT_EQ(recorder.getnumdrivers(nullptr, &drivers), sound::kOK);
    EXPECT_EQ(drivers, 1);
    char name[32] = {};
    recorder.getdrivername(nullptr, 0, name, sizeof(name));
    EXPECT_STREQ(name, "TolvaAudioRenderer");
    // The format is passed by address and starts as none, so the float format checked below must
    // have been written by init.
    sound::SoundFormat format = sound::kFormatNone;
    recorder.init(nullptr, 0, nullptr, 2, &format, 1024, 4, nullptr);
    EXPECT_EQ(format, sound::kFormatPCMFloat);
}

TEST(AudioPlatformOutputData, FollowsThePlayersSessionSettings)
{
    PlayerSettings* settings = static_cast<PlayerSettings*>(
        Object::Produce(TypeOf<PlayerSettings>(), TypeOf<PlayerSettings>(), 0, kMemTest, kCreateObjectDefault));
    struct Case
    {
        // The first three members are the settings to apply; category and the two bytes are the
        // output expected for them.
        bool recording, forceSpeakers, muteOthers;
        int32_t category;
        uint8_t speakers, mixWithOthers;
    };
    // Without recording the category is 1, or 2 when other audio is muted; with recording it is 4
    // in both rows. The mix byte is the opposite of the mute setting: the third row mutes and
    // expects 0, the fourth does not and expects 1.
    for (const Case& c : {Case{false, false, false, 1, 0, 1}, Case{false, false, true, 2, 0, 0},
                          Case{true, true, true, 4, 1, 0}, Case{true, false, false, 4, 0, 1}})
    {
        settings->prepareIOSForRecording = c.recording;
        settings->forceIOSSpeakersWhenRecording = c.forceSpeakers;
        settings->muteOtherAudioSources = c.muteOthers;
        uint8_t data[8];
        // The buffer is filled with a value no check expects, so a byte that the builder left
        // alone, such as the 0 at offset 6, would be noticed.
        std::memset(data, 0xEE, sizeof(data));
        BuildPlatformOutputData(settings, data);
        int32_t category = 0;
        // The category takes the first four bytes. Copying it out avoids reading a byte array
        // through an int32_t pointer, which breaks the aliasing and alignment rules.
        std::memcpy(&category, data, sizeof(category));
        EXPECT_EQ(category, c.category);
        EXPECT_EQ(data[4], c.speakers);
        EXPECT_EQ(data[5], c.mixWithOthers);
        EXPECT_EQ(data[6], 0);
    }
    uint8_t data[8];
    // Without settings the result matches the first row above: category 1 and mixing with others
    // on. Only the lowest byte of the category is looked at, which comes first in little-endian
    // order.
    BuildPlatformOutputData(nullptr, data);
    EXPECT_EQ(data[0], 1);
    EXPECT_EQ(data[5], 1);
    DestroySingleObject(settings);
}

// Every class the audio module registers reports the module "Audio".
TEST(AudioModuleClasses, EveryRegisteredAudioClassReportsTheAudioModule)
{
    // The list is kept by hand, so a newly registered audio class is covered only once it is added
    // here.
    const RuntimeTypeInfo* types[] = {
        TypeOf<AudioManager>(),  TypeOf<SampleClip>(), TypeOf<AudioClip>(),         TypeOf<AudioListener>(),
        TypeOf<AudioBehaviour>(), TypeOf<AudioSource>(), TypeOf<AudioMixer>(),       TypeOf<AudioMixerSnapshot>(),
        TypeOf<AudioMixerGroup>(),
    };
    for (const RuntimeTypeInfo* type : types)
    {
        // Checked before the trace below, which reads className through the pointer.
        ASSERT_NE(type, nullptr);
        SCOPED_TRACE(type->className);
        ASSERT_NE(type->module, nullptr);
        EXPECT_STREQ(type->module, "Audio");
    }
}

// The driver's own speaker mode (stereo on this kit) caps the mode the kit is given, except
// mode 7; the applied setting then records the configured one, so applying the same settings
// again does not restart the system.
TEST(AudioManagerSpeakerMode, AModeAboveTheDriversIsLoweredToItExceptSeven)
{
    AudioOutputChoice choice;
    // Only the flag is set and the output stays at its default, unlike in ManagerFixture.
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    struct Row
    {
        int32_t configured;
        int32_t kitMode;
    };
    // Modes 1 and 2 pass unchanged, and 3, 5 and 6 come down to the driver's 2. Mode 7 reaches the
    // kit as 7 although it is above 2.
    for (const Row& row : {Row{1, 1}, Row{2, 2}, Row{3, 2}, Row{5, 2}, Row{6, 2}, Row{7, 7}})
    {
        // Each row needs a new manager, because the start count checked at the end must be 1 for
        // that row alone.
        AudioManager* manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
        manager->SetSpeakerMode(row.configured);
        manager->AwakeAfterLoad(kDidLoadFromDisk);
        ASSERT_NE(manager->GetFMODSystem(), nullptr) << row.configured;
        EXPECT_EQ(manager->GetControlPanelSpeakerMode(), 2) << row.configured;
        // Starts at a mode that no row expects, so the answer must come from the kit.
        sound::SpeakerMode kitMode = sound::kSpeakerModeRaw;
        ASSERT_EQ(manager->GetFMODSystem()->getSpeakerMode(&kitMode), sound::kOK);
        EXPECT_EQ(int32_t(kitMode), row.kitMode) << row.configured;
        EXPECT_EQ(manager->GetAppliedSpeakerMode(), row.configured) << row.configured;
        // The second load compares against the applied mode. Had the lowered mode been recorded,
        // the configured 3 would differ from the applied 2 and the system would start again.
        manager->AwakeAfterLoad(kDidLoadFromDisk);
        EXPECT_EQ(manager->GetStartCount(), 1u) << row.configured;
        DestroySingleObject(manager);
    }
    SetAudioOutputChoice(AudioOutputChoice());
}

// The reroute moves the inputs of the master head's output that are named exactly "SFX Reverb"
// to the unit two inputs below the head, and leaves every other input where it is; two such
// units side by side both move, and nothing is logged.
TEST_F(ManagerFixture, TheReverbRerouteMovesOnlyUnitsNamedExactlySFXReverb)
{
    manager->AwakeAfterLoad(kDidLoadFromDisk);
    sound::System* system = manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    sound::DSP* head = nullptr;
    ASSERT_EQ(manager->GetChannelGroup_FMODMaster()->getDSPHead(&head), sound::kOK);
    sound::DSP* parent = nullptr;
    // The head's output is the unit whose inputs the reroute searches, so the test hangs its own
    // units there.
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), sound::kOK);
    sound::DSP* target = nullptr;
    // The same variable is used for two hops: first the head's input, then that unit's input. The
    // second is where the moved units must arrive.
    ASSERT_EQ(head->getInput(0, &target, nullptr), sound::kOK);
    ASSERT_EQ(target->getInput(0, &target, nullptr), sound::kOK);

    // A zeroed description with just a name yields a unit without callbacks, which is enough here
    // because only the connections are examined. Copying one byte less than the field holds keeps
    // the last zero as terminator.
    auto makeUnit = [system](const char* name) {
        sound::DSPDescription description{};
        std::strncpy(description.name, name, sizeof(description.name) - 1);
        sound::DSP* unit = nullptr;
        EXPECT_EQ(system->createDSP(&description, &unit), sound::kOK);
        return unit;
    };
    sound::DSP* reverb = makeUnit("SFX Reverb");
    // Two matches in neighbouring places matter because removing an input can shift the ones after
    // it, and a loop that steps on regardless would skip the second.
    sound::DSP* second = makeUnit("SFX Reverb");
    // Shares the whole searched name as its beginning, so a prefix comparison would wrongly move
    // it too.
    sound::DSP* nearly = makeUnit("SFX Reverb 2");
    for (sound::DSP* unit : {reverb, second, nearly})
        ASSERT_EQ(parent->addInput(unit, nullptr), sound::kOK);
    // Counted after the three units are attached and before the reroute, so the expected change is
    // exactly 2 on each side.
    int parentInputs = 0, targetInputs = 0;
    parent->getNumInputs(&parentInputs);
    target->getNumInputs(&targetInputs);

    // Opened after the start, so messages from the start itself do not count.
    LogCapture capture;
    manager->RerouteReverb();
    EXPECT_TRUE(capture.Lines().empty()) << capture.Text();

    // Takes a snapshot of a unit's inputs, so the checks can search it without caring about the
    // order the kit keeps.
    auto inputsOf = [](sound::DSP* unit) {
        std::vector<sound::DSP*> inputs;
        int count = 0;
        unit->getNumInputs(&count);
        for (int n = 0; n < count; ++n)
        {
            sound::DSP* input = nullptr;
            unit->getInput(n, &input, nullptr);
            inputs.push_back(input);
        }
        return inputs;
    };
    const std::vector<sound::DSP*> underParent = inputsOf(parent);
    const std::vector<sound::DSP*> underTarget = inputsOf(target);
    EXPECT_EQ(int(underParent.size()), parentInputs - 2);
    EXPECT_EQ(int(underTarget.size()), targetInputs + 2);
    for (sound::DSP* moved : {reverb, second})
    {
        // Both sides are checked: 0 under the old parent and 1 under the target means the unit was
        // moved, not connected a second time.
        EXPECT_EQ(std::count(underParent.begin(), underParent.end(), moved), 0);
        EXPECT_EQ(std::count(underTarget.begin(), underTarget.end(), moved), 1);
    }
    EXPECT_EQ(std::count(underParent.begin(), underParent.end(), nearly), 1);
    EXPECT_EQ(std::count(underTarget.begin(), underTarget.end(), nearly), 0);
    // The test created these units itself, so it releases them here, before the fixture's
    // destructor takes the manager down.
    for (sound::DSP* unit : {reverb, second, nearly})
        unit->release();
}
