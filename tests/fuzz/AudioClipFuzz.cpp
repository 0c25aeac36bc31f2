// Fuzz target: an AudioClip read from arbitrary bytes by the stream reader and by the
// converting reader with the class's own tree, then loaded on a running sound system against a
// resource file of arbitrary bytes. Input: a 2-byte length n, n bytes of clip, then the
// resource's bytes. The clip's own resource name is replaced by the fuzz resource's (a name
// from data is never opened here); its offset and size are kept.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/clips/AudioClip.h"
#include "audio/init/RegisterAudioClasses.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundManager.h"
#include "core/logging/Log.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/FileSystem.h"
#include "objects/base/ObjectModel.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "sound/System.h"

namespace
{
int SilentClipHook(int, const char*, va_list)
{
    return 0;
}

AudioManager* gAudio = nullptr;
std::string gFolder;

void Start()
{
    CreateFileSystem();
    InitializeObjectModel([] { RegisterAudioClasses(); });
    char pattern[] = "/tmp/tolva-clip-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        abort();
    gFolder = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(gFolder, ignored);
    });
    SetCurrentDirectory(PathString(gFolder.c_str()));
    AudioOutputChoice choice;
    choice.initFlags = sound::kInitMixBlocks;
    SetAudioOutputChoice(choice);
    gAudio = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    gAudio->Reset();
    gAudio->AwakeAfterLoad(kDidLoadFromDisk);
    SetGameManagerByIndex(kAudioManagerIndex, gAudio);
    if (gAudio->GetFMODSystem() == nullptr)
        abort();
}

void LoadAgainstResource(AudioClip& clip, bool hasResource)
{
    StreamedResource resource = clip.GetResource();
    resource.m_Source = hasResource ? "resource.bin" : "";
    clip.SetResource(resource);
    clip.AwakeAfterLoad(kDidLoadFromDisk);
    clip.LoadAudioData();
    float samples[64];
    clip.GetData(samples, 16, 0);
    SoundChannel channel = clip.CreateChannel(false, 0);
    gAudio->GetFMODSystem()->MixBlocks(2, nullptr);
    gAudio->GetFMODSystem()->update();
    if (SoundManager* sounds = gAudio->GetSoundManager())
        sounds->Update();
    if (channel.IsValid())
        channel->Stop();
    clip.UnloadAudioData();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool started = false;
    if (!started)
    {
        Start();
        started = true;
    }
    if (size < 2)
        return 0;
    const size_t clipSize = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    const std::vector<uint8_t> bytes(data + 2, data + 2 + clipSize);
    const uint8_t* resource = data + 2 + clipSize;
    const size_t resourceSize = size - 2 - clipSize;
    // The clip names its resource relative to the engine's current folder, which is our own
    // temporary folder, not the process's working directory.
    FILE* file = std::fopen((gFolder + "/resource.bin").c_str(), "wb");
    if (file == nullptr)
        abort();
    std::fwrite(resource, 1, resourceSize, file);
    std::fclose(file);

    SetConsoleOutputHook(SilentClipHook);
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (ReadObjectBytesExactly(*clip, bytes))
        LoadAgainstResource(*clip, resourceSize > 0);
    TypeTree tree;
    GenerateObjectTypeTree(*clip, tree, 0);
    if (ReadObjectConverting(*clip, tree, bytes))
        LoadAgainstResource(*clip, resourceSize > 0);
    DestroySingleObject(clip);
    SetConsoleOutputHook(nullptr);
    return 0;
}
