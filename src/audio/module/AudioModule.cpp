/*
 * Puts the engine's audio interface in front of the audio manager and the sound system, and hooks
 * audio into the player loop. Creation publishes a single module object and fills three loop
 * slots; the slot functions find that object again through GetIAudio, and its methods mostly
 * forward to the current AudioManager. With no manager or sound system the queries answer with a
 * neutral value and the commands do nothing. A separate registry of video clients is told about
 * quit, frame steps and scene loads. Clean-up empties the slots before the object is destroyed, so
 * the loop holds no step that leads to a dead module.
 */
#include "audio/module/AudioModule.h"

#include <algorithm>
#include <new>
#include <vector>

#include "audio/clips/AudioClip.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/manager/AudioManager.h"
#include "audio/video/AudioVideoAudioServices.h"
#include "audio/sounds/SoundManager.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "files/modules/ModuleCallbacks.h"
#include "player/loop/PlayerLoop.h"
#include "player/loop/PlayerLoopSlots.h"
#include "player/services/PlayerGfxDevice.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// Owned here: set by CreateAudioModule and reset by CleanupAudioModule, so a non-null value also
// means "already created".
AudioModule* gAudioModule = nullptr;
Mutex gAudioDataLock;
// Holds plain pointers and owns none of them; a client has to be removed before it is destroyed.
std::vector<VideoPlaybackClient*> gVideoPlaybackClients;

void AudioFixedUpdateStep()
{
    // Fixed steps reach audio only while the world runs; AudioUpdateStep has no such gate and also
    // runs when the world is stopped.
    if (!IsPlayerLoopWorldRunning())
        return;
    if (IAudio* audio = GetIAudio())
        audio->FixedUpdate();
}

void AudioUpdateStep()
{
    if (IAudio* audio = GetIAudio())
        audio->Update();
}

void VideoPlaybackFrameStepStep()
{
    // Both conditions must hold: the loop is rendering this frame and the graphics device is
    // ready. Otherwise the clients get no frame step for this pass.
    if (!IsPlayerLoopRenderingFrame() || !GetPlayerGfxDevice().IsReadyToRender())
        return;
    if (IAudio* audio = GetIAudio())
        audio->VideoPlaybackFrameStep();
}

// Writes all three slots together, so creation and clean-up can't leave one of them behind.
// Clean-up passes three nulls.
void SetSteps(PlayerLoopStep fixedUpdate, PlayerLoopStep update, PlayerLoopStep videoFrameStep)
{
    PlayerLoopSlots& slots = GetPlayerLoopSlots();
    slots.steps[kPlayerLoopSlotAudioFixedUpdate] = fixedUpdate;
    slots.steps[kPlayerLoopSlotAudioUpdate] = update;
    slots.steps[kPlayerLoopSlotVideoPlaybackFrameStep] = videoFrameStep;
}

// Fills the first of the three callbacks that registration takes, for which this module has no
// work.
void Nothing() {}

// Clients may leave the registry from their own call.
template<class Call>
void ForEachVideoClient(Call call)
{
    // The loop walks a copy, because an erase or push_back on the live vector during a call would
    // invalidate its iterators. A client added during the pass is first called in the next one.
    const std::vector<VideoPlaybackClient*> clients = gVideoPlaybackClients;
    // Each client is looked up in the live registry again just before its call. With A, B and C
    // registered and A removing B from its own call, B is skipped and C is still reached.
    for (VideoPlaybackClient* client : clients)
        if (std::find(gVideoPlaybackClients.begin(), gVideoPlaybackClients.end(), client) != gVideoPlaybackClients.end())
            call(*client);
}
} // namespace

Mutex& GetAudioDataLock() { return gAudioDataLock; }

void AddVideoPlaybackClient(VideoPlaybackClient* client)
{
    // Null and duplicates are ignored, so a client added twice gets one call per event and a
    // single removal is enough.
    if (client != nullptr && std::find(gVideoPlaybackClients.begin(), gVideoPlaybackClients.end(), client) == gVideoPlaybackClients.end())
        gVideoPlaybackClients.push_back(client);
}

void RemoveVideoPlaybackClient(VideoPlaybackClient* client)
{
    // Removing a client that isn't registered changes nothing.
    gVideoPlaybackClients.erase(std::remove(gVideoPlaybackClients.begin(), gVideoPlaybackClients.end(), client),
                                gVideoPlaybackClients.end());
}

void CreateAudioModule()
{
    if (gAudioModule != nullptr)
        return;
    // The object is built in place in memory taken under the audio label, which is why clean-up
    // calls the destructor by hand and frees under the same label instead of using delete.
    gAudioModule = new (TOLVA_MALLOC(kMemAudio, sizeof(AudioModule))) AudioModule();
    // The interface is published before the steps are installed, since the steps reach the module
    // only through it.
    SetIAudio(gAudioModule);
    SetSteps(&AudioFixedUpdateStep, &AudioUpdateStep, &VideoPlaybackFrameStepStep);
    InstallAudioVideoAudioServices();
}

void CleanupAudioModule()
{
    SetSteps(nullptr, nullptr, nullptr);
    RemoveAudioVideoAudioServices();
    if (gAudioModule != nullptr)
    {
        gAudioModule->~AudioModule();
        TOLVA_FREE(kMemAudio, gAudioModule);
        // Resetting the pointer lets a later CreateAudioModule build a fresh module.
        gAudioModule = nullptr;
    }
    SetIAudio(nullptr);
}

void RegisterAudioModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &CreateAudioModule, &CleanupAudioModule);
}

// Script filters get their DSP with the listener and filter classes; until then a behaviour
// has none, which its callers treat as "no filter".
Object* AudioModule::CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool streaming,
                                               bool compressed, int32_t audioType)
{
    AudioClip* clip = static_cast<AudioClip*>(
        Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return nullptr;
    clip->Reset();
    clip->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    // The clip is already reset and awake when its stream is set up. If that fails it is destroyed
    // here, so the caller receives either an initialised clip or null and has nothing to tidy up.
    if (!clip->InitStreamClip(stream, url, streaming, compressed, sound::SoundType(audioType)))
    {
        DestroySingleObject(clip);
        return nullptr;
    }
    return clip;
}

bool AudioModule::IsSupportedAudioURL(const char* url)
{
    // The decision rests on the type derived from the URL alone; nothing is opened or downloaded.
    // MPEG is a recognised type but is still refused.
    const sound::SoundType type = AudioTypeFromURL(url);
    return type != sound::kSoundTypeUnknown && type != sound::kSoundTypeMPEG;
}

void* AudioModule::GetOrCreateFilterDSP(AudioCustomFilter* filter)
{
    // May create the DSP, whereas GetFilterDSP only reports the one the filter already has.
    return filter != nullptr ? filter->GetOrCreateDSP() : nullptr;
}

AudioCustomFilter* AudioModule::CreateAudioCustomFilter(Behaviour& behaviour)
{
    return new AudioCustomFilter(&behaviour);
}

void AudioModule::DestroyAudioCustomFilter(AudioCustomFilter* filter)
{
    delete filter;
}

void* AudioModule::GetFilterDSP(AudioCustomFilter* filter)
{
    return filter != nullptr ? filter->GetDSP() : nullptr;
}

int32_t AudioModule::SetDSPBypass(void* dsp, bool bypass)
{
    // The pointer must really be a sound::DSP, since the cast can't check it. Null gives 0, the
    // same value as success.
    return dsp != nullptr ? static_cast<sound::DSP*>(dsp)->setBypass(bypass) : 0;
}

uint64_t AudioModule::GetDSPClock()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetDSPClock() : 0;
}

uint32_t AudioModule::GetOutputSampleRate()
{
    sound::System* system = GetFMODSystem();
    if (system == nullptr)
        return 0;
    // Zero is also the answer when there is no system, so callers must not divide by the rate
    // unchecked.
    int rate = 0;
    SOUND_CHECK(__FILE__, system->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL));
    return uint32_t(rate);
}

uint32_t AudioModule::GetDSPBufferSize()
{
    sound::System* m_FMODSystem = GetFMODSystem();
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned int blockSize = 0;
    SOUND_CHECK(__FILE__, m_FMODSystem->getDSPBufferSize(&blockSize, NULL));
    return blockSize;
}

void AudioModule::SetListenerPaused(bool paused)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetListenerPaused(paused);
}

void AudioModule::SetPausedByPlayer(bool paused)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetPausedByPlayer(paused);
}

void AudioModule::FixedUpdate()
{
    if (AudioManager* manager = GetAudioManager())
        manager->FixedUpdate();
}

void AudioModule::Update()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    manager->Update();
    // After a restart in the manager's update this is the new system's sound manager.
    if (SoundManager* sounds = manager->GetSoundManager())
        sounds->Update();
}

void AudioModule::VideoPlaybackQuit()
{
    ForEachVideoClient([](VideoPlaybackClient& client) { client.OnQuit(); });
}
void AudioModule::VideoPlaybackFrameStep()
{
    ForEachVideoClient([](VideoPlaybackClient& client) { client.OnFrameStep(); });
}
void AudioModule::VideoPlaybackSceneLoaded()
{
    ForEachVideoClient([](VideoPlaybackClient& client) { client.OnSceneLoaded(); });
}

void AudioModule::ApplySettings(int32_t loadMode)
{
    // Runs the manager's own load step again, with the integer taken as the load mode.
    if (AudioManager* manager = GetAudioManager())
        manager->AwakeAfterLoad(AwakeFromLoadMode(loadMode));
}

bool AudioModule::SetOutputDevice(const uint8_t* guid)
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && manager->SetOutputDevice(guid);
}

void AudioModule::SetRequestedOutputDevice(const uint8_t* guid)
{
    if (AudioManager* manager = GetAudioManager())
        manager->SetRequestedOutputDevice(guid);
}

int32_t AudioModule::GetNumOutputDrivers()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetNumOutputDrivers() : 0;
}

bool AudioModule::IsAudioDisabled()
{
    AudioManager* manager = GetAudioManager();
    // A missing manager counts as disabled, so here the fallback is true, unlike the other
    // queries.
    return manager == nullptr || manager->IsAudioDisabled();
}
