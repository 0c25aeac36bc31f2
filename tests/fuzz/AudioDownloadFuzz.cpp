// Fuzz target: a finished download of arbitrary bytes made into a clip on a running sound
// system (no-sound output), then read and played for a few blocks. Input: one byte choosing
// the URL's file extension, then the downloaded bytes. Bytes that do not decode must give
// null with the reason logged; bytes that do must give a clip that reads and plays.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "audio/clips/AudioClip.h"
#include "audio/clips/FinishedDownloadClip.h"
#include "audio/init/RegisterAudioClasses.h"
#include "audio/manager/AudioManager.h"
#include "audio/module/AudioModule.h"
#include "audio/sounds/SoundManager.h"
#include "core/logging/Log.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/GameManager.h"
#include "sound/System.h"

#include "SoundLibraryLeaks.h"

namespace
{
int SilentHook(int, const char*, va_list)
{
    return 0;
}

// Every kind of file a download clip opens, and one it does not.
constexpr const char* kUrls[] = {"file:///a.wav", "file:///a.ogg", "file:///a.mp3", "file:///a.xm",
                                 "file:///a.it",  "file:///a.s3m", "file:///a.mod", "file:///a.txt"};

AudioManager* gAudio = nullptr;

void Start()
{
    InitializeObjectModel([] { RegisterAudioClasses(); });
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
    CreateAudioModule();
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
    if (size < 1)
        return 0;
    const char* url = kUrls[data[0] % (sizeof(kUrls) / sizeof(kUrls[0]))];
    SetConsoleOutputHook(SilentHook);
    AudioClip* clip = CreateClipFromFinishedDownload(data + 1, uint32_t(size - 1), url);
    if (clip != nullptr)
    {
        if (!clip->GetSound().IsValid())
            abort();  // a clip is given only for bytes that decoded
        float samples[64];
        clip->GetData(samples, 16, 0);
        SoundChannel channel = clip->CreateChannel(false, 0);
        gAudio->GetFMODSystem()->MixBlocks(2, nullptr);
        gAudio->GetFMODSystem()->update();
        if (SoundManager* sounds = gAudio->GetSoundManager())
            sounds->Update();
        if (channel.IsValid())
            channel->Stop();
        DestroySingleObject(clip);
    }
    SetConsoleOutputHook(nullptr);
    return 0;
}
