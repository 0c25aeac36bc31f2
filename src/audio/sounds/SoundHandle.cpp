/*
 * Counts the references to a kit sound, follows its opening and starts channels on it. A handle
 * points at a shared block, not at the instance; the block's count includes one reference of the
 * instance's own, so 1 means no handle is left and ReleaseIfNotReferenced gives the instance to
 * the manager. UpdateLoadState has to be called repeatedly, as a call moves the opening on by at
 * most one state. CreateChannel plays at once on a loaded sound and otherwise parks the channel in
 * m_PendingChannels. Parked channels are in m_Channels too, the list Dispose and the destructor
 * empty before anything else is torn down.
 */
#include "audio/sounds/SoundHandle.h"

#include <cstdio>

#include "audio/core/SoundResultCheck.h"
#include "audio/sounds/SoundCheckSources.h"
#include "audio/sounds/SoundChannel.h"
#include "audio/sounds/SoundClipLink.h"
#include "audio/sounds/SoundManager.h"
#include "core/logging/Log.h"
#include "sound/Channel.h"
#include "sound/Result.h"
#include "sound/Sound.h"
#include "sound/System.h"

namespace
{
// The clip is held weakly and may be gone while its sound lives on; the log message then gets 0 as
// its context.
int32_t ClipInstanceID(const SoundHandle::Instance& instance)
{
    const SoundClipLink* clip = instance.GetSampleClip();
    return clip != nullptr ? clip->GetClipInstanceID() : 0;
}

} // namespace

// A lack of channels and a stream that isn't ready are logged as warnings, any other result as an
// error. Only logs: CreateChannel decides whether the play is kept for later.
void LogSoundPlayFailure(sound::Result result, const SoundHandle::Instance& instance)
{
    char text[256];
    int mode = kLogError;
    if (result == sound::kErrChannelAlloc)
    {
        std::snprintf(text, sizeof(text), "Ran out of virtual channels. Sound will not be played.");
        mode = kLogWarning;
    }
    else if (result == sound::kErrNotReady)
    {
        std::snprintf(text, sizeof(text), "Streaming system overload -- deferring playback. FMOD Error: %s",
                      SoundErrorString(result));
        mode = kLogWarning;
    }
    else
        std::snprintf(text, sizeof(text), "Sound could not be played. FMOD Error: %s", SoundErrorString(result));
    LogMessage(text, 0, "", __LINE__, mode, ClipInstanceID(instance));
}

// SoundHandle -------------------------------------------------------------------------------

SoundHandle::SoundHandle(Instance* instance) : m_Data(instance != nullptr ? instance->m_Block : nullptr)
{
    // An instance already detached by Dispose has no block, so a handle made from it is empty.
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle::SoundHandle(const SoundHandle& other) : m_Data(other.m_Data)
{
    if (m_Data != nullptr)
        m_Data->AddRef();
}

SoundHandle& SoundHandle::operator=(const SoundHandle& other)
{
    AssertAudioMainThread("void SoundHandle::operator=(const SoundHandle &)");
    // The new reference is taken before the old one is dropped, for self-assignment. With one
    // handle the count is 2; it goes to 3 and back to 2. Dropping first would reach 1 and hand the
    // sound to the manager for release.
    if (other.m_Data != nullptr)
        other.m_Data->AddRef();
    Drop();
    m_Data = other.m_Data;
    return *this;
}

SoundHandle::~SoundHandle()
{
    // An empty handle touches no sound: a clip released on the main thread may have its
    // destructor run on the batch-delete worker.
    if (m_Data != nullptr)
        AssertAudioMainThread("SoundHandle::~SoundHandle()");
    Drop();
}

void SoundHandle::Drop()
{
    WeakPtrSharedDataOf<Instance>* data = m_Data;
    m_Data = nullptr;
    if (data == nullptr)
        return;
    // The target is read while this handle's reference still keeps the block alive. The instance
    // is asked only after the release, since its test needs the count without this handle.
    Instance* instance = data->GetTarget();
    data->Release();
    if (instance != nullptr)
        instance->ReleaseIfNotReferenced();
}

SoundHandle::LoadState SoundHandleAPI::GetLoadState() const
{
    AssertAudioMainThread("SoundHandle::LoadState SoundHandleAPI::GetLoadState() const");
    return m_LoadState;
}

SoundHandleAPI* SoundHandle::operator->() const
{
    AssertAudioMainThread("SoundHandleAPI *SoundHandle::operator->() const");
    return GetInstance();
}

SoundHandle::Instance* SoundHandle::GetInstance() const
{
    return m_Data != nullptr ? m_Data->GetTarget() : nullptr;
}

SoundChannel SoundHandle::CreateChannel(bool paused)
{
    AssertAudioMainThread("SoundChannel SoundHandle::CreateChannel(bool)");
    Instance* instance = GetInstance();
    if (instance == nullptr || instance->GetLoadState() == kLoadStateFailed)
        return SoundChannel();
    // Passes this handle by reference: for an exclusive sound that is busy, it refers to a
    // different instance afterwards.
    return instance->CreateChannel(*this, paused);
}

void SoundHandle::Release()
{
    AssertAudioMainThread("void SoundHandle::Release()");
    *this = SoundHandle();
}

// SoundHandle::Instance ---------------------------------------------------------------------

SoundHandle::Instance::Instance(sound::Mode mode, SoundClipLink* clip)
    : m_Clip(clip != nullptr ? WeakPtr<SoundClipLink>(clip->GetLinkBlock()) : WeakPtr<SoundClipLink>())
    , m_PrevInstance(this)
    , m_NextInstance(this)
    , m_Block(WeakPtrSharedDataOf<Instance>::Create(kMemAudio, this))
{
    m_ManagerNode.owner = this;
    m_UserData.tag = SoundInstanceUserDataTag();
    m_UserData.object = this;
    m_UserData.typeText = SoundInstanceUserDataText();
    m_Mode = mode;
}

SoundHandle::Instance::~Instance()
{
    AssertAudioMainThread("SoundHandle::Instance::~Instance()");
    // Each stop takes its channel instance out of the list (at once, or through the kit's end
    // callback from inside the stop).
    while (!m_Channels.empty())
    {
        SoundChannelInstance* channel = m_Channels.begin()->owner;
        channel->Stop();
        if (!m_Channels.empty() && m_Channels.begin()->owner == channel)
            channel->m_SoundNode.RemoveFromList();  // the kit refused the stop
    }
    if (m_Block != nullptr)
    {
        m_Block->TargetDestroyed();
        m_Block = nullptr;
    }
    // Does nothing harmful when Dispose has already run, as an instance outside a ring is linked
    // to itself.
    LeaveRing();
    // With m_FSB set, m_Sound is a sub-sound that goes with its parent, so just the parent is
    // released. ResolveSubSound clears m_FSB when the file itself is what plays, which keeps the
    // two cases apart.
    if (m_FSB != nullptr)
        SOUND_CHECK(kSoundManagerSource, m_FSB->release());
    else if (m_Sound != nullptr)
        SOUND_CHECK(kSoundManagerSource, m_Sound->release());
    m_ManagerNode.RemoveFromList();
    // A channel instance can outlive the sound if its stop was refused, so its node must not stay
    // linked to a list that is about to vanish.
    while (!m_PendingChannels.empty())
        m_PendingChannels.begin()->RemoveFromList();
}

void SoundHandle::Instance::LeaveRing()
{
    m_PrevInstance->m_NextInstance = m_NextInstance;
    m_NextInstance->m_PrevInstance = m_PrevInstance;
    m_PrevInstance = m_NextInstance = this;
}

// Joining C after A in the ring A, B gives A, C, B. The neighbour's back link is set before
// previous->m_NextInstance is overwritten, because it is reached through that pointer.
void SoundHandle::Instance::JoinRingAfter(Instance* previous)
{
    LeaveRing();
    m_PrevInstance = previous;
    m_NextInstance = previous->m_NextInstance;
    previous->m_NextInstance->m_PrevInstance = this;
    previous->m_NextInstance = this;
}

void SoundHandle::Instance::ResolveSubSound(LoadState withSubSound)
{
    sound::Sound* subSound = nullptr;
    int numSubSounds = 0;
    sound::Sound* sound = m_FSB;
    SOUND_CHECK(kSoundManagerSource, sound->getNumSubSounds(&numSubSounds));
    // A file without sub-sounds, or a sub-sound that can't be fetched, falls back to playing the
    // file as a whole.
    if (numSubSounds > 0 && m_FSB->getSubSound(m_SubSoundIndex, &subSound) != sound::kOK)
        subSound = nullptr;
    if (subSound != nullptr)
    {
        m_Sound = subSound;
        // The sub-sound has an open state of its own, so UpdateLoadState passes
        // kLoadStateLoadingSound here and polls m_Sound next.
        m_LoadState = withSubSound;
    }
    else
    {
        m_Sound = m_FSB;
        m_FSB = nullptr;
        m_LoadState = kLoadStateLoaded;
    }
}

void SoundHandle::Instance::UpdateLoadState()
{
    AssertAudioMainThread("void SoundHandle::Instance::UpdateLoadState()");
    sound::OpenState state = sound::kOpenStateLoading;
    if (m_LoadState == kLoadStateLoadingFSB)
    {
        // A failed query leaves the load state as it was, so the next call asks again; only a
        // reported open error makes the sound fail.
        if (m_FSB->getOpenState(&state, nullptr, nullptr, nullptr) != sound::kOK)
            return;
        if (state == sound::kOpenStateReady)
            ResolveSubSound(kLoadStateLoadingSound);
        else if (state == sound::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
    else if (m_LoadState == kLoadStateLoadingSound)
    {
        if (m_Sound->getOpenState(&state, nullptr, nullptr, nullptr) != sound::kOK)
            return;
        if (state == sound::kOpenStateReady)
        {
            // The kit keeps this pointer, not a copy, so m_UserData must stay in place as long as
            // the kit sound; the instance can't be copied.
            SOUND_CHECK(kSoundManagerSource, m_Sound->setUserData(&m_UserData));
            m_LoadState = kLoadStateLoaded;
        }
        else if (state == sound::kOpenStateError)
            m_LoadState = kLoadStateFailed;
    }
}

SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle& handle, bool paused)
{
    AssertAudioMainThread("SoundChannel SoundHandle::Instance::CreateChannel(SoundHandle &, bool)");
    SoundManager* manager = GetSoundManager();
    if (m_LoadState == kLoadStateFailed || manager == nullptr)
        return SoundChannel();
    if (m_Disposed)
    {
        ErrorString("Error: Trying to play disposed sound!\n");
        return SoundChannel();
    }
    // A parked channel counts as well, since it is already in m_Channels before it plays.
    if ((m_Flags & kSoundFlagExclusive) != 0 && !m_Channels.empty())
    {
        // The kit sound serves one channel at a time: another one is opened for the data.
        SoundHandle other =
            manager->GetHandle(m_Resource, m_SubSoundIndex, m_Mode, m_Flags, m_Clip.Get(), true);
        Instance* instance = other.GetInstance();
        if (instance == nullptr)
            return SoundChannel();
        instance->JoinRingAfter(this);
        if (instance->m_LoadState == kLoadStateFailed)
        {
            manager->DisposeSound(instance);
            return SoundChannel();
        }
        // The caller's handle moves to the new instance, so the channel created below refers to
        // the sound it really plays on.
        handle = other;
        if (instance->m_LoadState == kLoadStateLoaded)
            return instance->CreateChannel(handle, paused);
        SoundChannel channel = SoundChannel::Create(handle, paused);
        instance->m_PendingChannels.PushBack(channel->m_PendingNode);
        instance->m_Channels.PushBack(channel->m_SoundNode);
        return channel;
    }
    SoundChannel channel = SoundChannel::Create(handle, paused);
    if (m_LoadState != kLoadStateLoaded)
    {
        // Starts in the first update after the sound is ready.
        m_PendingChannels.PushBack(channel->m_PendingNode);
        m_Channels.PushBack(channel->m_SoundNode);
        return channel;
    }
    sound::Channel* fmodChannel = nullptr;
    // Started paused whatever the caller asked, so that the buffered parameters reach the channel
    // before it is heard. The caller's own choice went to SoundChannel::Create.
    const sound::Result result = manager->GetSystem()->playSound(sound::kChannelFree, m_Sound, true, &fmodChannel);
    // Success without a channel is treated as a refusal too.
    if (result == sound::kOK && fmodChannel != nullptr)
    {
        channel->SetFMODChannel(fmodChannel);
        m_Channels.PushBack(channel->m_SoundNode);
        return channel;
    }
    LogSoundPlayFailure(result, *this);
    if (result == sound::kErrNotReady)
    {
        // The play is kept and waits like one on a sound still opening; the caller gets a valid
        // channel.
        m_PendingChannels.PushBack(channel->m_PendingNode);
        m_Channels.PushBack(channel->m_SoundNode);
        return channel;
    }
    // Nothing else would ever end the refused play's instance.
    channel->Stop();
    return SoundChannel();
}

void SoundHandle::Instance::Dispose()
{
    AssertAudioMainThread("void SoundHandle::Instance::Dispose()");
    // Holds the count above 1 while the channels stop. Otherwise a channel dropping the last
    // handle would send the instance to the manager in the middle of the loop.
    SoundHandle keep(this);
    while (!m_Channels.empty())
    {
        SoundChannelInstance* channel = m_Channels.begin()->owner;
        channel->Stop();
        // A channel still at the front after its stop is unlinked by hand, or the loop would never
        // end.
        if (!m_Channels.empty() && m_Channels.begin()->owner == channel)
            channel->m_SoundNode.RemoveFromList();
    }
    // From here on the instance has no block, so ReleaseIfNotReferenced returns at once and can't
    // queue it a second time.
    if (m_Block != nullptr)
    {
        m_Block->TargetDestroyed();
        m_Block = nullptr;
    }
    LeaveRing();
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}

void SoundHandle::Instance::ReleaseIfNotReferenced()
{
    AssertAudioMainThread("void SoundHandle::Instance::ReleaseIfNotReferenced()");
    if (m_Block == nullptr || m_Block->GetRefCount() != 1)
        return;
    // A sound still opening is kept even without handles; the test has to be repeated once it is
    // loaded or has failed.
    if (m_LoadState != kLoadStateLoaded && m_LoadState != kLoadStateFailed)
        return;
    if (SoundManager* manager = GetSoundManager())
        manager->DisposeSound(this);
}
