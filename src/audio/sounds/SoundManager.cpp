/*
 * Keeps kit sounds in lists by stage: opening, loaded, and waiting for release. A request passes
 * through CreateFMODSound, which opens the sound into a new instance, and IntegrateFMODSound,
 * which files that instance and returns a handle. Update then moves instances along, starting
 * their waiting channels once loaded and deleting disposed ones after their opening has ended.
 * Disposing merely queues an instance, so code that needs it gone calls FlushDisposedSounds, which
 * runs Update until the queue is empty. A further list holds clips modified in play mode, to be
 * reloaded or unloaded when it ends.
 */
#include "audio/sounds/SoundManager.h"

#include <cstring>

#include "audio/core/SoundResultCheck.h"
#include "audio/sounds/SoundCheckSources.h"
#include "audio/manager/AudioManager.h"
#include "audio/sounds/SoundChannel.h"
#include "audio/sounds/SoundClipLink.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/logging/Log.h"
#include "core/threads/Thread.h"
#include "sound/Result.h"
#include "sound/Sound.h"
#include "sound/System.h"

namespace
{
constexpr int32_t kCompressionFormatWithEncoderDelay = 7;
// Frames the encoder put before the first sample of such data.
constexpr unsigned int kEncoderDelayFrames = 2112;
constexpr sound::SoundType kSuggestedContainerType = sound::SoundType(8);

// The next node is read before the call, so the call may move the current node to another list or
// delete its owner. It must not remove the node after it, which the loop is about to visit.
template<class T, class Call>
void ForEachNode(IntrusiveList<T>& list, Call call)
{
    for (IntrusiveListNode<T>* node = list.begin(); node != list.end();)
    {
        IntrusiveListNode<T>* next = node->next;
        call(*node->owner);
        node = next;
    }
}
} // namespace

SoundManager::SoundManager(sound::System* system) : m_System(system)
{
    AssertAudioMainThread("SoundManager::SoundManager()");
    GlobalCallbacks::Get().exitPlayMode.Register(&SoundManager::OnExitPlayModeStatic);
}

// Unregisters the callback first, then waits out the sounds still opening, so that the loaded list
// is complete when its members are disposed and flushed.
SoundManager::~SoundManager()
{
    AssertAudioMainThread("SoundManager::~SoundManager()");
    GlobalCallbacks::Get().exitPlayMode.Unregister(&SoundManager::OnExitPlayModeStatic);
    while (!m_LoadingSounds.empty())
    {
        Update();
        m_System->update();
        if (!m_LoadingSounds.empty())
            Thread::Sleep(0.001);
    }
    ForEachNode(m_LoadedSounds, [this](SoundHandle::Instance& instance) { DisposeSound(&instance); });
    FlushDisposedSounds();
    // Channel instances of sounds made outside the manager end with the system; none may
    // point at a manager that is gone.
    while (!m_AllChannels.empty())
        m_AllChannels.begin()->RemoveFromList();
}

// On success the caller gets an instance that is in no list and has to pass it on to be
// integrated. On failure the instance is deleted here and *out is null.
sound::Result SoundManager::CreateFMODSound(SoundHandle::Instance** out, const char* nameOrData, sound::Mode mode,
                                            SoundClipLink* clip, uint32_t length, uint32_t offset,
                                            sound::CreateSoundExInfo* info)
{
    if (out == nullptr)
        return sound::kErrInvalidParam;
    sound::CreateSoundExInfo own{};
    if (info == nullptr)
    {
        own.cbsize = sizeof(own);
        own.length = length;
        own.fileoffset = offset;
        // The suggested type goes only with blocking opens that use the local record; a
        // non-blocking open leaves the kit to find the type itself.
        if ((mode & sound::kNonBlocking) == 0)
            own.suggestedsoundtype = kSuggestedContainerType;
        info = &own;
    }
    SoundHandle::Instance* instance = TOLVA_NEW(SoundHandle::Instance, kMemAudio)(mode, clip);
    instance->m_LoadState =
        (mode & sound::kNonBlocking) != 0 ? SoundHandle::kLoadStateLoadingFSB : SoundHandle::kLoadStateLoadingSound;
    // The instance is made before the open so that the address of its user data can go into the
    // record. This overwrites the userdata of a caller's record too.
    info->userdata = &instance->m_UserData;
    sound::Sound* created = nullptr;
    sound::Result result = m_System->createSound(nameOrData, mode, info, &created);
    // An unsupported format is tried once more: the engine's own record without its suggested
    // type, a caller's record as it was given.
    if (result == sound::kErrFormat)
    {
        own.suggestedsoundtype = sound::kSoundTypeUnknown;
        result = m_System->createSound(nameOrData, mode, info, &created);
    }
    if (result != sound::kOK)
    {
        // For opens from memory or through user callbacks nameOrData need not be a text, so the
        // message must not print it as one.
        ErrorStringMsg("Error: Cannot create FMOD::Sound instance for resource %s, (%s)",
                       (mode & (sound::kOpenMemory | sound::kOpenMemoryPoint | sound::kOpenUser)) != 0 ? "" : nameOrData,
                       SoundErrorString(result));
        TOLVA_DELETE(instance, kMemAudio);
        *out = nullptr;
        return result;
    }
    // The new sound is held in m_FSB at first, with m_Sound empty, whatever kind of sound it is.
    // CreateSoundInternal moves it over for sounds that are used directly.
    instance->m_FSB = created;
    instance->m_Sound = nullptr;
    *out = instance;
    return sound::kOK;
}

// A match needs the same resource, sub sound and mode on a loaded instance without the exclusive
// flag. The flags and clip asked for are not compared, so a shared handle keeps those its instance
// was made with. A failed open gives an empty handle.
SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int32_t subSoundIndex, sound::Mode mode,
                                    uint32_t flags, SoundClipLink* clip, bool forceNew)
{
    AssertAudioMainThread(
        "SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    if (!forceNew)
        for (IntrusiveListNode<SoundHandle::Instance>* node = m_LoadedSounds.begin(); node != m_LoadedSounds.end();
             node = node->next)
        {
            SoundHandle::Instance& instance = *node->owner;
            if (instance.m_Resource == resource && instance.m_SubSoundIndex == subSoundIndex &&
                instance.m_Mode == mode && (instance.m_Flags & kSoundFlagExclusive) == 0)
                return SoundHandle(&instance);
        }
    SoundHandle::Instance* instance = nullptr;
    if (CreateFMODSound(&instance, resource.m_Source.c_str(), mode, clip, uint32_t(resource.m_Size),
                        uint32_t(resource.m_Offset), nullptr) != sound::kOK)
        return SoundHandle();
    return IntegrateFMODSound(instance, resource, flags, subSoundIndex, SoundHandle::kLoadStateLoadingFSB);
}

SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance* instance, const StreamedResource& resource,
                                             uint32_t flags, int32_t subSoundIndex, SoundHandle::LoadState state)
{
    AssertAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const "
                          "StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    instance->m_SubSoundIndex = subSoundIndex;
    // A blocking open has finished by the time createSound returns, so the sub sound is resolved
    // now and the instance goes straight to the loaded list instead of waiting for an update.
    if (state == SoundHandle::kLoadStateLoadingFSB && (instance->m_Mode & sound::kNonBlocking) == 0)
    {
        instance->ResolveSubSound(SoundHandle::kLoadStateLoaded);
        state = SoundHandle::kLoadStateLoaded;
    }
    instance->m_Flags = flags;
    instance->m_LoadState = state;
    instance->m_Resource = resource;
    // The user data given at creation belongs to the sound createSound returned; m_Sound can be a
    // different kit object, so it is given the same address.
    if (instance->m_Sound != nullptr)
        SOUND_CHECK(kSoundManagerSource, instance->m_Sound->setUserData(&instance->m_UserData));
    if (state == SoundHandle::kLoadStateLoaded)
        m_LoadedSounds.PushBack(instance->m_ManagerNode);
    else
        m_LoadingSounds.PushBack(instance->m_ManagerNode);
    sound::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    const SoundClipLink* clip = instance->GetSampleClip();
    // Playback of such data has to loop past the encoder's leading frames. A 2 second clip at
    // 44100 Hz has 88200 frames, so it loops from 2112 to 88200 + 2112 = 90312.
    if (sound != nullptr && clip != nullptr && clip->GetClipCompressionFormat() == kCompressionFormatWithEncoderDelay)
    {
        const unsigned int end =
            (unsigned int)(clip->GetClipLengthSeconds() * float(clip->GetClipFrequency())) + kEncoderDelayFrames;
        sound->setLoopPoints(kEncoderDelayFrames, sound::kTimeUnitPCM, end, sound::kTimeUnitPCM);
    }
    return SoundHandle(instance);
}

// Files an instance that was opened earlier, outside GetHandle. A null instance, or one holding no
// sound, gives an empty handle.
SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance* instance, uint32_t flags, SoundClipLink*)
{
    AssertAudioMainThread("SoundHandle SoundManager::GetHandleFromFMODSound(SoundHandle::Instance *, UInt32, SampleClip *)");
    if (instance == nullptr)
        return SoundHandle();
    sound::Sound* sound = instance->m_FSB != nullptr ? instance->m_FSB : instance->m_Sound;
    if (sound == nullptr)
        return SoundHandle();
    for (IntrusiveListNode<SoundHandle::Instance>* node = m_LoadedSounds.begin(); node != m_LoadedSounds.end();
         node = node->next)
        if (node->owner->m_LoadState == SoundHandle::kLoadStateLoaded && node->owner->m_Sound == sound)
            return SoundHandle(node->owner);
    // Whichever pointer held the sound, the instance is put back in the layout CreateFMODSound
    // leaves. IntegrateFMODSound can then resolve it at once for a blocking mode or queue it as
    // loading otherwise.
    instance->m_FSB = sound;
    instance->m_Sound = nullptr;
    return IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoadingFSB);
}

sound::Result SoundManager::CreateSoundInternal(const char* nameOrData, sound::Mode mode,
                                                sound::CreateSoundExInfo* info, SoundHandle& out, uint32_t flags,
                                                SoundClipLink* clip)
{
    AssertAudioMainThread("FMOD_RESULT SoundManager::CreateSoundInternal(const char *, FMOD_MODE, "
                          "FMOD_CREATESOUNDEXINFO *, SoundHandle &, UInt32, SampleClip *)");
    SoundHandle::Instance* instance = nullptr;
    const sound::Result result = CreateFMODSound(&instance, nameOrData, mode, clip, 0, 0, info);
    if (result != sound::kOK)
    {
        out = SoundHandle();
        return result;
    }
    // The sound is played directly rather than through a container, so it becomes m_Sound, and
    // passing the loaded state skips the resolving step.
    instance->m_Sound = instance->m_FSB;
    instance->m_FSB = nullptr;
    out = IntegrateFMODSound(instance, StreamedResource(), flags, -1, SoundHandle::kLoadStateLoaded);
    return sound::kOK;
}

void SoundManager::UpdateChannels()
{
    AssertAudioMainThread("void SoundManager::UpdateChannels()");
    ForEachNode(m_AllChannels, [](SoundChannelInstance& channel) { channel.Update(); });
}

void SoundManager::StartPendingChannels(SoundHandle::Instance& instance, bool retry)
{
    ForEachNode(instance.m_PendingChannels, [&](SoundChannelInstance& channel) {
        sound::Channel* fmodChannel = nullptr;
        // The channel is started paused, so SetFMODChannel receives it before anything is heard.
        const sound::Result result = m_System->playSound(sound::kChannelFree, instance.m_Sound, true, &fmodChannel);
        // Success without a channel counts as a refusal: it is logged, and since the result is not
        // "not ready", the playback is dropped from the list.
        if (result == sound::kOK && fmodChannel != nullptr)
        {
            channel.SetFMODChannel(fmodChannel);
            channel.m_PendingNode.RemoveFromList();
            return;
        }
        if (!retry || result != sound::kErrNotReady)
            LogSoundPlayFailure(result, instance);
        // A channel left pending with nothing to serve it would wait, and count as playing,
        // for ever.
        if (result != sound::kErrNotReady)
            channel.m_PendingNode.RemoveFromList();
    });
}

// The order matters. Deferred playbacks are retried before the loading list is walked, so a sound
// that becomes loaded in this call gets one attempt, not two. Disposed sounds come after loading
// ones, so a failed open is queued and deleted within the same call.
void SoundManager::Update()
{
    AssertAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    // Playbacks the kit deferred on loaded sounds (a play answered "not ready") are tried again.
    ForEachNode(m_LoadedSounds, [this](SoundHandle::Instance& instance) {
        if (!instance.m_PendingChannels.empty())
            StartPendingChannels(instance, true);
    });
    // Counts the sounds visited, including those that finish now. With three opening and one of
    // them completing, this ends at 3 while m_LoadedCount, taken at the end, already includes the
    // completed one.
    m_LoadingCount = 0;
    ForEachNode(m_LoadingSounds, [this](SoundHandle::Instance& instance) {
        ++instance.m_LoadUpdates;
        instance.UpdateLoadState();
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded)
        {
            StartPendingChannels(instance, false);
            m_LoadedSounds.PushBack(instance.m_ManagerNode);
        }
        if (instance.m_LoadState == SoundHandle::kLoadStateFailed)
            DisposeSound(&instance);
        ++m_LoadingCount;
    });
    m_DisposedCount = 0;
    m_DisposedLoadingCount = 0;
    ForEachNode(m_DisposedSounds, [this](SoundHandle::Instance& instance) {
        ++m_DisposedCount;
        // Deletion waits until opening has ended, either way. A disposed sound still opening has
        // its state advanced below instead, and is deleted in the update after the one that sees
        // it finish.
        if (instance.m_LoadState == SoundHandle::kLoadStateLoaded || instance.m_LoadState == SoundHandle::kLoadStateFailed)
        {
            DestroyInstance(&instance);
            return;
        }
        instance.UpdateLoadState();
        ++m_DisposedLoadingCount;
    });
    m_LoadedCount = int32_t(m_LoadedSounds.size_slow());
}

void SoundManager::DestroyInstance(SoundHandle::Instance* instance)
{
    TOLVA_DELETE(instance, kMemAudio);
}

// Blocks the main thread. Each round is a full Update, so channels of other sounds are updated and
// may start meanwhile, and the kit's own update lets background opens proceed. The loop relies on
// deleting an instance taking its node off the list.
void SoundManager::FlushDisposedSounds()
{
    AssertAudioMainThread("void SoundManager::FlushDisposedSounds()");
    while (!m_DisposedSounds.empty())
    {
        Update();
        m_System->update();
        if (!m_DisposedSounds.empty())
            Thread::Sleep(0.01);
    }
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    AssertAudioMainThread("void SoundManager::DisposeSound(SoundHandle::Instance *)");
    // A second call must not queue the instance again; a disposed instance is already on its way
    // out through Update.
    if (instance->m_Disposed)
        return;
    m_DisposedSounds.PushBack(instance->m_ManagerNode);
    instance->m_Disposed = true;
}

void SoundManager::RegisterModifiedClip(SoundClipLink* clip)
{
    AssertAudioMainThread("void SoundManager::RegisterModifiedClip(SampleClip *)");
    m_ModifiedClips.PushBack(clip->modifiedClipNode);
}

void SoundManager::UnloadClip(SoundClipLink* clip)
{
    AssertAudioMainThread("void SoundManager::UnloadClip(SampleClip *)");
    // An instance bound to this clip belongs to it. One bound to no clip belongs if it was opened
    // from the same resource, while one bound to another clip is kept even when the resource is
    // equal.
    auto belongs = [clip](const SoundHandle::Instance& instance) {
        const SoundClipLink* owner = instance.GetSampleClip();
        return owner == clip || (owner == nullptr && instance.m_Resource == clip->GetClipResource());
    };
    for (IntrusiveList<SoundHandle::Instance>* list : {&m_LoadingSounds, &m_LoadedSounds})
        ForEachNode(*list, [&](SoundHandle::Instance& instance) {
            if (belongs(instance))
                instance.Dispose();
        });
    FlushDisposedSounds();
    // An unloaded clip has no changed data left to put back. When OnExitPlayMode calls this the
    // node is already unlisted, so the removal must accept that.
    clip->modifiedClipNode.RemoveFromList();
}

void SoundManager::OnExitPlayMode()
{
    AssertAudioMainThread("void SoundManager::OnExitPlayMode()");
    // Reading a clip again may mark it (or another) modified anew: only the clips listed
    // now are handled, each taken off the list first.
    IntrusiveList<SoundClipLink> modified;
    modified.SpliceBack(m_ModifiedClips);
    while (!modified.empty())
    {
        SoundClipLink* clip = modified.begin()->owner;
        clip->modifiedClipNode.RemoveFromList();
        if (clip->GetClipPreloadsAudioData())
            clip->RestoreClipFromFile();
        else
            UnloadClip(clip);
    }
}

// Registered without an object, so it looks the manager up when called and does nothing if there
// is none.
void SoundManager::OnExitPlayModeStatic()
{
    AssertAudioMainThread("static void SoundManager::OnExitPlayModeStatic()");
    if (SoundManager* manager = GetSoundManager())
        manager->OnExitPlayMode();
}

SoundManager* GetSoundManager()
{
    AssertAudioMainThread("SoundManager *GetSoundManager()");
    AudioManager* manager = GetAudioManager();
    return manager != nullptr ? manager->GetSoundManager() : nullptr;
}

// SoundClipLink -----------------------------------------------------------------------------

SoundClipLink::SoundClipLink() : m_Block(WeakPtrSharedDataOf<SoundClipLink>::Create(kMemAudio, this))
{
    // List walks get from the node back to its clip through this pointer, so it is set before the
    // clip can be registered.
    modifiedClipNode.owner = this;
}

// Leaves the modified list first, so that no exit from play mode can reach a destroyed clip, then
// tells the shared block that its target is gone.
SoundClipLink::~SoundClipLink()
{
    modifiedClipNode.RemoveFromList();
    m_Block->TargetDestroyed();
}
