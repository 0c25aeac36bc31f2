// The sound manager and sound handles: sharing one kit sound per resource and mode, exclusive
// sounds opening another in one ring, background opens with channels waiting for them,
// disposal and release, unloading a clip, leaving play mode, and the play and open failures'
// messages.
#include "audio/sounds/SoundTestSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/callbacks/GlobalCallbacks.h"
#include "platform/sound/StdioSoundFiles.h"
#include "sound/Sound.h"
#include "support/LogCapture.h"

using namespace soundtest;

namespace
{
constexpr sound::Mode kSampleMode = sound::kCreateSample | sound::kMode2D | sound::kLoopOff;

struct SoundsFixture : RunningSounds
{
};

struct FewVoices : RunningSounds
{
    FewVoices() : RunningSounds(1) {}
};

// A caller's file callbacks over bytes no decoder takes: each open is counted.
int gUndecodableOpens = 0;
const char kUndecodable[] = "these bytes are no sound file of any kind at all, not even a raw one";
sound::Result OpenUndecodable(const char*, int, unsigned int* fileSize, void** handle, void**)
{
    ++gUndecodableOpens;
    *fileSize = sizeof(kUndecodable);
    *handle = new unsigned int(0);
    return sound::kOK;
}
sound::Result CloseUndecodable(void* handle, void*)
{
    delete static_cast<unsigned int*>(handle);
    return sound::kOK;
}
sound::Result ReadUndecodable(void* handle, void* buffer, unsigned int sizeBytes, unsigned int* bytesRead, void*)
{
    unsigned int& position = *static_cast<unsigned int*>(handle);
    const unsigned int count = std::min<unsigned int>(sizeBytes, sizeof(kUndecodable) - std::min<unsigned int>(position, sizeof(kUndecodable)));
    std::memcpy(buffer, kUndecodable + position, count);
    position += count;
    *bytesRead = count;
    return count < sizeBytes ? sound::kErrFileEOF : sound::kOK;
}
sound::Result SeekUndecodable(void* handle, unsigned int position, void*)
{
    *static_cast<unsigned int*>(handle) = position;
    return sound::kOK;
}

// File callbacks over a real file whose open waits until the test lets it through, so the
// kit's background open is still running for as long as the test wants.
std::atomic<bool> gOpenGate{false};
sound::Result OpenGated(const char* name, int flags, unsigned int* fileSize, void** handle, void** userData)
{
    while (!gOpenGate.load())
        usleep(200);
    return soundtest::StdioOpen(name, flags, fileSize, handle, userData);
}
} // namespace

TEST_F(SoundsFixture, OneResourceAndModeShareAnInstanceAndAnotherModeGetsItsOwn)
{
    const StreamedResource resource = Wav("shared.wav");
    SoundHandle first = sounds->GetHandle(resource, -1, kSampleMode, 0, nullptr, false);
    SoundHandle second = sounds->GetHandle(resource, -1, kSampleMode, 0, nullptr, false);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(first.GetInstance(), second.GetInstance());
    EXPECT_EQ(first.GetInstance()->GetReferenceCount(), 3);  // its own and two handles
    SoundHandle otherMode = sounds->GetHandle(resource, -1, kSampleMode | sound::kLoopNormal, 0, nullptr, false);
    EXPECT_NE(otherMode.GetInstance(), first.GetInstance());
    SoundHandle forced = sounds->GetHandle(resource, -1, kSampleMode, 0, nullptr, true);
    EXPECT_NE(forced.GetInstance(), first.GetInstance());
    // The kit sound carries the instance's tagged user data.
    void* userData = nullptr;
    ASSERT_EQ(first->GetSound()->getUserData(&userData), sound::kOK);
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    EXPECT_EQ(record->tag, SoundInstanceUserDataTag());
    EXPECT_EQ(record->object, first.GetInstance());
    EXPECT_EQ(std::strlen(record->typeText), 88u);
    EXPECT_EQ(std::strlen(SoundChannelUserDataText()), 87u);
}

TEST_F(SoundsFixture, ASecondChannelOnAnExclusiveSoundOpensAnotherInOneRing)
{
    const StreamedResource resource = Wav("exclusive.wav");
    SoundHandle handle = sounds->GetHandle(resource, -1, kSampleMode, kSoundFlagExclusive, nullptr, false);
    SoundHandle::Instance* original = handle.GetInstance();
    ASSERT_NE(original, nullptr);
    SoundChannel first = handle.CreateChannel(true);
    ASSERT_TRUE(first.IsValid());
    EXPECT_NE(first->GetFMODChannel(), nullptr);
    EXPECT_EQ(handle.GetInstance(), original);

    SoundChannel second = handle.CreateChannel(true);
    ASSERT_TRUE(second.IsValid());
    SoundHandle::Instance* opened = handle.GetInstance();
    EXPECT_NE(opened, original);  // the caller's handle moved to the new sound
    EXPECT_NE(opened->GetSound(), original->GetSound());
    EXPECT_EQ(original->GetNextInRing(), opened);
    EXPECT_EQ(opened->GetNextInRing(), original);
    EXPECT_EQ(second->GetHandle().GetInstance(), opened);
    // Exclusive sounds are never handed out to other requests.
    EXPECT_NE(sounds->GetHandle(resource, -1, kSampleMode, kSoundFlagExclusive, nullptr, false).GetInstance(), original);
}

TEST_F(SoundsFixture, ADisposedSoundGivesNoChannelAndTheLastHandleReleasesALoadedOne)
{
    SoundHandle handle = sounds->GetHandle(Wav("dispose.wav"), -1, kSampleMode, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    sounds->DisposeSound(handle.GetInstance());
    {
        LogCapture capture;
        EXPECT_FALSE(handle.CreateChannel(false).IsValid());
        EXPECT_EQ(capture.Count("Error: Trying to play disposed sound!\n"), 1u);
    }
    sounds->Update();
    EXPECT_EQ(sounds->GetDisposedListLength(), 0u);
    EXPECT_FALSE(handle.IsValid());  // released: the handle sees no instance

    SoundHandle last = sounds->GetHandle(Wav("last.wav"), -1, kSampleMode, 0, nullptr, false);
    SoundHandle copy = last;
    ASSERT_TRUE(last.IsValid());
    last.Release();
    EXPECT_EQ(sounds->GetDisposedListLength(), 0u);
    copy.Release();  // the last handle: queued for disposal
    EXPECT_EQ(sounds->GetDisposedListLength(), 1u);
    sounds->Update();
    EXPECT_EQ(sounds->GetDisposedCount(), 1);
    EXPECT_EQ(sounds->GetDisposedListLength(), 0u);
}

TEST_F(SoundsFixture, AChannelAskedForWhileTheSoundOpensStartsInTheFirstUpdateAfterItIsReady)
{
    SoundHandle handle =
        sounds->GetHandle(Wav("background.wav"), -1, kSampleMode | sound::kNonBlocking, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoadingFSB);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    EXPECT_EQ(handle.GetInstance()->GetPendingChannels().size_slow(), 1u);
    // Dropping every handle of a sound still opening does not dispose it.
    SoundHandle::Instance* instance = handle.GetInstance();
    bool playing = true;
    EXPECT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_FALSE(playing);

    for (int frame = 0; frame < 2000 && instance->GetLoadState() != SoundHandle::kLoadStateLoaded; ++frame)
    {
        EXPECT_EQ(channel->GetFMODChannel(), nullptr);
        Frame();
        if (instance->GetLoadState() != SoundHandle::kLoadStateLoaded)
            usleep(1000);
    }
    ASSERT_EQ(instance->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_TRUE(instance->GetPendingChannels().empty());
    EXPECT_GE(instance->GetLoadUpdates(), 1);
    EXPECT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_TRUE(playing);
}

// A sound the caller made counts as loaded at once; while the kit still opens it, a play is
// deferred: the channel waits, warned about once, and starts in the first update after the kit
// is ready.
TEST_F(SoundsFixture, APlayDeferredAsNotReadyStartsOnceTheKitIsReady)
{
    Wav("deferred.wav");
    sound::CreateSoundExInfo files{};
    files.cbsize = sizeof(files);
    files.useropen = &OpenGated;
    files.userclose = &soundtest::StdioClose;
    files.userread = &soundtest::StdioRead;
    files.userseek = &soundtest::StdioSeek;
    gOpenGate = false;
    struct LetThrough
    {
        ~LetThrough() { gOpenGate = true; }  // the kit's loader must not wait past the test
    } letThrough;
    SoundHandle handle;
    const std::string path = folder + "/deferred.wav";
    ASSERT_EQ(sounds->CreateSoundInternal(path.c_str(), kSampleMode | sound::kNonBlocking, &files, handle, 0, nullptr),
              sound::kOK);
    ASSERT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    LogCapture capture;
    const char* deferral = "Streaming system overload -- deferring playback. FMOD Error: ";
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    EXPECT_TRUE(channel->IsPendingStart());
    EXPECT_EQ(capture.Count(deferral), 1u) << capture.Text();
    for (int frame = 0; frame < 3; ++frame)
        Frame();
    EXPECT_TRUE(channel->IsPendingStart());
    EXPECT_EQ(capture.Count(deferral), 1u) << "tried again each update without a new warning";

    gOpenGate = true;
    for (int frame = 0; frame < 2000 && channel.IsValid() && channel->GetFMODChannel() == nullptr; ++frame)
    {
        Frame();
        usleep(1000);
    }
    ASSERT_TRUE(channel.IsValid());
    EXPECT_NE(channel->GetFMODChannel(), nullptr) << capture.Text();
    EXPECT_FALSE(channel->IsPendingStart());
    EXPECT_TRUE(handle.GetInstance()->GetPendingChannels().empty());
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), sound::kOK);
    EXPECT_TRUE(playing);
    EXPECT_EQ(capture.Count(deferral), 1u);
}

TEST_F(FewVoices, ARefusedPendingChannelStaysUnplayedAndARefusedPlayLeavesNothing)
{
    SoundHandle loaded = sounds->GetHandle(Wav("busy.wav"), -1, kSampleMode | sound::kLoopNormal, 0, nullptr, false);
    SoundChannel busy = loaded.CreateChannel(false);
    ASSERT_TRUE(busy.IsValid());
    ASSERT_NE(busy->GetFMODChannel(), nullptr);

    SoundHandle opening =
        sounds->GetHandle(Wav("waits.wav"), -1, kSampleMode | sound::kNonBlocking, 0, nullptr, false);
    SoundChannel waiting = opening.CreateChannel(false);
    ASSERT_TRUE(waiting.IsValid());
    SoundHandle::Instance* instance = opening.GetInstance();
    LogCapture capture;
    for (int frame = 0; frame < 2000 && instance->GetLoadState() != SoundHandle::kLoadStateLoaded; ++frame)
    {
        Frame();
        usleep(1000);
    }
    ASSERT_EQ(instance->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(capture.Count("Ran out of virtual channels. Sound will not be played."), 1u);
    ASSERT_TRUE(waiting.IsValid());
    EXPECT_EQ(waiting->GetFMODChannel(), nullptr);
    EXPECT_FALSE(waiting->IsPendingStart()) << "refused: it will not be played, so it does not count as playing";
    Frame();  // not tried again
    EXPECT_EQ(capture.Count("Ran out of virtual channels. Sound will not be played."), 1u);

    // A play refused at once gives no channel, and its channel instance is gone.
    const size_t before = sounds->GetAllChannels().size_slow();
    EXPECT_FALSE(loaded.CreateChannel(false).IsValid());
    EXPECT_EQ(capture.Count("Ran out of virtual channels. Sound will not be played."), 2u);
    EXPECT_EQ(sounds->GetAllChannels().size_slow(), before);
}

TEST_F(SoundsFixture, UnloadingAClipReturnsOnceItsSoundsAreReleased)
{
    TestClip clip;
    clip.resource = Wav("clip.wav", 44100, 1, 2.0);
    clip.compressionFormat = 7;
    clip.lengthSeconds = 1.0f;
    SoundHandle handle = sounds->GetHandle(clip.resource, -1, kSampleMode, 0, &clip, false);
    ASSERT_TRUE(handle.IsValid());
    EXPECT_EQ(handle.GetInstance()->GetSampleClip(), &clip);
    // Data with an encoder delay loops past it.
    unsigned int start = 0, end = 0;
    ASSERT_EQ(handle->GetSound()->getLoopPoints(&start, sound::kTimeUnitPCM, &end, sound::kTimeUnitPCM), sound::kOK);
    EXPECT_EQ(start, 2112u);
    EXPECT_EQ(end, 44100u + 2112u);
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    SoundHandle opening = sounds->GetHandle(clip.resource, -1, kSampleMode | sound::kNonBlocking, 0, &clip, false);
    ASSERT_TRUE(opening.IsValid());

    sounds->RegisterModifiedClip(&clip);
    sounds->UnloadClip(&clip);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_FALSE(opening.IsValid());
    EXPECT_FALSE(channel.IsValid());  // its channel ended with it
    EXPECT_EQ(sounds->GetDisposedListLength(), 0u);
    EXPECT_FALSE(clip.modifiedClipNode.IsInList());
}

// Leaving play mode (the engine's exit-play-mode callbacks) puts back the clips changed while
// playing: one keeping its audio data loaded is read again from its file, any other loses its
// sounds; both leave the list, and a clip changed after that is handled the next time.
TEST_F(SoundsFixture, LeavingPlayModeRestoresPreloadedClipsAndUnloadsTheOthers)
{
    EXPECT_TRUE(GlobalCallbacks::Get().exitPlayMode.IsRegistered(&SoundManager::OnExitPlayModeStatic));
    TestClip preloaded;
    preloaded.resource = Wav("kept.wav", 44100, 1, 0.5);
    TestClip streamed;
    streamed.resource = Wav("dropped.wav", 44100, 1, 0.5);
    streamed.preloadsAudioData = false;
    SoundHandle kept = sounds->GetHandle(preloaded.resource, -1, kSampleMode, 0, &preloaded, false);
    SoundHandle dropped = sounds->GetHandle(streamed.resource, -1, kSampleMode, 0, &streamed, false);
    ASSERT_TRUE(kept.IsValid());
    ASSERT_TRUE(dropped.IsValid());
    sounds->RegisterModifiedClip(&preloaded);
    sounds->RegisterModifiedClip(&streamed);

    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_EQ(preloaded.restoredFromFile, 1);
    EXPECT_EQ(streamed.restoredFromFile, 0);
    EXPECT_TRUE(kept.IsValid());
    EXPECT_FALSE(dropped.IsValid());
    EXPECT_FALSE(preloaded.modifiedClipNode.IsInList());
    EXPECT_FALSE(streamed.modifiedClipNode.IsInList());

    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_EQ(preloaded.restoredFromFile, 1);
    sounds->RegisterModifiedClip(&preloaded);
    GlobalCallbacks::Get().exitPlayMode.Invoke();
    EXPECT_EQ(preloaded.restoredFromFile, 2);
}

TEST_F(SoundsFixture, AFailedOpenLogsTheResourceAndTheKitsText)
{
    LogCapture capture;
    StreamedResource missing;
    missing.m_Source = "missing.wav";
    EXPECT_FALSE(sounds->GetHandle(missing, -1, kSampleMode, 0, nullptr, false).IsValid());
    EXPECT_TRUE(capture.Contains("Error: Cannot create FMOD::Sound instance for resource missing.wav, (File not found.)"))
        << capture.Text();
    // A resource name outside the folder is not found either.
    Wav("outside.wav");
    for (const std::string& name : {folder + "/outside.wav", std::string("../") + folder.substr(5) + "/outside.wav"})
    {
        StreamedResource outside;
        outside.m_Source = name.c_str();
        EXPECT_FALSE(sounds->GetHandle(outside, -1, kSampleMode, 0, nullptr, false).IsValid()) << name;
    }

    // A sound described by the caller counts as loaded at once, whatever its mode.
    std::vector<float> samples(4410, 0.25f);
    sound::CreateSoundExInfo info{};
    info.cbsize = sizeof(info);
    info.length = uint32_t(samples.size() * sizeof(float));
    info.numchannels = 1;
    info.defaultfrequency = 44100;
    info.format = sound::kFormatPCMFloat;
    SoundHandle made;
    ASSERT_EQ(sounds->CreateSoundInternal(reinterpret_cast<const char*>(samples.data()),
                                          sound::kOpenMemory | sound::kOpenRaw | kSampleMode, &info, made, 0, nullptr),
              sound::kOK);
    EXPECT_EQ(made->GetLoadState(), SoundHandle::kLoadStateLoaded);
    ASSERT_NE(info.userdata, nullptr);  // the caller's record points at the instance
    EXPECT_EQ(static_cast<const SoundUserDataGeneric*>(info.userdata)->object, made.GetInstance());

    // An unsupported format is tried once more with the caller's record too, then reported.
    sound::CreateSoundExInfo files{};
    files.cbsize = sizeof(files);
    files.useropen = &OpenUndecodable;
    files.userclose = &CloseUndecodable;
    files.userread = &ReadUndecodable;
    files.userseek = &SeekUndecodable;
    gUndecodableOpens = 0;
    SoundHandle undecodable;
    EXPECT_EQ(sounds->CreateSoundInternal("undecodable.wav", kSampleMode, &files, undecodable, 0, nullptr), sound::kErrFormat);
    EXPECT_EQ(gUndecodableOpens, 2);
    EXPECT_FALSE(undecodable.IsValid());
    EXPECT_EQ(capture.Count("Error: Cannot create FMOD::Sound instance for resource undecodable.wav, (Unsupported file or audio format.)"), 1u)
        << capture.Text();
}
