#pragma once
// SoundHandle: the counted reference through which clips and channel instances hold a kit
// sound. The shared object behind the handles is a SoundHandle::Instance, owned by the sound
// manager: it follows a sound that opens in the background, starts the channels asked for
// before it was ready, and is released once nothing refers to it and it has finished opening.
// Main thread only.
#include <cstdint>

#include "audio/sounds/SoundUserData.h"
#include "core/containers/IntrusiveList.h"
#include "core/handles/WeakPtrSharedData.h"
#include "files/async/AsyncReadManager.h"
#include "sound/SoundTypes.h"

class SoundChannel;
class SoundChannelInstance;
class SoundClipLink;
class SoundManager;
class SoundHandle;

// The instance's answers to its holders.
class SoundHandleAPI
{
public:
    enum LoadState : int32_t
    {
        kLoadStateNone = 0,
        kLoadStateLoadingFSB = 1,
        kLoadStateLoadingSound = 2,
        kLoadStateLoaded = 3,
        kLoadStateFailed = 4,
    };
    LoadState GetLoadState() const;
    sound::Sound* GetSound() const { return m_Sound; }
    sound::Mode GetMode() const { return m_Mode; }

    // Format queries of a loaded sound; 0 otherwise.
    float GetFrequency() const;
    unsigned int GetLengthPCM() const;
    float GetLengthMS() const;
    int GetNumChannels() const;
    // Sample data as interleaved floats, frames and offset in frames, of a sound holding PCM in
    // memory (8, 16, 24-bit or float). A range past the end continues at the start; writes
    // saturate at the format's limits.
    bool SetData(const float* data, unsigned int frames, unsigned int offset);
    bool GetData(float* data, unsigned int frames, unsigned int offset) const;

protected:
    sound::Sound* m_FSB = nullptr;
    sound::Sound* m_Sound = nullptr;
    LoadState m_LoadState = kLoadStateNone;
    sound::Mode m_Mode = 0;
};

// Sound flags.
inline constexpr uint32_t kSoundFlagExclusive = 1;

class SoundHandle
{
public:
    typedef SoundHandleAPI::LoadState LoadState;
    static constexpr LoadState kLoadStateNone = SoundHandleAPI::kLoadStateNone;
    static constexpr LoadState kLoadStateLoadingFSB = SoundHandleAPI::kLoadStateLoadingFSB;
    static constexpr LoadState kLoadStateLoadingSound = SoundHandleAPI::kLoadStateLoadingSound;
    static constexpr LoadState kLoadStateLoaded = SoundHandleAPI::kLoadStateLoaded;
    static constexpr LoadState kLoadStateFailed = SoundHandleAPI::kLoadStateFailed;
    class Instance;

    SoundHandle() = default;
    explicit SoundHandle(Instance* instance);
    SoundHandle(const SoundHandle& other);
    SoundHandle& operator=(const SoundHandle& other);
    ~SoundHandle();

    // The instance as its API, or null when empty or gone.
    SoundHandleAPI* operator->() const;
    Instance* GetInstance() const;
    bool IsValid() const { return GetInstance() != nullptr; }
    // A channel of the sound (paused as asked); empty for a failed or missing sound.
    SoundChannel CreateChannel(bool paused);
    void Release();

private:
    void Drop();
    WeakPtrSharedDataOf<Instance>* m_Data = nullptr;
};

class SoundHandle::Instance : public SoundHandleAPI
{
public:
    // Construction and destruction belong to the sound manager.
    Instance(sound::Mode mode, SoundClipLink* clip);
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    SoundChannel CreateChannel(SoundHandle& handle, bool paused);
    void UpdateLoadState();
    // Forced: stops the channels and detaches every handle, then queues the release.
    void Dispose();
    void ReleaseIfNotReferenced();
    SoundClipLink* GetSampleClip() const { return m_Clip.Get(); }
    const StreamedResource& GetResource() const { return m_Resource; }
    uint32_t GetFlags() const { return m_Flags; }
    int32_t GetSubSoundIndex() const { return m_SubSoundIndex; }
    bool IsDisposed() const { return m_Disposed; }
    int32_t GetLoadUpdates() const { return m_LoadUpdates; }
    Instance* GetNextInRing() const { return m_NextInstance; }
    const IntrusiveList<SoundChannelInstance>& GetChannels() const { return m_Channels; }
    const IntrusiveList<SoundChannelInstance>& GetPendingChannels() const { return m_PendingChannels; }
    // References on the instance's block, its own included; 0 once detached.
    int32_t GetReferenceCount() const { return m_Block != nullptr ? m_Block->GetRefCount() : 0; }

private:
    friend class SoundManager;
    friend class SoundHandle;
    friend class SoundChannelInstance;
    void LeaveRing();
    void JoinRingAfter(Instance* previous);
    // The kit sound that plays: the instance's sub-sound of m_FSB, or m_FSB itself.
    void ResolveSubSound(LoadState withSubSound);

    IntrusiveListNode<Instance> m_ManagerNode;
    SoundUserDataGeneric m_UserData;
    int32_t m_SubSoundIndex = -1;
    IntrusiveList<SoundChannelInstance> m_Channels;
    WeakPtr<SoundClipLink> m_Clip;
    uint32_t m_Flags = 0;
    StreamedResource m_Resource;
    IntrusiveList<SoundChannelInstance> m_PendingChannels;
    Instance* m_PrevInstance;
    Instance* m_NextInstance;
    int32_t m_LoadUpdates = 0;
    bool m_Disposed = false;
    WeakPtrSharedDataOf<Instance>* m_Block;
};

// A refused play's message ("Ran out of virtual channels...", the streaming overload warning or
// the error), with the clip as context.
void LogSoundPlayFailure(sound::Result result, const SoundHandle::Instance& instance);
