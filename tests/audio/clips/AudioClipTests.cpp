// AudioClip: the kit mode of its settings, URL types, lengths, file clips loading on awake and
// on demand, unloading, channels with a start delay, script clips fed by a managed reader,
// download and video-fed clips, and the serialized form.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "audio/clips/AudioClip.h"
#include "audio/clips/FinishedDownloadClip.h"
#include "audio/module/AudioModule.h"
#include "audio/manager/ScriptBufferCache.h"
#include "audio/sounds/SoundTestSupport.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/transfer/ObjectCopy.h"
#include "serialize/transfer/TransferConformance.h"
#include "support/LogCapture.h"

using namespace soundtest;

namespace
{
// The caller owns the clip and has to end it with DestroySingleObject, unless something else
// deletes it. Clip() in the fixture is the variant that takes care of this.
AudioClip* NewClip()
{
    return static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemTest, kCreateObjectDefault));
}

// The derived destructor runs before that of RunningSounds, so the clips are destroyed while the
// base fixture is still there. The script tables go back to empty ones afterwards, or later tests
// would call the function pointers set by this one. A test that destroys its clips itself must
// clear the vector, otherwise they are destroyed twice.
struct ClipFixture : RunningSounds
{
    ~ClipFixture() override
    {
        for (AudioClip* clip : clips)
            DestroySingleObject(clip);
        SetAudioClipScriptCalls(AudioClipScriptCalls());
        SetScriptFloatArrays(ScriptFloatArrays());
    }
    AudioClip* Clip()
    {
        clips.push_back(NewClip());
        return clips.back();
    }
    std::vector<AudioClip*> clips;
};

// Script-side stand-ins: float arrays as plain vectors, a reader writing a ramp.
struct FakeArray
{
    std::vector<float> values;
};
// Nothing collects these arrays, so each one made is remembered here and the test that used them
// deletes them.
std::vector<FakeArray*> gArrays;
int gReaderCalls = 0;
// The handle is just the address of a FakeArray in disguise. It can be read by the functions below
// and by the reader, but must not reach code that expects a real managed object.
ScriptingObjectPtr NewFakeArray(uint32_t length)
{
    gArrays.push_back(new FakeArray{std::vector<float>(length)});
    return reinterpret_cast<ScriptingObjectPtr>(gArrays.back());
}
uint32_t FakeArrayLength(ScriptingObjectPtr array) { return uint32_t(reinterpret_cast<FakeArray*>(array)->values.size()); }
float* FakeArrayData(ScriptingObjectPtr array) { return reinterpret_cast<FakeArray*>(array)->values.data(); }
// Fills the whole buffer with 0.25, whatever its length or position. A test can then check any
// sample it reads without knowing how the engine split the reads.
bool RampReader(AudioClip&, ScriptingObjectPtr buffer)
{
    ++gReaderCalls;
    std::vector<float>& values = reinterpret_cast<FakeArray*>(buffer)->values;
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = 0.25f;
    return true;
}

// Strong handles without a runtime: the holder keeps the pointer it was given.
struct FakeHandles : ScriptingHandleServices
{
    // Handles count up from 1, so none of them is 0. There is no target to look up and nothing to
    // free, which means these handles keep no object alive.
    uint64_t NewStrongHandle(MonoObject*) override { return ++last; }
    uint64_t NewWeakHandle(MonoObject*) override { return ++last; }
    MonoObject* GetHandleTarget(uint64_t) override { return nullptr; }
    void FreeHandle(uint64_t) override {}
    void ClearCachedNativePointer(MonoObject*) override {}
    uint64_t last = 0;
};

// Gives the conformance helper an object with the Transfer and GetTypeString it calls, around a
// clip made by the object system. Copying is ruled out because each view destroys its clip, and a
// copy would destroy the same clip again.
struct ClipView
{
    ClipView() : object(NewClip()) {}
    ~ClipView() { DestroySingleObject(object); }
    ClipView(const ClipView&) = delete;
    ClipView& operator=(const ClipView&) = delete;
    static const char* GetTypeString() { return "AudioClip"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
    AudioClip* object;
};
} // namespace

TEST_F(ClipFixture, TheKitModeFollowsFormatChannelsLengthAndLoadType)
{
    // Neighbouring rows change few things at a time. The first two differ in length alone: 0.3
    // seconds of streaming gives 0x200, 3 seconds gives 0x80. The next two differ in compression
    // alone, where format 1 gives 0x80 and format 0 gives 0x200.
    struct Case
    {
        int32_t channels;
        float seconds;
        int32_t loadType;
        int32_t compression;
        bool tracker, background;
        sound::Mode mode;
    };
    const Case cases[] = {
        {2, 0.3f, kLoadTypeStreaming, 1, false, false, 0x52 | 0x200},   // too short to stream
        {2, 3.0f, kLoadTypeStreaming, 1, false, false, 0x52 | 0x80},
        {6, 3.0f, kLoadTypeCompressedInMemory, 1, false, false, 0x52 | 0x80},
        {6, 3.0f, kLoadTypeCompressedInMemory, 0, false, false, 0x52 | 0x200},
        {1, 3.0f, kLoadTypeDecompressOnLoad, 4, false, true, 0x32 | 0x10000 | 0x100},
        {2, 3.0f, kLoadTypeCompressedInMemory, 0, true, true, 0x52 | 0x4000 | 0x200},  // tracker: blocks
    };
    // One clip goes through all the rows, so each row has to set every input or it would inherit
    // the one before. The checks after the loop depend on what the last row leaves: a tracker that
    // is compressed in memory.
    AudioClip* clip = Clip();
    for (const Case& c : cases)
    {
        clip->SetFormat(44100, c.channels, 16, c.seconds);
        clip->SetLoading(c.loadType, true, c.background);
        clip->SetCompressionFormat(c.compression);
        clip->SetTrackerFormat(c.tracker);
        // A new capture for each row makes the count cover that row's call alone. The warning is
        // due just when a tracker asks for background loading.
        LogCapture capture;
        EXPECT_EQ(clip->CalculateFMODMode(), c.mode) << c.channels << " " << c.seconds << " " << c.loadType;
        EXPECT_EQ(capture.Count("At present background loading of tracked music files is not supported"),
                  c.tracker && c.background ? 1u : 0u);
    }
    // Streams and trackers kept compressed are exclusive.
    EXPECT_TRUE(clip->IsExclusive(0x80));
    EXPECT_TRUE(clip->IsExclusive(0x200));  // the tracker above, load type 1
    clip->SetTrackerFormat(false);
    // The mode is the same 0x200 as two lines up, so the changed answer comes from the tracker
    // flag alone.
    EXPECT_FALSE(clip->IsExclusive(0x200));
}

TEST(AudioClipURL, TheExtensionGivesTheAudioType)
{
    // The text after the last dot decides, in any case: "Theme.MP3" is MPEG, while "file.ogg.txt"
    // ends in txt and stays unknown. A dot in a folder name does not count, so
    // "dir.wav/noextension" has no extension at all.
    const struct
    {
        const char* url;
        sound::SoundType type;
    } cases[] = {{"http://host/music/Theme.MP3", sound::kSoundTypeMPEG}, {"a/b/song.mod", sound::kSoundTypeMOD},
                 {"file.ogg.txt", sound::kSoundTypeUnknown},         {"x.ogg", sound::kSoundTypeOggVorbis},
                 {"dir.wav/noextension", sound::kSoundTypeUnknown},   {"t.Xm", sound::kSoundTypeXM},
                 {"s.s3m", sound::kSoundTypeS3M},                     {"i.it", sound::kSoundTypeIT},
                 {"w.WAV", sound::kSoundTypeWAV},                     {"m.mp2", sound::kSoundTypeMPEG}};
    for (const auto& c : cases)
        EXPECT_EQ(AudioTypeFromURL(c.url), c.type) << c.url;
    EXPECT_TRUE(IsTrackerAudioType(sound::kSoundTypeXM));
    EXPECT_FALSE(IsTrackerAudioType(sound::kSoundTypeMPEG));
}

TEST_F(ClipFixture, AFileClipLoadsOnAwakeSharesItsSoundAndUnloadsOnDemand)
{
    AudioClip* clip = Clip();
    clip->SetFormat(44100, 1, 16, 1.5f);
    // No sound is open yet, so the length comes from the stored format: 44100 * 1.5 = 66150.
    EXPECT_EQ(clip->GetLengthSamples(), 66150u);
    clip->SetResource(Wav("file-clip.wav", 44100, 1, 1.5));
    clip->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    // The sound instance points back to its clip. The kit callbacks tested further down depend on
    // that link to find the clip for a sound.
    EXPECT_EQ(clip->GetSound().GetInstance()->GetSampleClip(), clip);
    std::vector<float> samples(64);
    EXPECT_TRUE(clip->GetData(samples.data(), 64, 0));
    EXPECT_NE(samples[10], 0.0f);

    // A channel with a start delay waits for that DSP clock.
    SoundChannel channel = clip->CreateChannel(true, (uint64_t(1) << 32) | 5u);
    ASSERT_TRUE(channel.IsValid());
    // The 64-bit start clock is handed over as two 32-bit halves, so (1 << 32) | 5 has to come
    // back as 1 and 5.
    unsigned int high = 0, low = 0;
    channel->getDelay(sound::kDelayDSPClockStart, &high, &low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 5u);

    // This capture stays open to the end of the test. The count of 1 in the last check therefore
    // also shows that neither the unload below nor the restart gave the warning.
    LogCapture capture;
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    // Unloading takes the sound away from its channels, so a handle kept by a caller turns invalid
    // instead of pointing at a released channel.
    EXPECT_FALSE(channel.IsValid());
    EXPECT_FALSE(capture.Contains("Dynamically unloading"));
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);

    // A restart releases the clip's sound with the old system and opens it on the new one.
    const uint32_t starts = audio->GetStartCount();
    audio->RestartSoundSystem();
    EXPECT_EQ(audio->GetStartCount(), starts + 1);
    // The restart brings up a new sound system, so the fixture's pointer is fetched again before
    // anything uses it.
    sounds = GetSoundManager();
    ASSERT_NE(sounds, nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(clip->GetSound().GetInstance(), nullptr);
    EXPECT_EQ(clip->GetSound().GetInstance()->GetSampleClip(), clip);

    // A clip still opening in the background warns when it is unloaded.
    AudioClip* background = Clip();
    background->SetFormat(44100, 1, 16, 1.0f);
    // The arguments are load type, preload and background. Without preload the awake opens
    // nothing, and the explicit load then leaves the clip in an opening state, which is what the
    // unload has to meet.
    background->SetLoading(kLoadTypeDecompressOnLoad, false, true);
    background->SetResource(Wav("background-clip.wav", 44100, 1, 1.0));
    background->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadStateNone);  // no preload
    EXPECT_TRUE(background->LoadAudioData());
    EXPECT_EQ(background->GetLoadState(), SoundHandle::kLoadStateLoadingFSB);
    EXPECT_TRUE(background->UnloadAudioData());
    EXPECT_EQ(capture.Count("Dynamically unloading a sound that hasn't finished loading yet. If you see this message a "
                            "lot, some scripts may be doing too many dynamic load/unload operations which will "
                            "negatively affect performance."),
              1u);
}

// A scene's unload deletes its clips in batches: the sound is released on the main thread and
// the destructor runs on the worker, which must not count as touching the sound off the main
// thread. A handle that still holds a sound does.
TEST_F(ClipFixture, ABatchDeletedClipReleasesItsSoundOnTheMainThreadOnly)
{
    // Made with NewClip and not through the fixture, because the batch delete destroys it and the
    // fixture would destroy it a second time.
    AudioClip* clip = NewClip();
    clip->SetFormat(44100, 1, 16, 0.5f);
    clip->SetResource(Wav("batch-clip.wav", 44100, 1, 0.5));
    clip->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    LogCapture capture;
    // Remembers whether the worker was already running, so that the test stops it just when it was
    // the one to start it.
    const bool started = !IsBatchDeleteThreadRunning();
    StartBatchDeleteThread();
    ASSERT_TRUE(IsBatchDeleteThreadRunning());
    const int32_t id = clip->GetInstanceID();
    BatchDeleteObjects(&id, 1);
    if (started)
        StopBatchDeleteThread();
    EXPECT_FALSE(capture.Contains("may only be called from main thread")) << capture.Text();

    AudioClip* kept = Clip();
    kept->SetFormat(44100, 1, 16, 0.5f);
    kept->SetResource(Wav("held-clip.wav", 44100, 1, 0.5));
    kept->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_TRUE(kept->GetSound().IsValid());
    // The clip keeps its own handle: dropping the copy leaves the sound open.
    std::thread([copy = new SoundHandle(kept->GetSound())] { delete copy; }).join();
    EXPECT_TRUE(kept->GetSound().IsValid());
    // The capture in the lambda is initialised on the main thread, so the copy is made there and
    // its destructor runs on the other thread. The message appearing here proves that the check
    // works, which gives its absence after the batch delete a meaning.
    EXPECT_TRUE(capture.Contains("Function SoundHandle::~SoundHandle() may only be called from main thread!")) << capture.Text();
}

TEST_F(ClipFixture, AScriptClipPlaysWhatItsManagedReaderWrites)
{
    FakeHandles handles;
    SetScriptingHandleServices(&handles);
    ScriptFloatArrays arrays;
    arrays.create = &NewFakeArray;
    arrays.length = &FakeArrayLength;
    arrays.data = &FakeArrayData;
    SetScriptFloatArrays(arrays);
    AudioClipScriptCalls calls;
    calls.invokePCMReader = &RampReader;
    SetAudioClipScriptCalls(calls);
    gReaderCalls = 0;

    AudioClip* sample = Clip();
    ASSERT_TRUE(sample->InitScriptClip("made", 44100, 2, 44100, false));
    // 44100 frames of 2 channels with 4 bytes for each float sample make 352800 bytes.
    EXPECT_EQ(sample->GetScriptCreateInfo().length, 352800u);
    EXPECT_EQ(sample->GetScriptMode(), 0x552u);
    EXPECT_STREQ(sample->GetName(), "made");
    ASSERT_EQ(sample->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_GT(gReaderCalls, 0);  // a sample is read while it is made
    EXPECT_EQ(sample->GetLengthSamples(), 44100u);
    EXPECT_EQ(sample->GetChannels(), 2);
    EXPECT_EQ(sample->GetFrequency(), 44100);
    // Room for 100 frames of two channels, so index 199 is the last sample asked for. Checking
    // both ends shows that the whole range was filled.
    std::vector<float> read(200);
    ASSERT_TRUE(sample->GetData(read.data(), 100, 1000));
    EXPECT_EQ(read[0], 0.25f);
    EXPECT_EQ(read[199], 0.25f);

    AudioClip* streamed = Clip();
    ASSERT_TRUE(streamed->InitScriptClip("streamed", 44100, 2, 44100, true));
    EXPECT_EQ(streamed->GetScriptMode(), 0x4D2u);
    // Reading already happened when the first clip was made. Starting again from 0 ties the next
    // count to the streamed clip's playback.
    gReaderCalls = 0;
    SoundChannel channel = streamed->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    // Takes 3D panning out of the level, so the loudness check below does not depend on where a
    // listener is.
    channel->set3DPanLevel(0.0f);
    std::vector<float> mixed(size_t(1024) * 2 * 8);
    ASSERT_EQ(audio->GetFMODSystem()->MixBlocks(8, mixed.data()), sound::kOK);
    EXPECT_GT(gReaderCalls, 0);
    float peak = 0.0f;
    for (float v : mixed)
        peak = std::max(peak, std::fabs(v));
    // The reader writes 0.25, and a threshold of 0.1 tells sound from silence without fixing the
    // exact level the mixer arrives at.
    EXPECT_GT(peak, 0.1f);
    channel->Stop();
    // The services live in a local of this test, so the global pointer to them is cleared before
    // that local goes away.
    SetScriptingHandleServices(nullptr);
    // The arrays are deleted after the channel has stopped, since a channel still playing would
    // have the reader write into them.
    for (FakeArray* array : gArrays)
        delete array;
    gArrays.clear();
}

TEST_F(ClipFixture, TheSerializedFormHoldsTheFieldsInOrderAndEveryFormAgrees)
{
    AudioClip* clip = Clip();
    clip->SetFormat(22050, 2, 16, 2.5f);
    clip->SetLoading(kLoadTypeStreaming, false, true);
    StreamedResource resource;
    resource.m_Source = "sharedassets0.resource";
    resource.m_Offset = 4096;
    resource.m_Size = 777;
    clip->SetResource(resource);
    clip->SetCompressionFormat(3);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*clip, bytes, 0));
    // Name (empty), 4 ints and a float, 2 bools aligned, an int, 3 bools aligned, the
    // resource (string aligned, two 64-bit values), the format.
    ASSERT_EQ(bytes.size(), 4u + 20u + 4u + 4u + 4u + (4u + 24u) + 16u + 4u);
    int32_t loadType = 0, offsetLow = 0;
    // The empty name takes up just its 4-byte length, so the load type starts at byte 4. memcpy
    // avoids reading an int through a byte pointer.
    std::memcpy(&loadType, &bytes[4], 4);
    EXPECT_EQ(loadType, kLoadTypeStreaming);
    // The fields before the resource take 36 bytes and its string 28, which puts the 64-bit offset
    // at byte 64. Its low half comes first in little-endian order.
    std::memcpy(&offsetLow, &bytes[64], 4);
    EXPECT_EQ(offsetLow, 4096);

    AudioClip* other = Clip();
    ASSERT_TRUE(ReadObjectFromMemory(*other, bytes, 0));
    EXPECT_EQ(other->GetResource(), resource);
    EXPECT_EQ(other->GetLoadType(), kLoadTypeStreaming);
    EXPECT_FALSE(other->GetPreloadAudioData());
    EXPECT_TRUE(other->GetLoadInBackground());
    EXPECT_EQ(other->GetCompressionFormat(), 3);
    // The length is not stored but follows from the fields read back: 22050 * 2.5 = 55125.
    EXPECT_EQ(other->GetLengthSamples(), 55125u);

    ClipView view;
    // A filled-in resource gives the conformance check real values for the string and the two
    // 64-bit fields, which a new clip would leave at their defaults.
    view.object->SetResource(resource);
    ExpectTransferConformance(view);
}

TEST_F(ClipFixture, APreloadedClipOpensOnTheLoadingThreadAndIsIntegratedOnAwake)
{
    AudioClip* clip = Clip();
    clip->SetFormat(44100, 1, 16, 0.5f);
    clip->SetResource(Wav("threaded.wav"));
    std::thread loader([clip] { clip->AwakeAfterRead(); });
    // The join comes before any check, so the main thread sees everything the loader wrote and the
    // two never touch the clip at the same time.
    loader.join();
    ASSERT_TRUE(clip->HasPreparedSound());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);  // not integrated yet
    // The awake on the main thread takes over the sound prepared earlier. From then on the clip no
    // longer counts as having one waiting.
    clip->AwakeAfterLoad(kDidLoadFromDisk);
    EXPECT_FALSE(clip->HasPreparedSound());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSound().GetInstance()->GetSampleClip(), clip);
    EXPECT_TRUE(clip->CreateChannel(true, 0).IsValid());

    // Streaming clips and clips without preload open nothing on the loading thread.
    AudioClip* streamed = Clip();
    streamed->SetFormat(44100, 1, 16, 2.0f);
    streamed->SetLoading(kLoadTypeStreaming, true, false);
    streamed->SetResource(Wav("threaded-stream.wav", 44100, 1, 2.0));
    streamed->AwakeAfterRead();
    EXPECT_FALSE(streamed->HasPreparedSound());

    // A clip destroyed before its awake releases what the loading thread opened.
    AudioClip* dropped = NewClip();
    // This clip is destroyed by hand before its awake, so it is kept out of the fixture's list.
    dropped->SetFormat(44100, 1, 16, 0.5f);
    dropped->SetResource(Wav("dropped.wav"));
    dropped->AwakeAfterRead();
    ASSERT_TRUE(dropped->HasPreparedSound());
    DestroySingleObject(dropped);
    // One update lets the sound manager work off what was handed over for disposal. An empty list
    // afterwards shows that the prepared sound does not linger.
    sounds->Update();
    EXPECT_EQ(sounds->GetDisposedListLength(), 0u);
}

namespace
{
// A download that arrives when the test says, in steps.
struct SteppedDownload : AudioDownloadStream
{
    // The count starts at 1 for the test's own reference and is merely recorded. Reaching 0
    // deletes nothing, because the downloads in these tests are locals.
    void Retain() override { ++references; }
    void Release() override { --references; }
    void Lock() override { mutex.lock(); }
    void Unlock() override { mutex.unlock(); }
    // Reads the counter without taking the mutex, so a reader on another thread has to hold Lock()
    // around it. Arrive() takes the same mutex itself and must not be called between Lock() and
    // Unlock() on one thread, as std::mutex cannot be locked twice.
    uint32_t GetArrivedBytes() const override { return arrived; }
    uint32_t GetTotalBytes() const override { return uint32_t(bytes.size()); }
    const uint8_t* GetData() const override { return bytes.data(); }
    bool IsDone() const override { return arrived == bytes.size(); }
    void Arrive(size_t count)
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Capped at the total, so a test may ask for more than is left. After 1000 bytes, another
        // Arrive of the full size ends exactly at the end. The bytes are in place from the start
        // and just the count moves, so the data pointer stays the same.
        arrived = uint32_t(std::min(bytes.size(), size_t(arrived) + count));
    }
    std::vector<uint8_t> bytes;
    uint32_t arrived = 0;
    int references = 1;
    std::mutex mutex;
};

std::vector<uint8_t> ReadFile(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    // A file that cannot be opened gives an empty vector. The caller that asserts on the bytes
    // notices it there.
    if (file == nullptr)
        return bytes;
    uint8_t buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + got);
    std::fclose(file);
    return bytes;
}
} // namespace

TEST_F(ClipFixture, AStreamClipOpensOnceItsDownloadIsCompleteAndRefusesUnknownTypesAndStreamedTrackers)
{
    SteppedDownload download;
    download.bytes = ReadFile(folder + "/" + Wav("download.wav", 22050, 1, 0.5).m_Source.c_str());
    ASSERT_FALSE(download.bytes.empty());
    {
        LogCapture capture;
        EXPECT_FALSE(Clip()->InitStreamClip(&download, "http://host/sound.ogg.txt", false, false, sound::kSoundTypeUnknown));
        EXPECT_TRUE(capture.Contains("Unable to determine the audio type from the URL (http://host/sound.ogg.txt) . "
                                     "Please specify the type."));
        EXPECT_FALSE(Clip()->InitStreamClip(&download, "http://host/song.xm", true, false, sound::kSoundTypeUnknown));
        EXPECT_TRUE(capture.Contains("Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully "
                                     "downloaded before they can play."));
        // Both refusals have to leave the count at 1. A clip that kept a reference to a download
        // it turned down would hold on to it for nothing.
        EXPECT_EQ(download.references, 1);
    }
    // The same tracker download, not streamed, is accepted (it opens once complete).
    SteppedDownload tracker;
    // Three bytes that form no real module are enough, because none of them has arrived and so
    // nothing is decoded yet.
    tracker.bytes = {1, 2, 3};
    AudioClip* module = Clip();
    EXPECT_TRUE(module->InitStreamClip(&tracker, "http://host/song.xm", false, false, sound::kSoundTypeUnknown));
    EXPECT_EQ(module->GetLoadState(), SoundHandle::kLoadStateNone);

    AudioClip* clip = Clip();
    clip->SetFormat(22050, 1, 16, 0.5f);
    ASSERT_TRUE(clip->InitStreamClip(&download, "http://host/download.WAV", false, false, sound::kSoundTypeUnknown));
    // One reference is the test's, the other was taken by the clip and is given back when the clip
    // is destroyed.
    EXPECT_EQ(download.references, 2);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);
    download.Arrive(1000);
    // The call answers true although nothing is open yet. True therefore does not mean loaded, and
    // a caller has to ask for the load state.
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateNone);  // not complete yet
    download.Arrive(download.bytes.size());
    EXPECT_TRUE(clip->LoadAudioData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    std::vector<float> samples(32);
    ASSERT_TRUE(clip->GetData(samples.data(), 32, 0));
    EXPECT_NE(samples[20], 0.0f);
    EXPECT_TRUE(clip->CreateChannel(false, 0).IsValid());

    // A streamed download opens as soon as its first bytes are there: before that the kit's open
    // answers not ready, which the audio manager keeps as its last error.
    SteppedDownload live;
    // The same bytes in a download of their own, so its progress and reference count start afresh.
    live.bytes = download.bytes;
    AudioClip* streamed = Clip();
    streamed->SetFormat(22050, 1, 16, 0.5f);
    {
        LogCapture capture;
        ASSERT_TRUE(streamed->InitStreamClip(&live, "http://host/live.wav", true, false, sound::kSoundTypeUnknown));
        EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadStateNone);
        EXPECT_EQ(audio->GetLastErrorCode(), sound::kErrNotReady);
    }
    // Half the bytes will do for a streamed clip, where the clip above had to wait for the last
    // one.
    live.Arrive(live.bytes.size() / 2);
    EXPECT_TRUE(streamed->LoadAudioData());
    EXPECT_EQ(streamed->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(streamed->CreateChannel(false, 0).IsValid());

    // Destroying the clips lets the downloads go.
    for (AudioClip* made : clips)
        DestroySingleObject(made);
    // The downloads are locals and go away before the fixture's destructor runs, so the clips that
    // refer to them are destroyed here. Clearing the list keeps the fixture from destroying them
    // again.
    clips.clear();
    EXPECT_EQ(download.references, 1);
    EXPECT_EQ(tracker.references, 1);
    EXPECT_EQ(live.references, 1);
}

namespace
{
// A video whose sound track arrives when the test says: it queues 16-bit mono samples into
// its clip, some bytes at a time.
struct SteppedVideo : AudioVideoSource
{
    // Without a level the track is a pattern of i * 7 + 1, cut to 16 bits, so a block delivered
    // out of order or twice shows in a byte comparison. A level of 0 selects this pattern and
    // cannot be used to ask for silence.
    explicit SteppedVideo(size_t samples, int16_t level = 0)
    {
        for (size_t i = 0; i < samples; ++i)
            track.push_back(level != 0 ? level : int16_t(i * 7 + 1));
    }
    bool Deliver(AudioClip& clip, size_t bytes)
    {
        const uint8_t* data = reinterpret_cast<const uint8_t*>(track.data());
        // Cut to what is left of the track, which holds two bytes for each sample. The position
        // moves on just when the clip accepted the bytes, so a refused delivery can be tried again
        // from the same place.
        bytes = std::min(bytes, track.size() * 2 - sent);
        const bool queued = clip.QueueAudioData(data + sent, uint32_t(bytes));
        sent += queued ? bytes : 0;
        return queued;
    }
    const uint8_t* Bytes(size_t from) const { return reinterpret_cast<const uint8_t*>(track.data()) + from; }
    std::vector<int16_t> track;
    size_t sent = 0;
};

constexpr unsigned int kVideoBlockBytes = 4096 * 2;  // the stream's decode block: 4096 16-bit frames
} // namespace

TEST_F(ClipFixture, AVideoFedClipOpensAnEndlessMonoStreamAndHandsOverQueuedBytesInWholeBlocks)
{
    SteppedVideo video(3 * 4096);
    AudioClip* clip = Clip();
    // Deliberately different from what the video's stream uses. Reading 22050 Hz and one channel
    // below shows that the stream replaces these values.
    clip->SetFormat(44100, 2, 32, 3.0f);
    clip->SetVideoSource(&video);
    EXPECT_EQ(clip->GetVideoSource(), &video);
    EXPECT_TRUE(clip->HasLegacyData());
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetSound()->GetMode(), 0x20004D1u);
    sound::Sound* kitSound = clip->GetSound()->GetSound();
    ASSERT_NE(kitSound, nullptr);
    sound::SoundFormat format = sound::kFormatNone;
    int channels = 0;
    kitSound->getFormat(nullptr, &format, &channels, nullptr);
    EXPECT_EQ(format, sound::kFormatPCM16);
    EXPECT_EQ(channels, 1);
    unsigned int lengthBytes = 0;
    kitSound->getLength(&lengthBytes, sound::kTimeUnitPCMBytes);
    EXPECT_GE(lengthBytes, 0xFFFFFFFEu);  // endless
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannels(), 1);
    // A video's stream has no length.
    EXPECT_EQ(clip->GetLengthSamples(), 0u);
    EXPECT_EQ(clip->GetLengthSeconds(), 0.0f);

    // The read callback answers "not ready" until a whole block is queued, then moves exactly
    // that block from the front of the queue, in the order the video queued it.
    std::vector<uint8_t> block(kVideoBlockBytes);
    ASSERT_TRUE(video.Deliver(*clip, 3000));
    EXPECT_EQ(AudioClip::moviepcmread(kitSound, block.data(), kVideoBlockBytes), sound::kErrNotReady);
    EXPECT_EQ(clip->GetQueuedAudioBytes(), 3000u);
    // 3000 + 6000 = 9000 queued bytes cover one block of 8192 and leave 808, too few for the next
    // read.
    ASSERT_TRUE(video.Deliver(*clip, 6000));
    ASSERT_EQ(AudioClip::moviepcmread(kitSound, block.data(), kVideoBlockBytes), sound::kOK);
    EXPECT_EQ(std::memcmp(block.data(), video.Bytes(0), kVideoBlockBytes), 0);
    EXPECT_EQ(clip->GetQueuedAudioBytes(), 9000u - kVideoBlockBytes);
    EXPECT_EQ(AudioClip::moviepcmread(kitSound, block.data(), kVideoBlockBytes), sound::kErrNotReady);
    // 808 + 8000 = 8808 bytes make a second block possible. It spans the end of the second
    // delivery and the start of the third, so the comparison also covers the seam between them.
    ASSERT_TRUE(video.Deliver(*clip, 8000));
    ASSERT_EQ(AudioClip::moviepcmread(kitSound, block.data(), kVideoBlockBytes), sound::kOK);
    EXPECT_EQ(std::memcmp(block.data(), video.Bytes(kVideoBlockBytes), kVideoBlockBytes), 0);
}

TEST_F(ClipFixture, AChannelOfAVideoFedClipPlaysSilenceUntilABlockIsQueuedThenExactlyTheQueuedSamples)
{
    // A constant level resamples to itself, so the mix shows which frames came from the video.
    constexpr int16_t kLevel = 8192;  // 0.25
    SteppedVideo video(2 * 4096, kLevel);
    AudioClip* clip = Clip();
    clip->SetVideoSource(&video);
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    channel->set3DPanLevel(0.0f);
    int outputRate = 0;
    audio->GetFMODSystem()->getSoftwareFormat(&outputRate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned int blockFrames = 0;
    audio->GetFMODSystem()->getDSPBufferSize(&blockFrames, nullptr);
    // Returns the given number of mixer blocks as interleaved stereo, two floats for each frame.
    auto mix = [&](int blocks) {
        std::vector<float> out(size_t(blocks) * blockFrames * 2);
        EXPECT_EQ(audio->GetFMODSystem()->MixBlocks(blocks, out.data()), sound::kOK);
        return out;
    };
    // Counts the frames in which either side is not exactly zero. The peak only ever rises over
    // repeated calls, so a caller has to set it back to 0 before measuring a new stretch.
    auto heard = [](const std::vector<float>& out, float* peak) {
        size_t frames = 0;
        for (size_t i = 0; i < out.size() / 2; ++i)
            if (out[i * 2] != 0.0f || out[i * 2 + 1] != 0.0f)
            {
                ++frames;
                *peak = std::max({*peak, std::fabs(out[i * 2]), std::fabs(out[i * 2 + 1])});
            }
        return frames;
    };
    float peak = 0.0f;
    ASSERT_TRUE(video.Deliver(*clip, kVideoBlockBytes - 2));  // one frame short of a block
    EXPECT_EQ(heard(mix(8), &peak), 0u);
    // The incomplete block stays in the queue untouched. Handing out part of it would shift all
    // later blocks.
    EXPECT_EQ(clip->GetQueuedAudioBytes(), kVideoBlockBytes - 2);
    bool playing = false;
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);  // waiting for the video is not the end

    // The block completes: its 4096 frames play (at the output rate), then silence again.
    ASSERT_TRUE(video.Deliver(*clip, 2));
    // The block is resampled from 22050 Hz to the output rate. At an output rate of 48000, for
    // example, 4096 frames become 8916.
    const size_t expected = size_t(4096.0 * outputRate / 22050.0);
    // The division rounds down, so extra blocks are added to let the video's block end within this
    // mix. The silence after it then does not add to the count.
    size_t frames = heard(mix(int(expected / blockFrames) + 4), &peak);
    EXPECT_EQ(clip->GetQueuedAudioBytes(), 0u);
    // Leaves a few frames for the resampler at the two edges of the block.
    EXPECT_NEAR(double(frames), double(expected), 3.0);
    EXPECT_FLOAT_EQ(peak, kLevel / 32768.0f);  // with 3D panning off the channel plays at full level
    const float level = peak;
    EXPECT_EQ(heard(mix(4), &peak), 0u);

    // The next block plays at the same level: nothing but the queued samples reached the mix.
    ASSERT_TRUE(video.Deliver(*clip, kVideoBlockBytes));
    peak = 0.0f;
    frames = heard(mix(int(expected / blockFrames) + 4), &peak);
    EXPECT_NEAR(double(frames), double(expected), 3.0);
    EXPECT_FLOAT_EQ(peak, level);
    channel->isPlaying(&playing);
    EXPECT_TRUE(playing);

    // Destroying the clip under a playing channel lets its stream go first.
    for (AudioClip* made : clips)
        DestroySingleObject(made);
    clips.clear();
    EXPECT_FALSE(channel.IsValid());
    // Mixing goes on after the clip is gone, to show that the mixer no longer reads from its
    // stream or calls back into it.
    mix(2);
    sounds->Update();
}

TEST_F(ClipFixture, TheKitCallbacksRefuseSoundsWithoutAClipAndClipsNotMadeAtRunTime)
{
    std::vector<uint8_t> block(kVideoBlockBytes);
    LogCapture capture;
    EXPECT_EQ(AudioClip::moviepcmread(nullptr, block.data(), kVideoBlockBytes), sound::kErrFileNotFound);

    // A sound whose instance belongs to something other than a clip.
    TestClip other;
    other.resource = Wav("not-a-clip.wav");
    // The handle names a TestClip as its owner, so the sound has an instance behind it but leads
    // to no AudioClip. It is the case between a null sound and a real file clip.
    other.handle = sounds->GetHandle(other.resource, 0, 0x52 | 0x100, 0, &other, false);
    ASSERT_TRUE(other.handle.IsValid());
    EXPECT_EQ(AudioClip::moviepcmread(other.handle->GetSound(), block.data(), kVideoBlockBytes), sound::kErrFileNotFound);
    EXPECT_EQ(capture.Count("non-legacy AudioClip"), 0u);

    // A file clip has no queue: the read and the queue refuse, the read and the take log.
    AudioClip* file = Clip();
    file->SetFormat(44100, 1, 16, 0.5f);
    file->SetResource(Wav("file-not-video.wav"));
    file->AwakeAfterLoad(kDidLoadFromDisk);
    ASSERT_EQ(file->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_FALSE(file->HasLegacyData());
    SteppedVideo video(4096);
    // The clip refuses the bytes because it has no queue, and the video's position stays at 0.
    EXPECT_FALSE(video.Deliver(*file, kVideoBlockBytes));
    // Every kit callback of a run-time clip refuses a missing clip and a file clip with its own answer.
    sound::Sound* fileSound = file->GetSound()->GetSound();
    // Each callback has its own refusal code: file not found for the video read, end of file for
    // the script read and could not seek for the position call.
    const struct
    {
        std::function<sound::Result(sound::Sound*)> call;
        sound::Result refusal;
        const char* message;
    } callbacks[] = {
        {[&](sound::Sound* s) { return AudioClip::moviepcmread(s, block.data(), kVideoBlockBytes); },
         sound::kErrFileNotFound,
         "Trying to call static FMOD_RESULT AudioClip::moviepcmread(FMOD_SOUND *, void *, unsigned int) on "
         "non-legacy AudioClip!"},
        {[&](sound::Sound* s) { return AudioClip::ScriptPCMReadCallback(s, block.data(), kVideoBlockBytes); },
         sound::kErrFileEOF,
         "Trying to call static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int) "
         "on non-legacy AudioClip!"},
        {[](sound::Sound* s) { return AudioClip::ScriptPCMSetPositionCallback(s, 0, 10, sound::TimeUnit(2)); },
         sound::kErrFileCouldNotSeek,
         "Trying to call static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned "
         "int, FMOD_TIMEUNIT) on non-legacy AudioClip!"},
    };
    for (const auto& callback : callbacks)
    {
        EXPECT_EQ(callback.call(nullptr), callback.refusal) << callback.message;
        EXPECT_EQ(callback.call(other.handle->GetSound()), callback.refusal) << callback.message;
        EXPECT_EQ(callback.call(fileSound), callback.refusal) << callback.message;
        // Three calls were refused but one message is logged. The null sound and the foreign sound
        // are turned down silently, and just the file clip names the callback.
        EXPECT_EQ(capture.Count(callback.message), 1u) << capture.Text();
    }
    void* data = block.data();
    EXPECT_FALSE(file->GetQueuedAudioData(&data, 16));
    EXPECT_TRUE(capture.Contains("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on "
                                 "non-legacy AudioClip!"));
    // The refused calls have not changed the clip: its length still follows from the format, 44100
    // * 0.5 = 22050.
    EXPECT_EQ(file->GetLengthSamples(), 22050u);
    EXPECT_EQ(file->GetVideoSource(), nullptr);
    other.handle.Release();
}

TEST_F(ClipFixture, AVideoReplacesTheDownloadAClipReadAndQueuesFromItsOwnThread)
{
    SteppedDownload download;
    download.bytes = ReadFile(folder + "/" + Wav("before-video.wav", 22050, 1, 0.5).m_Source.c_str());
    // Everything has arrived before the clip is made, so the sound opens within InitStreamClip and
    // no later load call is needed.
    download.Arrive(download.bytes.size());
    AudioClip* clip = Clip();
    ASSERT_TRUE(clip->InitStreamClip(&download, "http://host/before-video.wav", false, false, sound::kSoundTypeUnknown));
    ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(download.references, 2);
    EXPECT_EQ(clip->GetLengthSamples(), 11025u);  // a run-time clip's length is its sound's

    SteppedVideo video(8 * 4096);
    clip->SetVideoSource(&video);
    // Taking the video gives up the clip's reference to the download, which leaves the test's own.
    EXPECT_EQ(download.references, 1);
    EXPECT_FALSE(clip->IsStreamClip());
    EXPECT_EQ(clip->GetSound()->GetMode(), 0x20004D1u);
    EXPECT_EQ(clip->GetLengthSamples(), 0u);
    clip->SetVideoSource(nullptr);  // no video: nothing changes
    EXPECT_EQ(clip->GetVideoSource(), &video);

    // The video's thread queues while the kit's reads take blocks off the front.
    SoundChannel channel = clip->CreateChannel(false, 0);
    ASSERT_TRUE(channel.IsValid());
    // Queues 65536 bytes in steps of 1000, which do not match the 8192-byte blocks, so reads and
    // deliveries interleave at changing offsets. A refused delivery ends the loop, which would
    // otherwise never finish.
    std::thread feeder([&] {
        while (video.sent < video.track.size() * 2)
            if (!video.Deliver(*clip, 1000))
                break;
    });
    for (int i = 0; i < 64; ++i)
        audio->GetFMODSystem()->MixBlocks(1, nullptr);
    // After the join the video's position can be read here without a lock, as nothing else writes
    // to it any more.
    feeder.join();
    // The feeder may have finished after the last read above, so the remaining blocks are drained
    // here. The limit of 64 turns a reader that has stalled into a failed check and not an endless
    // loop.
    for (int i = 0; i < 64 && clip->GetQueuedAudioBytes() >= kVideoBlockBytes; ++i)
        audio->GetFMODSystem()->MixBlocks(1, nullptr);
    EXPECT_EQ(video.sent, video.track.size() * 2);
    EXPECT_EQ(clip->GetQueuedAudioBytes(), 0u);  // eight whole blocks, all taken
}

// A whole download becomes a clip of its decoded shape, or null with the reason logged; the
// clip keeps its own copy, so the caller's bytes may go at once.
TEST_F(ClipFixture, AFinishedDownloadBecomesAClipOrALoggedNull)
{
    std::vector<uint8_t> wav;
    const std::string path = soundtest::WriteWav(folder + "/download.wav", 22050, 2, 0.1);
    files.push_back(path);
    if (FILE* file = std::fopen(path.c_str(), "rb"))
    {
        for (int ch; (ch = std::fgetc(file)) != EOF;)
            wav.push_back(uint8_t(ch));
        std::fclose(file);
    }
    // The usual WAV header is 44 bytes long, so this makes sure that the file has sample data
    // behind it.
    ASSERT_GT(wav.size(), 44u);
    // A fixed formula in place of random numbers keeps the bytes the same in every run. They begin
    // with 5, 118, 231, 88.
    std::vector<uint8_t> noise(400);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 113 + 5);
    struct Row
    {
        const char* url;
        const std::vector<uint8_t>* bytes;
        bool moduleRuns;
        const char* why;  // null: a clip
    };
    const std::vector<uint8_t> none;
    const Row rows[] = {
        {"http://host/download.wav", &wav, true, nullptr},
        {"http://host/download.txt", &wav, true, "Unable to determine the audio type from the URL"},
        {"http://host/noise.wav", &noise, true, "is not audio the engine can decode"},
        {"http://host/noise.ogg", &noise, true, "is not audio the engine can decode"},
        {"http://host/empty.wav", &none, true, "has no data to make an audio clip of"},
        {"http://host/download.wav", &wav, false, "gives no audio clip: audio is disabled"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.url);
        // A module that is already running is used as it is. One is created just when the row
        // needs it and there is none, and then this row also has to take it down again.
        const bool ownsModule = row.moduleRuns && GetIAudio() == nullptr;
        if (ownsModule)
            CreateAudioModule();
        // Kept so that the row without audio can put the same module back. That row hides the
        // module by clearing the global pointer and does not shut it down.
        IAudio* const running = GetIAudio();
        if (!row.moduleRuns)
            SetIAudio(nullptr);
        LogCapture log;
        std::vector<uint8_t> bytes = *row.bytes;
        AudioClip* clip = CreateClipFromFinishedDownload(bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()), row.url);
        // The samples are read after this, so a clip that still pointed at the caller's bytes
        // would decode zeros and fail the check for sound below.
        bytes.assign(bytes.size(), 0);  // the clip read its own copy
        if (row.why == nullptr)
        {
            ASSERT_NE(clip, nullptr) << log.Text();
            EXPECT_EQ(clip->GetChannels(), 2);
            EXPECT_EQ(clip->GetFrequency(), 22050);
            // The length comes from the decoded data: 22050 * 0.1 = 2205 frames, counted once for
            // both channels.
            EXPECT_EQ(clip->GetLengthSamples(), 2205u);
            std::vector<float> samples(2 * 64);
            EXPECT_TRUE(clip->GetData(samples.data(), 64, 100));
            // Single zeros may occur in real sound, so the check fails just when all 128 values
            // are zero.
            EXPECT_NE(std::count(samples.begin(), samples.end(), 0.0f), std::ptrdiff_t(samples.size())) << "decoded sound";
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
            DestroySingleObject(clip);
        }
        else
        {
            EXPECT_EQ(clip, nullptr);
            EXPECT_EQ(log.Count(row.why), 1u) << log.Text();
        }
        // The pointer is restored before the next row, which decides by GetIAudio() whether it has
        // to create a module.
        if (!row.moduleRuns)
            SetIAudio(running);
        if (ownsModule)
            CleanupAudioModule();
    }
}

