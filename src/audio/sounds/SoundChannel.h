#pragma once
// SoundChannelInstance: one playback of a sound. Its kit channel may not exist yet (the sound
// is still opening, or the kit deferred the start), so every parameter goes into a buffer
// first: passed on at once while a channel exists, otherwise marked dirty and applied as a
// whole when the channel is attached. The instance lives until the kit reports the end of its
// channel, or until it is stopped without one. SoundChannel is the weak reference others hold.
// Main thread only.
#include <atomic>
#include <cstdint>

#include "audio/sounds/SoundHandle.h"
#include "core/containers/IntrusiveList.h"
#include "core/handles/WeakPtrSharedData.h"

class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(WeakPtrSharedDataOf<SoundChannelInstance>* block) : m_Instance(block) {}
    // A new instance of the handle's sound, paused as asked; no kit channel yet.
    static SoundChannel Create(SoundHandle handle, bool paused);
    SoundChannelInstance* operator->() const;
    SoundChannelInstance* Get() const { return m_Instance.Get(); }
    bool IsValid() const { return m_Instance.Get() != nullptr; }

private:
    WeakPtr<SoundChannelInstance> m_Instance;
};

class SoundChannelInstance
{
public:
    // Dirty bits of the buffer.
    enum DirtyBit : uint32_t
    {
        kDirtyPosition = 1u << 0,
        kDirtyVelocity = 1u << 1,
        kDirtyOrientation = 1u << 2,
        kDirtyInsideConeAngle = 1u << 3,
        kDirtyOutsideConeAngle = 1u << 4,
        kDirtyOutsideVolume = 1u << 5,
        kDirtyMinDistance = 1u << 6,
        kDirtyMaxDistance = 1u << 7,
        kDirtyPanLevel = 1u << 8,
        kDirtySpread = 1u << 9,
        kDirtyCallback = 1u << 10,
        kDirtyGroup = 1u << 11,
        kDirtyDelayHigh = 1u << 12,  // + delay type
        kDirtyDelayLow = 1u << 16,   // + delay type
        kDirtyPan = 1u << 20,
        kDirtyPositionPCM = 1u << 21,
        kDirtyPriority = 1u << 22,
        kDirtyReverb = 1u << 23,
        kDirtyMute = 1u << 24,
        kDirtyLoop = 1u << 25,
        kDirtyAny = 1u << 26,
    };

    struct ParameterBuffer
    {
        sound::Vector pos{};
        sound::Vector vel{};
        sound::Vector orientation{};
        float insideconeangle = 0.0f;
        float outsideconeangle = 0.0f;
        float outsidevolume = 0.0f;
        float minDist = 0.0f;
        float maxDist = 0.0f;
        float panlevel = 0.0f;
        float spread = 0.0f;
        sound::ChannelCallback callback = nullptr;
        sound::ChannelGroup* group = nullptr;
        uint32_t delayhi[sound::kDelayTypeCount] = {};
        uint32_t delaylo[sound::kDelayTypeCount] = {};
        float pan = 0.0f;
        uint32_t position_pcm = 0;
        int32_t priority = 0;
        sound::ReverbChannelProperties reverbproperties{};
        bool mute = false;
        bool loop = false;
        uint32_t dirty = 0;

        // Passes the parameters set since the last apply to the channel, in a fixed order.
        void Apply(sound::Channel* channel);
    };

    SoundChannelInstance(SoundHandle handle, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Ends the playback: at once without a kit channel, through the end callback otherwise.
    void Stop();
    void SetFMODChannel(sound::Channel* channel);
    static sound::Result FMODChannelCallback(sound::Channel* channel, sound::ChannelCallbackType type, void* data1,
                                             void* data2);

    sound::Result set3DAttributes(const sound::Vector* pos, const sound::Vector* vel);
    sound::Result set3DMinMaxDistance(float minDist, float maxDist);
    sound::Result set3DPanLevel(float panlevel);
    sound::Result set3DSpread(float spread);
    sound::Result setChannelGroup(sound::ChannelGroup* group);
    sound::Result setDelay(sound::DelayType delaytype, unsigned int delayhi, unsigned int delaylo);
    sound::Result setMute(bool mute);
    sound::Result setPan(float pan);
    sound::Result setPriority(int priority);
    sound::Result setReverbProperties(const sound::ReverbChannelProperties* reverbproperties);
    sound::Result SetPositionPCM(unsigned int position);
    sound::Result SetLoop(bool loop);

    sound::Result getDelay(sound::DelayType delaytype, unsigned int* delayhi, unsigned int* delaylo);
    sound::Result getReverbProperties(sound::ReverbChannelProperties* reverbproperties);
    sound::Result isPlaying(bool* playing);
    sound::Result isVirtual(bool* isVirtual);

    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();
    void ApplyBufferedParameters();
    // Each frame: retries a position the kit was not ready for.
    void Update();
    void RefreshConeOrientation(int32_t stamp);
    // Still waiting for its sound to open (asked for before the sound was ready).
    bool IsPendingStart() const { return m_PendingNode.IsInList(); }
    // The channel's effect of the plug-in kind (the ambisonic decoder's), made on first use.
    sound::DSP* AttachPluginDSP(uint64_t pluginKind, void* effectData = nullptr);
    sound::DSP* GetPluginDSP() const { return m_PluginDSP; }

    sound::Channel* GetFMODChannel() const { return m_FMODChannel; }
    const SoundHandle& GetHandle() const { return m_Handle; }
    const ParameterBuffer& GetParameterBuffer() const { return m_ParameterBuffer; }
    WeakPtrSharedDataOf<SoundChannelInstance>* GetBlock() const { return m_Block; }

    // Set by the source.
    float m_ExtraVolume1 = 1.0f;
    float m_ExtraVolume2 = 1.0f;
    float m_Volume = 1.0f;
    float m_OneShotVolume = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 1.0f;
    // Returned to the kit by the roll-off callback on its own thread.
    std::atomic<float> m_DistanceAttenuation{1.0f};
    int32_t m_ConeRefreshStamp = 0;
    bool m_Paused;
    bool m_PausedExtra = false;
    float m_PluginAttenuation = 1.0f;
    // Bit 0: a one-shot play (the volume includes m_OneShotVolume).
    uint32_t m_ChannelFlags = 0;

private:
    friend class SoundHandle::Instance;
    friend class SoundManager;
    // With no channel: marks bits dirty (and "any") and answers success. With one: clears them.
    bool Buffer(uint32_t bits);
    static void Destroy(SoundChannelInstance* instance);

    ParameterBuffer m_ParameterBuffer;
    SoundUserDataGeneric m_UserData;
    sound::Channel* m_FMODChannel = nullptr;
    SoundHandle m_Handle;
    IntrusiveListNode<SoundChannelInstance> m_SoundNode;
    IntrusiveListNode<SoundChannelInstance> m_PendingNode;
    IntrusiveListNode<SoundChannelInstance> m_ManagerNode;
    sound::DSP* m_PluginDSP = nullptr;
    WeakPtrSharedDataOf<SoundChannelInstance>* m_Block;
};
