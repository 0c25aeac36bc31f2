#pragma once
// The audio module: the IAudio implementation other subsystems reach the sound system
// through, its registration with the engine's module lists, and its three player-loop steps
// (audio fixed update before script FixedUpdate, audio update after LateUpdate, and the
// video-playback frame step before rendering).
#include "objects/modules/ModuleInterfaces.h"

struct ModuleCallbacks;
class Mutex;

// Player-loop slots the module fills while it exists. Slots 80 and 90 nearby belong to the
// playables' late phase and the sprite render data; sharing one would silently drop a step.
inline constexpr int kPlayerLoopSlotAudioFixedUpdate = 40;
inline constexpr int kPlayerLoopSlotAudioUpdate = 78;
inline constexpr int kPlayerLoopSlotVideoPlaybackFrameStep = 91;

class AudioModule : public IAudio
{
public:
    uint64_t GetDSPClock() override;
    uint32_t GetOutputSampleRate() override;
    uint32_t GetDSPBufferSize() override;
    void SetListenerPaused(bool paused) override;
    void SetPausedByPlayer(bool paused) override;
    void FixedUpdate() override;
    void Update() override;
    void VideoPlaybackQuit() override;
    void VideoPlaybackFrameStep() override;
    void VideoPlaybackSceneLoaded() override;
    Object* CreateAudioClipFromStream(AudioDownloadStream* stream, const char* url, bool streaming, bool compressed,
                                      int32_t audioType) override;
    bool IsSupportedAudioURL(const char* url) override;
    void* GetOrCreateFilterDSP(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(Behaviour& behaviour) override;
    void DestroyAudioCustomFilter(AudioCustomFilter* filter) override;
    void* GetFilterDSP(AudioCustomFilter* filter) override;
    int32_t SetDSPBypass(void* dsp, bool bypass) override;
    void ApplySettings(int32_t loadMode) override;
    bool SetOutputDevice(const uint8_t* guid) override;
    void SetRequestedOutputDevice(const uint8_t* guid) override;
    int32_t GetNumOutputDrivers() override;
    bool IsAudioDisabled() override;
};

// The module's audio-data lock (recursive): guards the raw audio videos queue into clips. It
// lives from static initialisation to exit, so any thread may take it at any time.
Mutex& GetAudioDataLock();

// The module's callbacks: creation (interface and player-loop steps) and clean-up.
void CreateAudioModule();
void CleanupAudioModule();
// Adds the module's three callbacks to the engine's lists.
void RegisterAudioModule(ModuleCallbacks& callbacks);

// The video players' registry: objects told about quit, frame steps and scene loads. Nothing
// in this system adds entries yet.
class VideoPlaybackClient
{
public:
    virtual ~VideoPlaybackClient() = default;
    virtual void OnQuit() {}
    virtual void OnFrameStep() {}
    virtual void OnSceneLoaded() {}
};
void AddVideoPlaybackClient(VideoPlaybackClient* client);
void RemoveVideoPlaybackClient(VideoPlaybackClient* client);
