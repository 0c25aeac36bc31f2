#pragma once
// AudioManager (class ID 11, game-manager entry 3): the project's audio settings, and while
// the sound system runs the system object, the fixed tree of channel groups every sound plays
// into, the master unit that keeps the shared DSP clock, and the last start error.
//
// States: no system (after construction, with m_DisableAudio, or after a failed start); running
// (system, five groups and the master unit all exist). A start that fails after the device is
// set up shuts down and releases the system again, so "running" never holds half a system.
#include <atomic>
#include <cstdint>

#include "audio/effects/AudioEffectRegistry.h"
#include "audio/effects/SharedDSPState.h"
#include "audio/manager/AudioManagerEntries.h"
#include "audio/manager/ScriptBufferCache.h"
#include "core/strings/String.h"
#include "objects/managers/GameManager.h"
#include "sound/SoundTypes.h"

inline constexpr int32_t kAudioManagerClassID = 11;

// Where the running system sends its mix; the player chooses it before the settings load.
struct AudioOutputChoice
{
    sound::OutputType output = sound::kOutputNoSound;
    // The WAV writer's file; empty for other outputs.
    core::string wavPath;
    // Extra init flags (sound::kInitMixBlocks: blocks are mixed by the caller).
    unsigned int initFlags = 0;
    // With kInitMixBlocks: the manager itself mixes, each update and at shutdown, as many
    // blocks as the platform clock has advanced since the start (a file output then holds
    // exactly the run's length, however fast the frames ran).
    bool mixToPlatformClock = false;
};
void SetAudioOutputChoice(const AudioOutputChoice& choice);
const AudioOutputChoice& GetAudioOutputChoice();

class AudioMixer;
class PlayerSettings;
class SoundManager;
// The 8 bytes the platform output receives at init from the player's three session settings:
// the audio category (4 prepared for recording, 2 when other audio is muted, else 1), the
// force-speakers flag and the mix-with-others flag.
void BuildPlatformOutputData(const PlayerSettings* settings, uint8_t (&data)[8]);

// What the audio update calls on the script side. Unset entries are skipped.
struct AudioManagerHooks
{
    void (*invokeOnAudioConfigurationChanged)(bool deviceWasChanged) = nullptr;
    void (*invokeOnAudioManagerUpdate)() = nullptr;
    // A source started playing (its script object hears of it).
    void (*invokeOnAudioSourcePlay)(Object& source) = nullptr;
};
void SetAudioManagerHooks(const AudioManagerHooks& hooks);
const AudioManagerHooks& GetAudioManagerHooks();

class AudioManager : public GlobalGameManager
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioManager, GlobalGameManager)
public:
    AudioManager(MemLabelId label, ObjectCreationMode mode);
    ~AudioManager() override;

    // Applies the settings: starts the system when none runs, restarts it when a setting it
    // was started with changed, then sets volume and the 3D settings.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    void MainThreadCleanup() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Start, shutdown and restart of the sound system.
    bool InitFMOD();
    bool InitNormal();
    void CloseFMOD();
    void RestartSoundSystem();
    // Moves the kit's "SFX Reverb" units below the master group's head.
    void RerouteReverb();

    sound::System* GetFMODSystem() const { return m_FMODSystem; }
    sound::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    sound::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    sound::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    sound::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    sound::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    sound::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // Exists exactly while the system runs.
    SoundManager* GetSoundManager() const { return m_SoundManager; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }
    float GetVolume() const { return m_Volume; }
    void SetVolume(float volume) { m_Volume = volume; }
    float GetRolloffScale() const { return m_RolloffScale; }
    void SetRolloffScale(float scale) { m_RolloffScale = scale; }
    float GetDopplerFactor() const { return m_DopplerFactor; }
    int32_t GetSpeakerMode() const { return m_SpeakerMode; }
    void SetSpeakerMode(int32_t mode) { m_SpeakerMode = mode; }
    int32_t GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int32_t rate) { m_SampleRate = rate; }
    int32_t GetDSPBufferSize() const { return m_DSPBufferSize; }
    void SetDSPBufferSize(int32_t size) { m_DSPBufferSize = size; }
    int32_t GetVirtualVoiceCount() const { return m_VirtualVoiceCount; }
    void SetVirtualVoiceCount(int32_t count) { m_VirtualVoiceCount = count; }
    int32_t GetRealVoiceCount() const { return m_RealVoiceCount; }
    void SetRealVoiceCount(int32_t count) { m_RealVoiceCount = count; }
    bool GetVirtualizeEffects() const { return m_VirtualizeEffects; }
    const core::string& GetSpatializerPlugin() const { return m_SpatializerPlugin; }
    const core::string& GetAmbisonicDecoderPlugin() const { return m_AmbisonicDecoderPlugin; }
    void SetSpatializerPlugin(const char* name) { m_SpatializerPlugin = name; }
    void SetAmbisonicDecoderPlugin(const char* name) { m_AmbisonicDecoderPlugin = name; }

    int32_t GetAppliedSpeakerMode() const { return m_AppliedSpeakerMode; }
    int32_t GetControlPanelSpeakerMode() const { return m_ControlPanelSpeakerMode; }
    float GetAppliedVolume() const { return m_AppliedVolume; }
    const core::string& GetLastErrorText() const { return m_LastErrorText; }
    int32_t GetLastErrorCode() const { return m_LastErrorCode; }
    void SetLastError(const core::string& text, int32_t code)
    {
        m_LastErrorText = text;
        m_LastErrorCode = code;
    }
    // How many times the system was started successfully (shown by restarts).
    uint32_t GetStartCount() const { return m_StartCount; }

    // The sources the update steps, the ones waiting for a delayed start, and the enabled
    // listeners (the newest is the one that hears).
    void AddSource(AudioSourceEntry& source) { m_Sources.PushBack(source.sourceNode); }
    IntrusiveList<AudioSourceEntry>& GetSources() { return m_Sources; }
    void RemoveSource(AudioSourceEntry& source);
    void ScheduleSource(AudioSourceEntry& source, double time);
    void AddListener(AudioListenerEntry& listener) { m_Listeners.PushBack(listener.listenerNode); }
    void RemoveListener(AudioListenerEntry& listener) { listener.listenerNode.RemoveFromList(); }
    AudioListenerEntry* GetListener() const;
    // The loaded mixers, the latest awoken first. Linking a mixer already in the list does
    // nothing; one in another list leaves it.
    void AddMixer(IntrusiveListNode<AudioMixer>& mixer);
    IntrusiveList<AudioMixer>& GetMixers() { return m_Mixers; }

    // The script buffers, made (and their arrays allocated) on first use; a restart
    // reallocates them for the new format.
    ScriptBufferCache* GetScriptBufferCache();
    // The cache when it exists (kit threads: it is made on the main thread before they need it).
    ScriptBufferCache* FindScriptBufferCache() const { return m_ScriptBufferCache; }

    // Per-frame work: the fixed step's and the frame's update.
    void FixedUpdate();
    void Update();

    // Pause: each flag stored when it changes, then the paused DSP time kept in step.
    void SetListenerPaused(bool paused);
    void SetPausedByPlayer(bool paused);
    bool IsPaused(bool ignoreListenerPause) const { return m_PlayerPaused || (m_ListenerPaused && !ignoreListenerPause); }
    uint64_t GetPausedDSPTime() const { return m_PausedDSPTime; }
    uint64_t GetDSPClock() const;
    // The DSP clock a scheduled start at time seconds begins at (positive: absolute, not
    // counting paused time; negative: relative to now).
    uint64_t ScheduledStartClock(double time) const;

    // Output devices by 16-byte identity; null or all zero is the system default.
    bool SetOutputDevice(const uint8_t* guid);
    void SetRequestedOutputDevice(const uint8_t* guid);
    const uint8_t* GetCurrentOutputDevice() const { return m_CurrentOutputDevice; }
    int32_t GetNumOutputDrivers() const;
    // The kit's system callback: device-list changes re-select the current device.
    static sound::Result SystemCallback(sound::System* system, int type, void* data1, void* data2);
    bool IsResetRequested() const { return m_ResetRequested.load(std::memory_order_relaxed); }

    // Marks a configuration change and delivers it (the recursion guard allows one nested
    // delivery).
    void RaiseConfigurationChanged(bool deviceWasChanged);
    void DeliverConfigurationChange();
    int32_t GetOutputChannelCount() const;
    bool HasSpatializerPlugin() const { return !m_SpatializerPlugin.empty(); }

    // Effect definitions of the linked native plug-ins (refreshed; none while audio is
    // disabled), and the spatializer and ambisonic decoder named in the settings.
    AudioEffectDefinitionHolder* const* GetAudioEffectDefinitions(int32_t* count);
    void GetAudioEffectDefinitionsWithFlags(dynamic_array<AudioEffectDefinitionHolder*>& target, uint64_t mask);
    AudioEffectDefinitionHolder* FindSpatializerPlugin();
    const char* GetSpatializerPluginName();
    AudioEffectDefinitionHolder* FindAmbisonicDecoderPlugin(uint64_t mask);
    const char* GetAmbisonicDecoderPluginName(uint64_t mask);
    const core::string& GetCachedSpatializerName() const { return m_CachedSpatializerName; }

private:
    // On the engine-wide configuration-change list from construction to cleanup: makes the
    // script buffer cache when missing and sizes its arrays for the running system.
    static void ReallocateScriptBuffers(const void* userData);
    // The start sequence's check: logs "<message><kit text>" and keeps the error.
    bool CheckStartStep(sound::Result result, const char* message);
    bool CreateChannelGroups();
    void UpdatePauseState();
    // Every mixer of the list, with its update mode's delta time.
    void UpdateMixers();
    void StartScheduledSources();
    uint64_t StartClockOf(double time, int rate, uint64_t now) const;
    // With an output choice that mixes to the platform clock: mixes the blocks the clock has
    // advanced by since the last call. Runs at each update, before a change of the pause state
    // and when the system closes.
    void MixToPlatformClock();
    void OnDeviceListChanged();

    float m_Volume;
    float m_AppliedVolume;
    float m_RolloffScale;
    float m_DopplerFactor;
    sound::System* m_FMODSystem = nullptr;
    sound::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    sound::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    sound::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    sound::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    sound::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    uint32_t m_DriverCaps = 0;
    int32_t m_ControlPanelSpeakerMode = 2;
    int32_t m_SpeakerMode;
    int32_t m_SampleRate;
    int32_t m_DSPBufferSize;
    int32_t m_VirtualVoiceCount;
    int32_t m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    core::string m_CachedSpatializerName;
    core::string m_CachedAmbisonicDecoderName;
    AudioEffectRegistry m_EffectRegistry;
    int32_t m_AppliedSpeakerMode = 2;
    int32_t m_AppliedSampleRate = 0;
    int32_t m_AppliedDSPBufferSize = 0;
    int32_t m_AppliedVirtualVoiceCount = 512;
    int32_t m_AppliedRealVoiceCount = 32;
    core::string m_LastErrorText;
    int32_t m_LastErrorCode = 0;
    uint32_t m_DefaultDSPBufferLength = 0;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;
    sound::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;
    unsigned int m_RecorderPluginHandle = 0;
    sound::OutputState* m_RecorderOutput = nullptr;
    int32_t m_RecorderDriverCount = 1;
    uint32_t m_StartCount = 0;
    double m_MixStartTime = 0.0;
    uint64_t m_MixedBlocks = 0;
    bool m_ListenerPaused = false;
    bool m_PlayerPaused = false;
    ScriptBufferCache* m_ScriptBufferCache = nullptr;
    IntrusiveList<AudioSourceEntry> m_Sources;
    IntrusiveList<AudioSourceEntry> m_ScheduledSources;
    IntrusiveList<AudioListenerEntry> m_Listeners;
    IntrusiveList<AudioMixer> m_Mixers;
    uint64_t m_PausedDSPTime = 0;
    uint64_t m_PauseStartClock = 0;
    // Set by the kit's device callback on its own thread, read by the main thread's update.
    std::atomic<bool> m_ConfigurationChanged{false};
    std::atomic<bool> m_DeviceWasChanged{false};
    std::atomic<bool> m_ResetRequested{false};
    int32_t m_NotificationDepth = 0;
    uint8_t m_RequestedOutputDevice[16] = {};
    uint8_t m_CurrentOutputDevice[16] = {};
    uint8_t m_PlatformOutputData[8] = {};

public:
    const uint8_t* GetPlatformOutputData() const { return m_PlatformOutputData; }
};

// Entry 3 of the manager table; null while none is loaded.
AudioManager* GetAudioManager();
// The running system of the manager, or null.
sound::System* GetFMODSystem();

// The kit's callbacks into the engine (memory labels by kit memory type, file access).
MemLabelId AudioMemoryLabelForKitType(uint32_t type);
sound::Result AudioFileOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
sound::Result AudioFileClose(void* handle, void* userData);
sound::Result AudioFileRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
sound::Result AudioFileSeek(void* handle, unsigned int position, void* userData);
// The recorder output plug-in's description ("TolvaAudioRenderer").
const sound::OutputDescription& GetRecorderOutputDescription();
