#pragma once
// AudioSource (class ID 82): the component the game's sounds and music play through. It
// plays its clip on one main channel, any number of clips on one-shot channels, or, without
// a clip, the output of a script filter. All its channels play into its own dry group
// ("ASrcDryGroup"), which feeds its wet group ("ASrcWetGroup", carrying the filters of the
// GameObject), which feeds the output: a mixer group's channel group, or one of the
// AudioManager's four source groups.
//
// Play states: stopped (nothing live, nothing scheduled); scheduled (created paused, waiting
// in the AudioManager's scheduled list); playing; paused (by Pause or the AudioManager's
// pause; a scheduled start moves later by the paused time). Main thread only.
#include <cstdint>

#include "audio/listener/AudioBehaviour.h"
#include "audio/mixer/AudioMixerReferences.h"
#include "audio/manager/AudioManagerEntries.h"
#include "audio/sounds/SoundChannel.h"
#include "audio/sources/AudioSourceCache.h"
#include "core/curves/AnimationCurve.h"
#include "objects/transfer/ObjectReferenceField.h"

inline constexpr int32_t kAudioSourceClassID = 82;

class AudioClip;
class AudioMixerGroup;
class VideoAudioSourceData;
struct SpatializerData;
struct AmbisonicData;
namespace sound
{
class ChannelGroup;
class DSP;
}
template<> inline const char* ObjectReferenceField<AudioClip>::GetTypeString() { return "PPtr<AudioClip>"; }

// Where a source's output mixer group plays: the mixer runtime fills this in; without it (or
// when it answers null) sources play into the AudioManager's groups.
struct AudioMixerGroupRouting
{
    // The channel group of the mixer group with this instance ID (its mixer made to run).
    sound::ChannelGroup* (*findOutputGroup)(int32_t mixerGroupInstanceID) = nullptr;
    // Wakes the mixer of the group and the mixers down its chain of outputs.
    void (*resumeChain)(int32_t mixerGroupInstanceID) = nullptr;
};
void SetAudioMixerGroupRouting(const AudioMixerGroupRouting& routing);

class AudioSource : public AudioBehaviour, public AudioSourceEntry
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioSource, AudioBehaviour)
public:
    static constexpr int kSerializeVersion = 4;
    enum RolloffMode : int32_t { kRolloffLogarithmic = 0, kRolloffLinear = 1, kRolloffCustom = 2 };

    AudioSource(MemLabelId label, ObjectCreationMode mode);
    ~AudioSource() override;

    void MainThreadCleanup() override;
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The AudioManager's calls.
    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void AudioUpdate() override { Update(); }
    void AudioFixedUpdate() override { FixedUpdate(); }
    void UpdatePause() override { UpdatePauseState(); }
    void StartScheduled(uint64_t startClock) override;
    int32_t GetOutputMixerGroupID() const override { return OutputAudioMixerGroup.m_InstanceID; }
    void ApplyOutputRouting() override { SetupGroups(); }

    // Playback. Play(0) starts at the AudioManager's next update, a negative time that many
    // seconds of DSP clock later, a positive time at that absolute DSP time.
    void Play(double time = 0.0);
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    void Pause();
    void UnPause();
    bool IsPlaying() const;
    void UpdatePauseState();

    void SetPitch(float pitch);
    float GetPitch() const { return m_Pitch; }
    void SetVolume(float volume);
    float GetVolume() const { return m_Volume; }
    void SetLoop(bool loop);
    bool GetLoop() const { return Loop; }
    void SetSpatialize(bool spatialize);
    bool GetSpatialize() const { return Spatialize; }
    void SetAudioClip(AudioClip* clip);
    AudioClip* GetAudioClip() const;

    // Groups and filters.
    void CreateGroups();
    void SetupGroups();
    void ApplyFilters();
    void ApplyProperties();
    // The filter units of the GameObject's components in order (script filters made when asked).
    void GetFilterDSPs(dynamic_array<sound::DSP*>& out, bool create);
    // Releases the groups, filter units, spatializer and channels (the sound system's shutdown
    // or the source leaving the manager); a later play makes everything again.
    void ReleaseFMODResources();
    // Releases the video tracks' channels and units and detaches their records (the source's
    // cleanup, and the sound system's shutdown, which no unit may outlive).
    void ReleaseVideoAudio();
    sound::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    sound::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    // The group the wet group feeds.
    sound::ChannelGroup* GetOutputGroup() const;

    // Spatial parameters.
    void UpdateParameterCache();
    // Writes the cache to a channel; true when the channel is virtual (or not live).
    bool ApplyCachedParameters(SoundChannel& channel);
    float Rolloff(float distance) const;
    static float RolloffCallback(sound::Channel* channel, float distance);
    const AudioSourceCache& GetCache() const { return cache; }

    // Settings (the data builder, tests and the script API).
    float GetMinDistance() const { return MinDistance; }
    void SetMinDistance(float distance) { MinDistance = distance; }
    float GetMaxDistance() const { return MaxDistance; }
    void SetMaxDistance(float distance) { MaxDistance = distance; }
    int32_t GetRolloffMode() const { return rolloffMode; }
    void SetRolloffMode(int32_t mode) { rolloffMode = mode; }
    float GetDopplerLevel() const { return DopplerLevel; }
    void SetDopplerLevel(float level) { DopplerLevel = level; }
    float GetPan2D() const { return Pan2D; }
    void SetPan2D(float pan) { Pan2D = pan; }
    int32_t GetPriority() const { return Priority; }
    void SetPriority(int32_t priority) { Priority = priority; }
    bool GetMute() const { return Mute; }
    void SetMute(bool mute) { Mute = mute; }
    bool GetPlayOnAwake() const { return m_PlayOnAwake; }
    void SetPlayOnAwake(bool play) { m_PlayOnAwake = play; }
    bool GetBypassEffects() const { return BypassEffects; }
    void SetBypassEffects(bool bypass) { BypassEffects = bypass; }
    bool GetBypassListenerEffects() const { return BypassListenerEffects; }
    void SetBypassListenerEffects(bool bypass) { BypassListenerEffects = bypass; }
    bool GetBypassReverbZones() const { return BypassReverbZones; }
    void SetBypassReverbZones(bool bypass) { BypassReverbZones = bypass; }
    bool GetSpatializePostEffects() const { return SpatializePostEffects; }
    void SetSpatializePostEffects(bool post) { SpatializePostEffects = post; }
    bool GetIgnoreListenerVolume() const { return m_IgnoreListenerVolume; }
    void SetIgnoreListenerVolume(bool ignore) { m_IgnoreListenerVolume = ignore; }
    bool GetIgnoreListenerPause() const { return m_IgnoreListenerPause; }
    void SetIgnoreListenerPause(bool ignore) { m_IgnoreListenerPause = ignore; }
    void SetOutputAudioMixerGroup(int32_t instanceID) { OutputAudioMixerGroup.m_InstanceID = instanceID; }
    int32_t GetOutputAudioMixerGroup() const { return OutputAudioMixerGroup.m_InstanceID; }
    const AnimationCurve& GetRolloffCurve() const { return rolloffCustomCurve; }
    const AnimationCurve& GetPanLevelCurve() const { return panLevelCustomCurve; }
    const AnimationCurve& GetSpreadCurve() const { return spreadCustomCurve; }
    const AnimationCurve& GetReverbZoneMixCurve() const { return reverbZoneMixCustomCurve; }
    AnimationCurve& GetRolloffCurve() { return rolloffCustomCurve; }
    AnimationCurve& GetPanLevelCurve() { return panLevelCustomCurve; }
    AnimationCurve& GetSpreadCurve() { return spreadCustomCurve; }
    AnimationCurve& GetReverbZoneMixCurve() { return reverbZoneMixCustomCurve; }
    bool NeedsLegacyUpgrade() const { return m_NeedsLegacyUpgrade; }
    void SetStartSample(uint32_t sample) { m_StartSample = sample; }

    // A video track's audio playing through this source on its own channel in the dry
    // group; null when audio is disabled or the sound system gives no unit or channel.
    VideoAudioSourceData* CreateVideoAudioData(uint16_t channels, uint32_t sampleRate);
    int32_t GetVideoAudioCount() const;

    // Channels and state (tests, the script API).
    SoundChannel GetMainChannel() const { return m_Channel; }
    int32_t GetOneShotCount() const;
    bool HasScheduledStart() const { return m_HasScheduledStart; }
    bool IsPauseRequested() const { return m_PauseRequested; }
    sound::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    SpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    AmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    bool AreEffectsVirtual() const { return m_EffectsVirtual; }
    int32_t GetVelocityUpdateMode() const { return m_VelocityUpdateMode; }
    AudioExtensionProperties& GetExtensionProperties() { return m_ExtensionProperties; }

    static constexpr const char* kDisabledMessage = "Can not play a disabled audio source";
    static constexpr const char* kOnlyCustomFiltersMessage =
        "Only custom filters can be played. Please add a custom filter or an audioclip to the audiosource (%s).";

private:
    struct OneShot
    {
        IntrusiveListNode<OneShot> node;
        SoundChannel channel;
    };

    bool IsActiveAndEnabled() const;
    void DecideVelocityUpdateMode();
    void UpdateSource();
    void SetEffectsActive(bool active);
    void ReleaseWhenIdle(bool force);
    // The game object, or null when it is not the live one this source was awoken on.
    GameObject* GetLiveGameObject() const;
    void ShiftScheduledTimes(uint64_t ticks);
    void SendPlayNotification();
    void FreeOneShot(OneShot* shot);
    void SetupAmbisonicDecoder(SoundChannel& channel);
    float CurveValue(const AnimationCurve& curve) const;
    void SetSpatializerInputMix(float gain);
    void* SpatializerState() const;

    // Serialized settings.
    AnimationCurve panLevelCustomCurve;
    AnimationCurve reverbZoneMixCustomCurve;
    AnimationCurve spreadCustomCurve;
    AnimationCurve rolloffCustomCurve;
    int32_t Priority;
    float DopplerLevel;
    float MinDistance;
    float MaxDistance;
    float Pan2D;
    float m_Pitch;
    float m_Volume;
    int32_t rolloffMode;
    bool Loop;
    bool Mute;
    bool Spatialize;
    bool SpatializePostEffects;
    bool BypassEffects;
    bool BypassListenerEffects;
    bool BypassReverbZones;
    bool m_IgnoreListenerPause = false;
    // The game object this source was last awoken on. Its pointer is read only while that
    // object is still registered under this ID: at shut-down (and after a damaged load) a game
    // object may be destroyed before the components that point at it.
    int32_t m_AwokenGameObjectID = 0;

    AudioSourceCache cache;
    dynamic_array<SoundChannel> m_UpdateChannels{kMemAudio};
    IntrusiveList<OneShot> m_OneShots;
    IntrusiveList<VideoAudioSourceData> m_VideoAudio;
    ObjectReferenceField<AudioClip> m_audioClip;
    ObjectReferenceField<AudioMixerGroup> OutputAudioMixerGroup;
    SoundChannel m_Channel;
    sound::ChannelGroup* m_dryGroup = nullptr;
    sound::ChannelGroup* m_wetGroup = nullptr;
    AudioExtensionProperties m_ExtensionProperties;
    bool m_IgnoreListenerVolume = false;
    bool m_PlayOnAwake;
    bool m_PendingPlayOnAwake = false;
    bool m_HasScheduledStart = false;
    bool m_HasScheduledEnd = false;
    int32_t m_VelocityUpdateMode = 0;
    uint64_t m_PauseStartClock = 0;
    uint32_t m_StartSample = 0;
    bool m_PauseRequested = true;
    bool m_EffectsVirtual = false;
    sound::DSP* m_PlayingDSP = nullptr;
    sound::DSP* m_SpatializerDSP = nullptr;
    SpatializerData* m_SpatializerData = nullptr;
    AmbisonicData* m_AmbisonicData = nullptr;
    bool m_NeedsLegacyUpgrade = false;
};
