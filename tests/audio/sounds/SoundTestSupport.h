/*
 * Runs a real audio manager around each test and feeds it generated WAV files. The fixture's
 * constructor makes a new temporary folder the current one and starts the manager; its destructor
 * undoes this in turn. Wav writes a file there and returns a resource naming it relative to that
 * folder, ready for the sound manager to open. Sounds and channels move on when a test calls
 * Frame, so tests control how far playback and background opens get. TestClip answers the sound
 * manager's questions from plain fields that a test sets first.
 */
#pragma once
// A running audio manager (no-sound output mixed by the test) with its sound manager, WAV
// resource files the tests write, and a clip stand-in the sounds link to.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundChannel.h"
#include "audio/sounds/SoundClipLink.h"
#include "audio/sounds/SoundManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "objects/base/ObjectModel.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace soundtest
{
// A 16-bit PCM WAV file of a sine at 440 Hz.
inline std::string WriteWav(const std::string& path, int rate, int channels, double seconds)
{
    // The fraction is cut off: 0.5 s at 44100 Hz gives 22050 frames, or 44100 data bytes in mono.
    const uint32_t frames = uint32_t(seconds * rate);
    const uint32_t dataBytes = frames * uint32_t(channels) * 2;
    std::vector<uint8_t> bytes;
    // Bytes are pushed lowest first, as WAV requires, whatever the host's byte order.
    auto put32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(v >> (8 * i))); };
    auto put16 = [&](uint16_t v) { bytes.push_back(uint8_t(v)); bytes.push_back(uint8_t(v >> 8)); };
    auto tag = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    tag("RIFF");
    // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 is 36, plus the
    // data.
    put32(36 + dataBytes);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(uint16_t(channels));
    put32(uint32_t(rate));
    put32(uint32_t(rate * channels * 2));
    put16(uint16_t(channels * 2));
    put16(16);
    tag("data");
    put32(dataBytes);
    // Frames are interleaved and every channel gets the same sample. The peak of 8000 is about a
    // quarter of the 16-bit range, so nothing clips.
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            put16(uint16_t(int16_t(8000.0 * std::sin(2.0 * M_PI * 440.0 * i / rate))));
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return std::string();
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
}

struct RunningSounds : testing::Test
{
    explicit RunningSounds(int32_t virtualVoices = 32)
    {
        // A writable array, because mkdtemp replaces the X characters in place. One test cuts the
        // five characters of "/tmp/" off the folder name, so a different parent folder would break
        // it.
        char pattern[] = "/tmp/tolva-sounds-XXXXXX";
        folder = mkdtemp(pattern);
        // Resources are named relative to the current folder, as in a Data folder.
        previousDirectory = GetCurrentDirectory();
        SetCurrentDirectory(PathString(folder.c_str()));
        AudioOutputChoice choice;
        // Lets the test mix blocks itself, which Frame relies on.
        choice.initFlags = sound::kInitMixBlocks;
        SetAudioOutputChoice(choice);
        audio = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemTest, kCreateObjectDefault));
        audio->Reset();
        // Set after Reset, so default values cannot replace it, and before the manager wakes. One
        // voice is enough for a test to run out of channels.
        audio->SetVirtualVoiceCount(virtualVoices);
        audio->AwakeAfterLoad(kDidLoadFromDisk);
        SetGameManagerByIndex(kAudioManagerIndex, audio);
        sounds = GetSoundManager();
    }
    ~RunningSounds() override
    {
        // Unregistered before it is destroyed, so the index never holds a dangling pointer.
        SetGameManagerByIndex(kAudioManagerIndex, nullptr);
        DestroySingleObject(audio);
        // The choice outlives the fixture, so the default is put back for the next test.
        SetAudioOutputChoice(AudioOutputChoice());
        // rmdir removes only an empty folder, so the files go first. Their paths are absolute and
        // do not depend on the current folder.
        for (const std::string& file : files)
            std::remove(file.c_str());
        rmdir(folder.c_str());
        SetCurrentDirectory(previousDirectory);
    }
    StreamedResource Wav(const char* name, int rate = 44100, int channels = 1, double seconds = 0.5)
    {
        const std::string path = WriteWav(folder + "/" + name, rate, channels, seconds);
        files.push_back(path);
        StreamedResource resource;
        resource.m_Source = name;
        FILE* file = std::fopen(path.c_str(), "rb");
        std::fseek(file, 0, SEEK_END);
        resource.m_Size = uint64_t(std::ftell(file));
        std::fclose(file);
        return resource;
    }
    // Mixes a block and runs the kit's and the sound manager's updates.
    void Frame()
    {
        // Mixing comes first and the sound manager last, so its update sees the state the kit
        // reached in this frame.
        audio->GetFMODSystem()->MixBlocks(1, nullptr);
        audio->GetFMODSystem()->update();
        sounds->Update();
    }
    std::string folder;
    PathString previousDirectory;
    std::vector<std::string> files;
    AudioManager* audio = nullptr;
    SoundManager* sounds = nullptr;
};

// The clip a sound belongs to, with the values the sound manager reads.
struct TestClip : SoundClipLink
{
    int32_t GetClipInstanceID() const override { return 4242; }
    const char* GetClipName() const override { return "test clip"; }
    int32_t GetClipCompressionFormat() const override { return compressionFormat; }
    float GetClipLengthSeconds() const override { return lengthSeconds; }
    int32_t GetClipFrequency() const override { return frequency; }
    const StreamedResource& GetClipResource() const override { return resource; }
    void ReleaseSoundIfHeld(SoundHandle::Instance* instance) override
    {
        // Lets go only of the given instance; a handle that has moved to another sound is kept.
        if (handle.GetInstance() == instance)
            handle.Release();
    }
    bool GetClipPreloadsAudioData() const override { return preloadsAudioData; }
    // Only counts the call, so tests can tell a restored clip from an unloaded one.
    void RestoreClipFromFile() override { ++restoredFromFile; }
    bool preloadsAudioData = true;
    int restoredFromFile = 0;
    int32_t compressionFormat = 0;
    float lengthSeconds = 0.0f;
    int32_t frequency = 44100;
    StreamedResource resource;
    SoundHandle handle;
};
} // namespace soundtest
