#pragma once
// The owner of every kit sound made for audio data: shares one sound among the clips and
// channels asking for the same data, follows sounds opening in the background, starts the
// channels asked for before they were ready, and releases a sound only once nothing refers to
// it and it has finished opening. Created by the audio manager's start, destroyed by its
// shutdown. Main thread only.
#include <cstdint>

#include "audio/sounds/SoundHandle.h"
#include "core/containers/IntrusiveList.h"

class SoundManager
{
public:
    explicit SoundManager(sound::System* system);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // The shared sound of a resource (force-new: always a new one).
    SoundHandle GetHandle(const StreamedResource& resource, int32_t subSoundIndex, sound::Mode mode, uint32_t flags,
                          SoundClipLink* clip, bool forceNew);
    // A sound from a description the caller fills in; loaded at once whatever its mode.
    sound::Result CreateSoundInternal(const char* nameOrData, sound::Mode mode, sound::CreateSoundExInfo* info,
                                      SoundHandle& out, uint32_t flags, SoundClipLink* clip);
    SoundHandle GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SoundClipLink* clip);
    // Opens a kit sound into a new instance no list holds yet (any thread: a clip's threaded
    // load prepares its sound this way); IntegrateFMODSound places it later.
    sound::Result CreateFMODSound(SoundHandle::Instance** out, const char* nameOrData, sound::Mode mode,
                                  SoundClipLink* clip, uint32_t length, uint32_t offset, sound::CreateSoundExInfo* info);
    SoundHandle IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t flags,
                                   int32_t subSoundIndex, SoundHandle::LoadState state);

    void Update();
    void UpdateChannels();
    // Blocks until every disposed sound has been released.
    void FlushDisposedSounds();
    void DisposeSound(SoundHandle::Instance* instance);
    void RegisterModifiedClip(SoundClipLink* clip);
    // Disposes the clip's sounds and returns once they are released.
    void UnloadClip(SoundClipLink* clip);
    // Leaving play mode puts back the clips changed while playing: one that keeps its audio
    // data loaded is read again from its file, any other drops its audio data.
    void OnExitPlayMode();
    // The engine's exit-play-mode callback (registered for the manager's lifetime).
    static void OnExitPlayModeStatic();

    sound::System* GetSystem() const { return m_System; }
    IntrusiveList<SoundChannelInstance>& GetAllChannels() { return m_AllChannels; }
    int32_t GetLoadingCount() const { return m_LoadingCount; }
    int32_t GetLoadedCount() const { return m_LoadedCount; }
    int32_t GetDisposedCount() const { return m_DisposedCount; }
    int32_t GetDisposedLoadingCount() const { return m_DisposedLoadingCount; }
    size_t GetDisposedListLength() const { return m_DisposedSounds.size_slow(); }

private:
    // Plays the instance's pending channels. One the kit defers (not ready) stays pending and
    // is tried again in the next update, its warning logged only at the first try; one refused
    // otherwise leaves the list and will not be played.
    void StartPendingChannels(SoundHandle::Instance& instance, bool retry);
    static void DestroyInstance(SoundHandle::Instance* instance);

    sound::System* m_System;
    IntrusiveList<SoundChannelInstance> m_AllChannels;
    IntrusiveList<SoundHandle::Instance> m_LoadingSounds;
    IntrusiveList<SoundHandle::Instance> m_LoadedSounds;
    IntrusiveList<SoundHandle::Instance> m_DisposedSounds;
    int32_t m_LoadingCount = 0;
    int32_t m_LoadedCount = 0;
    int32_t m_DisposedCount = 0;
    int32_t m_DisposedLoadingCount = 0;
    IntrusiveList<SoundClipLink> m_ModifiedClips;
};

// The running audio manager's sound manager; null without a running sound system.
SoundManager* GetSoundManager();
