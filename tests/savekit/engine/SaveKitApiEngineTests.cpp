// The static entry points over real engine objects: transforms loaded into in place, textures
// stored as PNG and stored audio files loaded into clips.
#include "EngineTestWorld.h"
#include "support/TestAudioManagers.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "api/audio/AudioClip.h"
#include "audio/manager/AudioManager.h"
#include "audio/module/AudioModule.h"
#include "support/LogCapture.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector3.h"
#include "api/rendering/Texture.h"
#include "api/transforms/Transform.h"
#include "core/jobs/BackgroundWorker.h"
#include "core/jobs/JobSystem.h"
#include "objects/managers/GameManager.h"
#include "online/web/TolvaWebRequest.h"
#include "objects/managers/TagManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/time/TimeManager.h"
#include "sound/System.h"
#include "savekit/SaveKitText.h"
#include "savekit/api/SaveKit.h"
#include "savekit/api/SaveKitTyped.h"
#include "savekit/registry/SaveKitTypeRegistry.h"
#include "savekit/settings/SaveKitIdentifier.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace EngineTests
{
namespace
{
using savekit::SaveKit;
using TolvaEngine::Quaternion;
using TolvaEngine::Transform;
using TolvaEngine::Vector3;

// The engine tests' world with a persistent data folder of each test's own.
class SaveKitApiEngineTest : public EngineTest
{
protected:
    // The base world comes up first, then the tag manager, then the registry, then the folder.
    // Objects whose tags the tests set need the tag manager to be registered before they are made.
    void SetUp() override
    {
        EngineTest::SetUp();
        // The built-in tags ("Player" among them).
        m_Tags = static_cast<TagManager*>(::Object::Produce(TypeOf<TagManager>(), TypeOf<TagManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Tags->Reset();
        SetGameManagerByIndex(kTagManagerIndex, m_Tags);
        // No initialisation resource in this world: the registry starts by its static path.
        savekit::SaveKitInit::Init();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/tolva-savekit-engine-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        // The path is static state. Pointing it at the test's own folder makes bare names such as
        // "picture.png" land where Stored looks for them.
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::New(m_Folder);
    }
    void TearDown() override
    {
        // The static path outlives the fixture, so it is put back before the folder it names is
        // removed.
        savekit::SaveKitIdentifierCache::persistentDataPath = System::String::Empty();
        std::error_code ignored;
        // The overload with an error code does not throw for file system errors, so a folder that
        // cannot be removed does not fail the test.
        std::filesystem::remove_all(m_Folder, ignored);
        // The base teardown runs while the tag manager is still registered. The slot is then
        // cleared before the manager is destroyed, so the index never leads to a dead object.
        EngineTest::TearDown();
        SetGameManagerByIndex(kTagManagerIndex, nullptr);
        DestroySingleObject(m_Tags);
    }
    // Reads the raw bytes of a file in the test's folder. A file that cannot be opened gives an
    // empty vector, so a caller checks the size before it takes a range.
    std::vector<uint8_t> Stored(const std::string& file) const
    {
        std::ifstream in(m_Folder + "/" + file, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Picks the recorded calls of type 0 in their logged order. The record keeps growing through a
    // test, so a test clears it before a step whose errors it wants to count alone.
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const Recorded::LogCall& call : Record().logs)
            if (call.type == 0)
                errors.push_back(call.text);
        return errors;
    }
    // Every value set here differs from the one Scramble sets, so each property ExpectPlaced
    // checks can only match after a load. The x value tells one transform from another.
    Ref<Transform> Placed(const char* name, float x)
    {
        Ref<Transform> t = NewGameObject(name)->get_transform();
        t->set_localPosition(Vector3(x, 2, 3));
        t->set_localRotation(Quaternion::Euler(0, 0, 90));
        t->set_localScale(Vector3(2, 2, 1));
        t->get_gameObject()->set_tag(Str("Player"));
        return t;
    }
    // Overwrites everything ExpectPlaced looks at. A property added to one of the three helpers
    // belongs in the other two as well, or a load that skips it goes unnoticed.
    static void Scramble(Ref<Transform> t)
    {
        t->set_localPosition(Vector3(-5, -5, -5));
        t->set_localRotation(Quaternion::get_identity());
        t->set_localScale(Vector3(1, 1, 1));
        t->get_gameObject()->set_tag(Str("Untagged"));
    }
    static void ExpectPlaced(Ref<Transform> t, float x)
    {
        EXPECT_EQ(t->get_localPosition(), Vector3(x, 2, 3));
        const Quaternion q = t->get_localRotation(), expected = Quaternion::Euler(0, 0, 90);
        // q and -q are the same rotation, so the sign of the dot product is dropped. Two equal
        // turns of 90 degrees about z give 0.5 + 0.5 = 1, while the identity left by Scramble
        // would give about 0.707 and fail.
        EXPECT_NEAR(std::abs(q.x * expected.x + q.y * expected.y + q.z * expected.z + q.w * expected.w), 1.0f, 1e-5f);
        EXPECT_EQ(t->get_localScale(), Vector3(2, 2, 1));
        EXPECT_EQ(Text(t->get_gameObject()->get_tag()), "Player");
    }
    std::string m_Folder;
    // Held as a raw pointer because the fixture destroys it by hand at the end of TearDown.
    TagManager* m_Tags = nullptr;
};

TEST_F(SaveKitApiEngineTest, TransformLoadsIntoItselfInPlace)
{
    Ref<Transform> t = Placed("Saved", 1);
    SaveKit::Save(t, Str("t.sav?tag=one"));
    Scramble(t);
    // Checked at compile time only: the operand of decltype is not evaluated, so this line loads
    // nothing and the transform is still scrambled afterwards.
    static_assert(std::is_void_v<decltype(SaveKit::LoadInto(Str("t.sav?tag=one"), t))>);
    SaveKit::LoadInto(Str("t.sav?tag=one"), t);
    ExpectPlaced(t, 1);
    // The streamed part is evaluated only when the expectation fails, and then the list has at
    // least one element to index.
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(SaveKitApiEngineTest, ArraysAndListsOfTransformsLoadIntoExistingTargets)
{
    auto array = cilnat::Array<Ref<Transform>>::New(2);
    auto list = System::Collections::Generic::List<Ref<Transform>>::New();
    (*array)[0] = Placed("A", 1);
    (*array)[1] = Placed("B", 4);
    // The list holds the same two transforms as the array, so scrambling through the array also
    // spoils what the list load has to restore.
    list->Add((*array)[0]);
    list->Add((*array)[1]);
    SaveKit::Save(array, Str("t.sav?tag=array"));
    // Both saves go to one file under different tags. The array is loaded after this save, so
    // writing the list must leave the array's entry in place.
    SaveKit::Save(list, Str("t.sav?tag=list"));

    Scramble((*array)[0]);
    Scramble((*array)[1]);
    SaveKit::LoadArrayInto(Str("t.sav?tag=array"), array);
    ExpectPlaced((*array)[0], 1);
    ExpectPlaced((*array)[1], 4);

    Scramble((*array)[0]);
    Scramble((*array)[1]);
    SaveKit::LoadListInto(Str("t.sav?tag=list"), list);
    ExpectPlaced((*list)[0], 1);
    ExpectPlaced((*list)[1], 4);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
}

TEST_F(SaveKitApiEngineTest, ImagesAreStoredAsPngWhateverTheExtension)
{
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(2), int32_t(2));
    m_Made.push_back(texture->GetInstanceID());
    SaveKit::SaveImage(texture, Str("picture.jpg"));
    // The .jpg name costs exactly one logged error, but the save still goes through, as the stored
    // bytes below show.
    EXPECT_EQ(Errors().size(), 1u);
    const std::vector<uint8_t> stored = Stored("picture.jpg");
    // Has to stop the test when it fails, because the next line takes four bytes from the start of
    // the vector.
    ASSERT_GT(stored.size(), 8u);
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + 4), (std::vector<uint8_t>{0x89, 'P', 'N', 'G'}));

    // Drops the error of the .jpg save, so that the check after the .png save sees only its own
    // errors.
    Record().logs.clear();
    SaveKit::SaveImage(texture, Str("picture.png"));
    EXPECT_TRUE(Errors().empty());
    Ref<TolvaEngine::Texture2D> loaded = SaveKit::LoadImage(Str("picture.png"));
    m_Made.push_back(loaded->GetInstanceID());
    EXPECT_EQ(loaded->get_width(), 2);
    EXPECT_EQ(loaded->get_height(), 2);
}

TEST_F(SaveKitApiEngineTest, AnImageLoadFromAPathWithoutAnImageExtensionLogsAndStillLoads)
{
    // Three by one instead of a square, so that a load which swapped width and height would fail.
    Ref<TolvaEngine::Texture2D> texture = cilnat::NewObject<TolvaEngine::Texture2D>(int32_t(3), int32_t(1));
    m_Made.push_back(texture->GetInstanceID());
    SaveKit::SaveImage(texture, Str("picture.png"));
    const std::vector<uint8_t> png = Stored("picture.png");
    // The same PNG bytes go under another extension, so only the name can cause the error. The
    // temporary stream is destroyed at the end of the statement, which closes the file before the
    // load opens it.
    std::ofstream(m_Folder + "/picture.bin", std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    Record().logs.clear();

    Ref<TolvaEngine::Texture2D> loaded = SaveKit::LoadImage(Str("picture.bin"));
    m_Made.push_back(loaded->GetInstanceID());
    // Comparing the whole list requires this one message and no other error beside it.
    EXPECT_EQ(Errors(), std::vector<std::string>{savekit::text::kNoImagePathMessage});
    EXPECT_EQ(loaded->get_width(), 3) << "the load goes on after the logged error";
    EXPECT_EQ(loaded->get_height(), 1);
}

// The local downloads follow redirects through the web request module's managed helpers, so
// the world loads that module's image too.
const TestImage kWebRequestModule("TolvaEngine.TolvaWebRequestModule.dll", [] {});

// The audio load over a running sound system (the no-sound output) and the engine's request
// system, which serves the local downloads on its worker threads.
class SaveKitAudioLoadTest : public SaveKitApiEngineTest
{
protected:
    void SetUp() override
    {
        SaveKitApiEngineTest::SetUp();
        m_Managers.Start();
        // A module that already exists is used as it is. The flag lets TearDown clean up only what
        // this fixture created, and m_StartedJobs does the same for the job system.
        m_OwnsModule = GetIAudio() == nullptr;
        if (m_OwnsModule)
            CreateAudioModule();
        m_StartedJobs = GetBackgroundWorker() == nullptr;
        if (m_StartedJobs)
            InitializeJobSystem();
        // Started after the job system and shut down before it, since the requests run on its
        // worker threads.
        GetTolvaWebRequestManager().Initialize();
    }
    void TearDown() override
    {
        // Clips go first, while the sound system still runs. They are looked up by id, so one that
        // is already gone gives null and is skipped.
        for (int32_t id : m_Clips)
            if (::Object* clip = InstanceIDToObjectThreadSafe(id, true))
                DestroySingleObject(clip);
        // Callbacks still queued for the main thread run here, before the request and job systems
        // they may belong to are taken down.
        GetBackgroundWorker()->RunMainThreadCallbacks();
        GetTolvaWebRequestManager().Shutdown();
        if (m_StartedJobs)
            CleanupJobSystem();
        if (m_OwnsModule)
            CleanupAudioModule();
        m_Managers.Stop();
        SaveKitApiEngineTest::TearDown();
    }
    // Opening the stream truncates an existing file, so a shorter body written under a used name
    // keeps no tail of the longer one.
    void Write(const std::string& file, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(m_Folder + "/" + file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // A PCM WAV file of 16-bit samples, a rising ramp in every channel.
    static std::vector<uint8_t> Wav(uint32_t rate, uint16_t channels, uint32_t frames)
    {
        std::vector<uint8_t> bytes;
        // Writes the low byte first, as WAV fields need: 22050 is 0x5622 and goes out in four
        // bytes as 22 56 00 00.
        auto put = [&](uint32_t value, int size) {
            for (int i = 0; i < size; ++i)
                bytes.push_back(uint8_t(value >> (8 * i)));
        };
        auto tag = [&](const char* four) { bytes.insert(bytes.end(), four, four + 4); };
        // For 441 frames of two channels this is 441 * 2 * 2 = 1764 bytes, which makes a file of
        // 44 + 1764 = 1808 bytes.
        const uint32_t dataBytes = frames * channels * 2u;
        tag("RIFF");
        // The RIFF size counts what follows it: 4 bytes for "WAVE", 24 for the format chunk and 8
        // for the head of the data chunk make 36, and then the samples.
        put(36 + dataBytes, 4);
        tag("WAVE");
        tag("fmt ");
        put(16, 4);
        put(1, 2);
        put(channels, 2);
        put(rate, 4);
        // Bytes per second, then bytes per frame: 22050 Hz in stereo gives 88200 and 4.
        put(rate * channels * 2u, 4);
        put(channels * 2u, 2);
        put(16, 2);
        tag("data");
        put(dataBytes, 4);
        // The arithmetic is unsigned, so the first sample wraps below zero and the cast to 16 bits
        // brings it back as -10000. The ramp climbs by 37 and starts again after 541 samples.
        for (uint32_t i = 0; i < frames * channels; ++i)
            put(uint16_t(int16_t(i * 37 % 20000 - 10000)), 2);
        return bytes;
    }
    // Notes the id of each clip so that TearDown can destroy it. A null result is passed on for
    // the test to judge.
    Ref<TolvaEngine::AudioClip> Load(const char* file)
    {
        Ref<TolvaEngine::AudioClip> clip = SaveKit::LoadAudio(Str(file));
        if (clip.Get() != nullptr)
            m_Clips.push_back(clip->GetInstanceID());
        return clip;
    }
    TestAudioManagers m_Managers;
    bool m_OwnsModule = false;
    bool m_StartedJobs = false;
    std::vector<int32_t> m_Clips;
};

TEST_F(SaveKitAudioLoadTest, AStoredWavFileLoadsIntoAClipOfItsShape)
{
    Write("tone.wav", Wav(22050, 2, 441));
    Record().logs.clear();
    LogCapture log;
    // 441 frames at 22050 Hz are 20 ms of sound, so the one-second limit below catches a load that
    // stalls even when its clip is right.
    const auto start = std::chrono::steady_clock::now();
    Ref<TolvaEngine::AudioClip> clip = Load("tone.wav");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_NE(clip.Get(), nullptr) << log.Text();
    EXPECT_EQ(clip->get_channels(), 2);
    EXPECT_EQ(clip->get_frequency(), 22050);
    // Samples are counted per channel: 441, not the 882 values stored for both channels.
    EXPECT_EQ(clip->get_samples(), 441);
    EXPECT_TRUE(Errors().empty()) << Errors()[0];
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    EXPECT_LT(seconds, 1.0);
}

// A damaged or missing file gives null and says why, once, and never brings the load down.
TEST_F(SaveKitAudioLoadTest, ADamagedOrMissingFileLogsWhyAndGivesNull)
{
    const std::vector<uint8_t> wav = Wav(8000, 1, 64);
    std::vector<uint8_t> noChannels = wav;
    // Byte 22 follows 12 bytes of RIFF head, 8 of chunk head and 2 of format code. The count's
    // high byte is already 0 in a mono file, so clearing the low one is enough.
    noChannels[22] = 0;  // the format's channel count
    std::vector<uint8_t> noise(300);
    // A fixed formula, so that a failure repeats. The bytes start 7, 158, 53, which match neither
    // a RIFF nor an Ogg signature.
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 151 + 7);
    struct Case
    {
        const char* file;
        std::vector<uint8_t> bytes;
        // False leaves the file unwritten, and the bytes are then not used.
        bool written;
        const char* why;  // the part of the one logged error (managed or engine) that matters
    };
    // Each case has a file name of its own, so no earlier file can stand in for "absent.wav". The
    // 20-byte cut ends just after the format chunk's length, and "notes.txt" holds a good WAV
    // file, so only its extension can be at fault.
    const Case cases[] = {
        {"riff-only.wav", {'R', 'I', 'F', 'F'}, true, "is not audio the engine can decode"},
        {"cut-header.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + 20), true, "is not audio the engine can decode"},
        {"no-channels.wav", noChannels, true, "is not audio the engine can decode"},
        {"noise.wav", noise, true, "is not audio the engine can decode"},
        {"noise.ogg", noise, true, "is not audio the engine can decode"},
        {"notes.txt", wav, true, "Unable to determine the audio type from the URL"},
        {"empty.wav", {}, true, "has no data to make an audio clip of"},
        {"absent.wav", {}, false, "has no data to make an audio clip of"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        if (c.written)
            Write(c.file, c.bytes);
        Record().logs.clear();
        LogCapture log;
        EXPECT_EQ(Load(c.file).Get(), nullptr);
        // The reason may come through the managed log or the engine's, so both are joined before
        // counting. The same reason given in both would count as two and fail.
        std::vector<std::string> said = Errors();
        for (const std::string& line : log.Lines())
            said.push_back(line);
        const size_t matching = size_t(std::count_if(said.begin(), said.end(), [&](const std::string& text) {
            return text.find(c.why) != std::string::npos;
        }));
        EXPECT_EQ(matching, 1u) << log.Text();
    }
}

// Every cut of a good file is either a clip or a logged null: the decoder meets each partial
// header without reading past the bytes that arrived.
TEST_F(SaveKitAudioLoadTest, EveryCutOfAGoodFileLoadsOrLogs)
{
    const std::vector<uint8_t> wav = Wav(8000, 1, 32);
    // The file has 44 + 64 = 108 bytes and the lengths run 1, 4, 7 up to 106. A step of three
    // gives odd and even lengths, so cuts also fall inside fields and samples.
    for (size_t length = 1; length <= wav.size(); length += 3)
    {
        SCOPED_TRACE(length);
        Write("cut.wav", std::vector<uint8_t>(wav.begin(), wav.begin() + std::ptrdiff_t(length)));
        Record().logs.clear();
        LogCapture log;
        Ref<TolvaEngine::AudioClip> clip = Load("cut.wav");
        if (clip.Get() == nullptr)
        {
            EXPECT_TRUE(log.Contains("is not audio the engine can decode")) << log.Text();
        }
        else
        {
            EXPECT_GT(clip->get_samples(), 0);
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
        // 43 is the last length tried below the full header. The next, 46, carries one whole
        // sample, and from there either outcome passes.
        if (length < 44)
        {
            EXPECT_EQ(clip.Get(), nullptr) << "a header cut short is no clip";
        }
    }
}

TEST_F(SaveKitApiEngineTest, WithAudioDisabledTheAudioLoadLogsAndGivesNull)
{
    // This fixture starts no audio, jobs or requests. The test brings up the last two itself, so
    // that audio is the only part the load lacks.
    const bool startedJobs = GetBackgroundWorker() == nullptr;
    if (startedJobs)
        InitializeJobSystem();
    GetTolvaWebRequestManager().Initialize();
    std::ofstream(m_Folder + "/sound.wav", std::ios::binary) << "RIFF";
    LogCapture log;
    Ref<TolvaEngine::AudioClip> clip = SaveKit::LoadAudio(Str("sound.wav"));
    EXPECT_EQ(clip.Get(), nullptr);
    EXPECT_EQ(log.Count("gives no audio clip: audio is disabled"), 1u) << log.Text();
    // The same order as in the audio fixture's TearDown: callbacks, then requests, then the job
    // system if this test started it.
    GetBackgroundWorker()->RunMainThreadCallbacks();
    GetTolvaWebRequestManager().Shutdown();
    if (startedJobs)
        CleanupJobSystem();
}
} // namespace
} // namespace EngineTests
