// AudioSource playback: play, one-shots, stop, pause, the dry and wet groups under the
// output, the filters of the GameObject, and the per-update writing of the parameter cache.
#include "audio/sources/AudioSource.h"
#include "audio/video/VideoAudioSourceData.h"

#include <algorithm>
#include <cmath>

#include "audio/clips/AudioClip.h"
#include "audio/core/AudioLog.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/effects/SpatializerData.h"
#include "audio/listener/AudioCustomFilter.h"
#include "audio/listener/AudioListener.h"
#include "audio/manager/AudioManager.h"
#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "sound/Channel.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/Result.h"
#include "sound/System.h"

namespace
{
// Shared by all sources. Each callback is tested for null before use, so without a mixer the
// sources fall back to the manager's own groups.
AudioMixerGroupRouting gRouting;

constexpr const char* kAmbisonicPlayWarning =
    "Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
    "attenuation, and SetSpatializerFloat script calls may not work as expected.";
constexpr const char* kAmbisonicOneShotWarning =
    "Playing an ambisonic audio clip on a spatialized audio source is not expected. Spatialization, distance "
    "attenuation, and SetSpatializerFloat script calls will not work as expected.";
constexpr const char* kSpatializerFailedWarning =
    "Audio source failed to initialize audio spatializer. Please check that the project audio settings and make sure "
    "that the selected spatializer is compatible with the target.";
constexpr const char* kSpatializerMissingWarning =
    "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
    "settings, but the associated plugin was not found or initialized properly. Please make sure that the selected "
    "spatializer is compatible with the target.";

// A handle can stop being valid between two updates; UpdateSource relies on this to notice that a
// one-shot has finished.
bool IsLive(const SoundChannel& channel)
{
    return channel.IsValid();
}

// The null test has to come first, since the other two conditions call into the manager.
bool AudioRuns()
{
    AudioManager* manager = GetAudioManager();
    return manager != nullptr && !manager->IsAudioDisabled() && manager->GetFMODSystem() != nullptr;
}
} // namespace

void SetAudioMixerGroupRouting(const AudioMixerGroupRouting& routing) { gRouting = routing; }

AudioSource::~AudioSource()
{
    // Filters it carried must not reach back to it.
    AudioCustomFilter::ForEach([this](AudioCustomFilter& filter) {
        // Sources on one object share its filters, so a filter that now points at another source
        // is left alone.
        if (filter.m_Source == this)
            filter.m_Source = nullptr;
    });
    m_ExtensionProperties.Free();
    m_UpdateChannels.clear_dealloc();
    scheduledNode.RemoveFromList();
    m_Channel = SoundChannel();
    // FreeOneShot unlinks the head before deleting it, so each pass shortens the list and the loop
    // ends.
    while (!m_OneShots.empty())
        FreeOneShot(m_OneShots.begin()->owner);
    ReleaseVideoAudio();
}

void AudioSource::MainThreadCleanup()
{
    // Video tracks go first: ReleaseWhenIdle(false) returns early while any are linked, and the
    // source would then stay registered with the manager.
    ReleaseVideoAudio();
    ReleaseWhenIdle(false);
    Super::MainThreadCleanup();
}

AudioClip* AudioSource::GetAudioClip() const
{
    // The clip is held by instance ID and looked up on each call, so an ID that resolves to
    // nothing, or to an object of another type, gives null instead of a bad cast.
    Object* object = PPtrToObject(m_audioClip.m_InstanceID);
    return object != nullptr && object->Is<AudioClip>() ? static_cast<AudioClip*>(object) : nullptr;
}

bool AudioSource::IsActiveAndEnabled() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr && go->IsActive() && GetEnabled();
}

// Makes a record that plays one video track through this source's groups. Returns null when audio
// is not running, the format has no ring capacity or the record fails to start; callers must
// handle that.
VideoAudioSourceData* AudioSource::CreateVideoAudioData(uint16_t channels, uint32_t sampleRate)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    // A capacity of zero marks a format the ring cannot hold. Testing it here means nothing has
    // been allocated or created yet on this path.
    if (VideoAudioSourceData::RingCapacity(channels, sampleRate) == 0)
    {
        ErrorStringMsg("VideoPlayback audio track format not supported: %u channels at %u Hz", unsigned(channels),
                       unsigned(sampleRate));
        return nullptr;
    }
    // m_dryGroup must exist before the started channel is attached to it below.
    CreateGroups();
    VideoAudioSourceData* data = TOLVA_NEW(VideoAudioSourceData, kMemAudio)(channels, sampleRate);
    if (!data->Start(*manager->GetFMODSystem()))
    {
        // The record is not linked into m_VideoAudio yet, so it can be deleted without unlinking.
        TOLVA_DELETE(data, kMemAudio);
        return nullptr;
    }
    m_VideoAudio.PushFront(data->m_SourceNode);
    CheckSoundResult(data->GetChannel()->setChannelGroup(m_dryGroup), __FILE__, __LINE__,
                     "data->channel->setChannelGroup(m_dryGroup)");
    ApplyFilters();
    ApplyProperties();
    ApplyCachedParameters(data->GetChannel());
    // A source that plays nothing itself may be outside the manager's list, yet the track needs
    // the per-update parameters, so it is registered here.
    if (!sourceNode.IsInList())
        manager->AddSource(*this);
    return data;
}

int32_t AudioSource::GetVideoAudioCount() const
{
    int32_t count = 0;
    for (const IntrusiveListNode<VideoAudioSourceData>* node = m_VideoAudio.begin(); node != m_VideoAudio.end(); node = node->next)
        ++count;
    return count;
}

// The records stay with the video player, which destroys them; they only lose their channel
// and unit here and are marked detached so no more samples are pushed.
void AudioSource::ReleaseVideoAudio()
{
    while (!m_VideoAudio.empty())
    {
        // Unlinking the head after releasing it is what moves the loop on.
        VideoAudioSourceData* data = m_VideoAudio.begin()->owner;
        data->Release();
        data->m_SourceNode.RemoveFromList();
    }
}

int32_t AudioSource::GetOneShotCount() const
{
    int32_t count = 0;
    for (const IntrusiveListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end(); node = node->next)
        ++count;
    return count;
}

void AudioSource::FreeOneShot(OneShot* shot)
{
    // Unlink before deleting, so m_OneShots never holds a node in freed memory.
    shot->node.RemoveFromList();
    TOLVA_DELETE(shot, kMemAudio);
}

// Groups and filters --------------------------------------------------------------------------

void AudioSource::CreateGroups()
{
    // Safe to repeat: the groups are made once, the spatializer unit is brought into line with
    // Spatialize, and SetupGroups then repairs the parent links. Making filters on the way can run
    // scripts.
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    sound::System* system = manager->GetFMODSystem();
    // Testing the dry group alone is enough because both groups are created together here and
    // cleared together in ReleaseFMODResources.
    if (m_dryGroup == nullptr)
    {
        CheckSoundResult(system->createChannelGroup("ASrcDryGroup", &m_dryGroup), __FILE__, __LINE__,
                         "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcDryGroup\", &m_dryGroup)");
        CheckSoundResult(system->createChannelGroup("ASrcWetGroup", &m_wetGroup), __FILE__, __LINE__,
                         "GetAudioManager().GetFMODSystem()->createChannelGroup(\"ASrcWetGroup\", &m_wetGroup)");
    }
    if (!Spatialize)
    {
        // The data pointer came out of CreateEffectDSP along with the unit, so it is dropped
        // before the unit is released and UpdateSource cannot write matrices through it.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
            m_SpatializerDSP->release();
        m_SpatializerDSP = nullptr;
    }
    else if (m_SpatializerDSP == nullptr && manager->HasSpatializerPlugin())
    {
        if (AudioEffectDefinitionHolder* plugin = manager->FindSpatializerPlugin())
        {
            void* data = nullptr;
            // On failure the unit stays null, so the next CreateGroups call tries again.
            m_SpatializerDSP = CreateEffectDSP(*plugin, system, nullptr, nullptr, nullptr, &data);
            m_SpatializerData = static_cast<SpatializerData*>(data);
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
                AudioWarningWithContext(this, kSpatializerFailedWarning);
        }
        else
        {
            AudioWarningWithContext(this, kSpatializerMissingWarning);
        }
    }
    SetupGroups();
    // A mixer the source plays into runs again, and so does everything downstream of it.
    if (OutputAudioMixerGroup.m_InstanceID != 0 && gRouting.resumeChain != nullptr)
        gRouting.resumeChain(OutputAudioMixerGroup.m_InstanceID);
}

// Picks the parent for the source's groups. A mixer group wins if its ID resolves; otherwise two
// flags choose one of four manager groups. With BypassListenerEffects false and
// m_IgnoreListenerVolume true, for example, the result is the FX_IgnoreVolume group.
sound::ChannelGroup* AudioSource::GetOutputGroup() const
{
    if (OutputAudioMixerGroup.m_InstanceID != 0 && gRouting.findOutputGroup != nullptr)
        if (sound::ChannelGroup* group = gRouting.findOutputGroup(OutputAudioMixerGroup.m_InstanceID))
            return group;
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return nullptr;
    if (!BypassListenerEffects)
        return m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume() : manager->GetChannelGroup_FX_UseVolume();
    return m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume() : manager->GetChannelGroup_NoFX_UseVolume();
}

// Normally sound runs from the channel to the dry group, the wet group and then the output. With
// BypassEffects the dry group hangs directly under the output, so its sound never passes the units
// on the wet group.
void AudioSource::SetupGroups()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    sound::ChannelGroup* output = GetOutputGroup();
    if (output == nullptr)
        return;
    // The present parent is read first so that a group already in the right place is not added
    // again; this method runs on every ApplyProperties call.
    sound::ChannelGroup* parent = nullptr;
    CheckSoundResult(m_dryGroup->getParentGroup(&parent), __FILE__, __LINE__, "m_dryGroup->getParentGroup(&parentGroup)");
    if (BypassEffects)
    {
        if (parent != output)
            CheckSoundResult(output->addGroup(m_dryGroup), __FILE__, __LINE__, "newParentGroup->addGroup(m_dryGroup)");
    }
    else if (parent != m_wetGroup)
    {
        CheckSoundResult(m_wetGroup->addGroup(m_dryGroup), __FILE__, __LINE__, "m_wetGroup->addGroup(m_dryGroup)");
    }
    // Reset because the variable is reused: if the query fails, the dry group's parent must not be
    // mistaken for the wet group's.
    parent = nullptr;
    CheckSoundResult(m_wetGroup->getParentGroup(&parent), __FILE__, __LINE__, "m_wetGroup->getParentGroup(&parentGroup)");
    if (parent != output)
        CheckSoundResult(output->addGroup(m_wetGroup), __FILE__, __LINE__, "newParentGroup->addGroup(m_wetGroup)");
    ApplyFilters();
}

GameObject* AudioSource::GetLiveGameObject() const
{
    // Until AwakeAfterLoad has recorded an ID, the pointer is taken as it is. After that, the
    // object must still be alive under that ID, which guards teardown when the GameObject may go
    // before its source.
    GameObject* go = GetGameObjectPtr();
    return go != nullptr && (m_AwokenGameObjectID == 0 || IsObjectAlive(m_AwokenGameObjectID, go)) ? go : nullptr;
}

// Collects the units of the object's filters in component order. With create set, missing units
// are made, which can run scripts; without it, only existing script filters are asked. An early
// return leaves the units found so far in the list.
void AudioSource::GetFilterDSPs(dynamic_array<sound::DSP*>& out, bool create)
{
    out.clear();
    GameObject* go = GetLiveGameObject();
    const AudioFilterScriptCalls& calls = GetAudioFilterScriptCalls();
    if (go == nullptr)
        return;
    // Taken before the loop, because after a script has run the members of this source may no
    // longer be readable.
    const int32_t id = GetInstanceID();
    for (int i = 0; i < go->GetComponentCount(); ++i)
    {
        Tolva::Component& component = go->GetComponentAtIndex(i);
        sound::DSP* dsp = nullptr;
        if (create && calls.getOrCreateFilterDSP != nullptr)
            dsp = calls.getOrCreateFilterDSP(component);
        else if (calls.getFilter != nullptr)
            if (AudioCustomFilter* filter = calls.getFilter(component))
                dsp = filter->GetDSP();
        // Making a filter may run a script: stop if it took this source or the list away.
        if (PPtrToObject(id) != this || i >= go->GetComponentCount())
            return;
        if (dsp != nullptr)
            out.push_back(dsp);
    }
}

// Puts the filter units on the wet group and the spatializer on the wet or dry group. Each unit is
// removed before it is added, so repeated calls move units and never stack them twice.
void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<sound::DSP*> dsps(kMemTempAlloc);
    GetFilterDSPs(dsps, true);
    for (sound::DSP* dsp : dsps)
    {
        // This unit is the source's sound, not an effect on it; moving it to the wet group would
        // take it away from its channel.
        if (dsp == m_PlayingDSP)
            continue;
        AudioCustomFilter* filter = GetFilterOfDSP(dsp);
        // The listener has claimed this filter and processes with it, so it is not pulled into a
        // source's chain.
        if (filter != nullptr && filter->m_Listener != nullptr)
            continue;
        // Sources of one object share its filters: one that another source plays as its sound
        // stays with that source, which the filter stops when it goes.
        if (filter != nullptr && filter->m_Source != nullptr && filter->m_Source->m_PlayingDSP == dsp)
            continue;
        // Marks ownership, which the destructor and ReleaseFMODResources check before they let go
        // of a filter.
        if (filter != nullptr)
            filter->m_Source = this;
        CheckSoundResult(dsp->remove(), __FILE__, __LINE__, "dsp->remove()");
        CheckSoundResult(m_wetGroup->addDSP(dsp, 0), __FILE__, __LINE__, "m_wetGroup->addDSP(dsp, 0)");
    }
    if (m_SpatializerDSP != nullptr)
    {
        CheckSoundResult(m_SpatializerDSP->remove(), __FILE__, __LINE__, "m_SpatializerDSP->remove()");
        // While effects are bypassed the dry group no longer feeds the wet one, so a spatializer
        // there would go unheard. With BypassEffects and SpatializePostEffects both true, it
        // therefore goes on the dry group.
        if (!BypassEffects && SpatializePostEffects)
            CheckSoundResult(m_wetGroup->addDSP(m_SpatializerDSP, NULL), __FILE__, __LINE__,
                             "m_wetGroup->addDSP(m_SpatializerDSP, NULL)");
        else
            CheckSoundResult(m_dryGroup->addDSP(m_SpatializerDSP, NULL), __FILE__, __LINE__,
                             "m_dryGroup->addDSP(m_SpatializerDSP, NULL)");
    }
    // Units that were just created or moved have to take on the active state chosen by the last
    // UpdateSource.
    SetEffectsActive(!m_EffectsVirtual);
}

void AudioSource::SetEffectsActive(bool active)
{
    // The spatializer follows the active flag alone. BypassEffects does not switch it off, since
    // ApplyFilters has then moved it to the dry group.
    if (m_SpatializerDSP != nullptr)
        CheckSoundResult(m_SpatializerDSP->setActive(active), __FILE__, __LINE__, "m_SpatializerDSP->setActive(active)");
    // Built-in filter units (those without a script filter) run only while effects are
    // active and not bypassed; script filters are left as they are.
    dynamic_array<sound::DSP*> dsps(kMemTempAlloc);
    GetFilterDSPs(dsps, true);
    for (sound::DSP* dsp : dsps)
        if (GetFilterOfDSP(dsp) == nullptr)
            dsp->setActive(active && !BypassEffects);
}

// Brings the serialized fields into range and pushes them to the groups and live channels. Fields
// can be loaded or set without passing a setter, so the limits are enforced again here.
void AudioSource::ApplyProperties()
{
    SetupGroups();
    DopplerLevel = std::clamp(DopplerLevel, 0.0f, 5.0f);
    // Passing the field to its own setter applies the clip's pitch rules and updates the live
    // channels.
    SetPitch(m_Pitch);
    Priority = std::clamp(Priority, 0, 256);
    if (MinDistance < 0.0f)
        MinDistance = 0.0f;
    // Runs after MinDistance is corrected, so the pair ends up ordered and not negative: -2 and -5
    // become 0 and 0.
    if (MaxDistance < MinDistance)
        MaxDistance = MinDistance;
    Pan2D = std::clamp(Pan2D, -1.0f, 1.0f);
    m_Volume = std::clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(Loop);
    // With an unchanged value this does work only if the flag and the spatializer unit disagree,
    // for instance just after loading.
    SetSpatialize(Spatialize);
    // Comes last so that the cache is filled from the corrected values.
    UpdateParameterCache();
}

// Playback ----------------------------------------------------------------------------------

void AudioSource::SendPlayNotification()
{
    if (const AudioManagerHooks& hooks = GetAudioManagerHooks(); hooks.invokeOnAudioSourcePlay != nullptr)
        hooks.invokeOnAudioSourcePlay(*this);
}

// A paused channel resumes, a running one is stopped and started afresh, and without a clip the
// object's first filter unit becomes the sound. New channels get their group, filters and
// parameters before ScheduleSource receives the time. Early returns skip the play notification,
// but a clip that yields no channel still reaches it.
void AudioSource::Play(double time)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (!IsActiveAndEnabled())
    {
        AudioWarningWithContext(this, kDisabledMessage);
        return;
    }
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->IsAmbisonic() && Spatialize)
        AudioWarningWithContext(this, kAmbisonicPlayWarning);
    CreateGroups();
    // The channel is made from the clip's sound, so loading is requested before CreateChannel.
    if (clip != nullptr && !clip->GetSound().IsValid())
        clip->LoadAudioData();

    if (IsLive(m_Channel))
    {
        // CreateGroups may just have made a new dry group, so an existing channel is attached
        // again before it resumes.
        CheckSoundResult(m_Channel->setChannelGroup(m_dryGroup), __FILE__, __LINE__, "m_Channel->setChannelGroup(m_dryGroup)");
        if (m_Channel->m_Paused)
        {
            // A paused source resumes where it is; nothing is scheduled.
            ApplyProperties();
            ApplyCachedParameters(m_Channel);
            m_PauseRequested = false;
            UpdatePauseState();
            return;
        }
        // Passing false lets one-shots ring on; only the main sound restarts.
        Stop(false);
    }

    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true, 0);
        if (IsLive(m_Channel))
            clip->AddStartedChannel();
    }
    else
    {
        // The sound then comes from a filter script that generates samples, and the first unit in
        // component order is used.
        dynamic_array<sound::DSP*> dsps(kMemTempAlloc);
        GetFilterDSPs(dsps, true);
        if (!dsps.empty())
        {
            sound::DSP* dsp = dsps[0];
            AudioCustomFilter* filter = GetFilterOfDSP(dsp);
            // A unit without a script filter is not played. The warning is logged, m_Channel stays
            // invalid, and control falls through to the notification.
            if (filter == nullptr)
            {
                LogMessageFormat(kLogWarning, __LINE__, kOnlyCustomFiltersMessage, GetGameObject().GetName());
            }
            else if (filter->m_Listener != nullptr)
            {
                AudioWarningWithContext(this, AudioListener::kSharedFilterWarning);
                return;
            }
            else
            {
                // Kept so that a refused play can hand the filter back to whichever source held
                // it.
                AudioSource* const previousSource = filter->m_Source;
                filter->m_Source = this;
                m_PlayingDSP = dsp;
                // The unit may sit on a wet group as an effect; it has to leave that chain before
                // it plays as a sound.
                CheckSoundResult(dsp->remove(), __FILE__, __LINE__, "m_PlayingDSP->remove()");
                sound::System* system = manager->GetFMODSystem();
                sound::Channel* fmodChannel = nullptr;
                // The true argument starts the channel paused, so it stays silent while mode, rate
                // and group are set.
                const sound::Result result = system->playDSP(sound::kChannelFree, dsp, true, &fmodChannel);
                if (result != sound::kOK)
                {
                    // A refused play records nothing: another source of the object may play the
                    // filter, and it is that source the filter stops when it goes.
                    m_PlayingDSP = nullptr;
                    filter->m_Source = previousSource;
                }
                // Running out of channels is an expected condition and gets a warning; other
                // failures are reported as errors.
                if (result == sound::kErrChannelAlloc)
                {
                    WarningString("Ran out of virtual channels. Sound will not be played.");
                    return;
                }
                if (result != sound::kOK)
                {
                    ErrorStringMsg("Sound could not be played. FMOD Error: %s", SoundErrorString(result));
                    return;
                }
                CheckSoundResult(fmodChannel->setMode(sound::kSoftware | sound::kMode3D | sound::kLoopNormal), __FILE__,
                                 __LINE__, "fmodChannel->setMode(mode)");
                // A generated sound has no sample rate of its own, so the channel runs at the
                // mixer's output rate: at 48000 Hz output its frequency is set to 48000.
                int rate = 0;
                CheckSoundResult(system->getSoftwareFormat(&rate, NULL, NULL, NULL, NULL, NULL), __FILE__, __LINE__,
                                 "GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, "
                                 "NULL, NULL)");
                CheckSoundResult(fmodChannel->setFrequency(float(rate)), __FILE__, __LINE__,
                                 "fmodChannel->setFrequency(samplerate)");
                // The sound handle is empty because no clip stands behind this channel.
                m_Channel = SoundChannel::Create(SoundHandle(), true);
                m_Channel->SetFMODChannel(fmodChannel);
            }
        }
    }

    if (IsLive(m_Channel))
    {
        CheckSoundResult(m_Channel->setChannelGroup(m_dryGroup), __FILE__, __LINE__, "m_Channel->setChannelGroup(m_dryGroup)");
        if (clip != nullptr && clip->IsAmbisonic())
            SetupAmbisonicDecoder(m_Channel);
        // Follows the setting of m_PlayingDSP, so a unit that plays as the sound is skipped here
        // and stays on its channel.
        ApplyFilters();
        ApplyProperties();
        ApplyCachedParameters(m_Channel);
        m_PauseRequested = false;
        // Checked again because applying filters and properties can run scripts, and those may
        // have stopped this channel.
        if (IsLive(m_Channel))
        {
            m_Channel->SetPositionPCM(m_StartSample);
            manager->ScheduleSource(*this, time);
        }
    }
    SendPlayNotification();
}

// Sets the clock at which the channel starts. The 64-bit value is passed as two halves: 4294967312
// goes in as high 1 and low 16.
void AudioSource::StartScheduled(uint64_t startClock)
{
    if (!IsLive(m_Channel))
        return;
    m_Channel->setDelay(sound::kDelayDSPClockStart, uint32_t(startClock >> 32), uint32_t(startClock));
    // Tells ShiftScheduledTimes that there is a start time to move after a pause.
    m_HasScheduledStart = true;
}

// Plays the clip on a channel of its own next to the main sound, so several can overlap. The
// record lives in m_OneShots until Stop, the destructor or the first UpdateSource after the
// channel ends frees it.
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    if (!IsActiveAndEnabled())
    {
        AudioWarningWithContext(this, kDisabledMessage);
        return;
    }
    if (clip.IsAmbisonic() && Spatialize)
        AudioWarningWithContext(this, kAmbisonicOneShotWarning);
    // CreateGroups can run scripts through the filters, so the ID is taken beforehand and checked
    // afterwards.
    const int32_t clipID = clip.GetInstanceID();
    CreateGroups();
    if (!clip.GetSound().IsValid())
        clip.LoadAudioData();
    if (PPtrToObject(clipID) != &clip)
        return;

    OneShot* shot = TOLVA_NEW(OneShot, kMemAudio)();
    shot->node.owner = shot;
    shot->channel = clip.CreateChannel(true, 0);
    if (!IsLive(shot->channel))
    {
        // Not linked yet, so a plain delete is right here and FreeOneShot is not needed.
        TOLVA_DELETE(shot, kMemAudio);
        return;
    }
    clip.AddStartedChannel();
    SoundChannelInstance& channel = *shot->channel.Get();
    channel.m_ChannelFlags |= 1u;
    // The scale is kept on the channel, apart from the source's m_Volume, so each overlapping
    // one-shot keeps its own loudness.
    channel.m_OneShotVolume = volumeScale;
    channel.UpdateVolume();
    channel.SetLoop(false);
    if (clip.IsAmbisonic())
        SetupAmbisonicDecoder(shot->channel);
    ApplyFilters();
    CheckSoundResult(channel.setChannelGroup(m_dryGroup), __FILE__, __LINE__, "channel->setChannelGroup(m_dryGroup)");
    // Gives the channel its place before it is heard, without waiting for the next update.
    if (const Transform* transform = QueryTransform())
    {
        const Vector3f p = transform->GetPosition();
        const sound::Vector position{p.x, p.y, p.z};
        channel.set3DAttributes(&position, NULL);
    }
    // Linked before ApplyProperties so that SetPitch, which walks this list, reaches the new
    // channel too.
    m_OneShots.PushFront(shot->node);
    ApplyProperties();
    ApplyCachedParameters(shot->channel);
    // Unlinking first keeps the node from being linked twice when the source is already
    // registered.
    sourceNode.RemoveFromList();
    manager->AddSource(*this);
    // The pause request is shared by all channels of the source, so a one-shot also resumes a main
    // sound that was halted by Pause.
    m_PauseRequested = false;
    UpdatePauseState();
    SendPlayNotification();
}

// Ends the main sound and, on request, the one-shots. Pending and scheduled starts are cancelled
// first, so a stopped source does not start by itself on a later update.
void AudioSource::Stop(bool stopOneShots)
{
    m_PendingPlayOnAwake = false;
    m_HasScheduledStart = false;
    m_HasScheduledEnd = false;
    if (m_Channel.IsValid())
    {
        // The member is cleared before the channel is stopped, so code that runs during the stop
        // finds this source without a channel. The local copy keeps the handle usable.
        SoundChannel channel = m_Channel;
        m_Channel = SoundChannel();
        channel->Stop();
    }
    if (stopOneShots)
    {
        while (!m_OneShots.empty())
        {
            // The same order as above: the record is gone from the list before its channel stops.
            OneShot* shot = m_OneShots.begin()->owner;
            SoundChannel channel = shot->channel;
            FreeOneShot(shot);
            if (channel.IsValid())
                channel->Stop();
        }
    }
    if (m_PlayingDSP != nullptr)
    {
        // Once cleared, ApplyFilters no longer skips this unit and can use it as an effect again.
        sound::DSP* dsp = m_PlayingDSP;
        m_PlayingDSP = nullptr;
        CheckSoundResult(dsp->remove(), __FILE__, __LINE__, "m_PlayingDSP->remove()");
        AudioCustomFilter* filter = nullptr;
        CheckSoundResult(dsp->getUserData((void**)&filter), __FILE__, __LINE__, "m_PlayingDSP->getUserData((void**)&filter)");
        // The filter may have passed to another source meanwhile; only this source's own claim is
        // given up.
        if (filter != nullptr && filter->m_Source == this)
            filter->m_Source = nullptr;
    }
    // Does nothing if one-shots were left ringing or video tracks remain.
    ReleaseWhenIdle(false);
}

// Takes filter units out of the chains and leaves the manager once nothing plays. The force flag
// overrides only the video tracks; a live channel or a linked one-shot still keeps the source
// registered.
void AudioSource::ReleaseWhenIdle(bool force)
{
    // Video audio alone keeps a source without channels busy, unless it is leaving the manager.
    if (IsLive(m_Channel) || !m_OneShots.empty() || (!force && !m_VideoAudio.empty()))
        return;
    dynamic_array<sound::DSP*> dsps(kMemTempAlloc);
    // Passing false avoids creating units, and running scripts, only to remove them again.
    GetFilterDSPs(dsps, false);
    for (sound::DSP* dsp : dsps)
    {
        AudioCustomFilter* filter = GetFilterOfDSP(dsp);
        if (filter != nullptr && filter->m_Listener != nullptr)
            continue;
        CheckSoundResult(dsp->remove(), __FILE__, __LINE__, "dsp->remove()");
    }
    if (AudioManager* manager = GetAudioManager())
        manager->RemoveSource(*this);
    else
    {
        // Without a manager to do it, the source unlinks itself from both lists.
        sourceNode.RemoveFromList();
        scheduledNode.RemoveFromList();
    }
}

void AudioSource::Pause()
{
    m_PauseRequested = true;
    UpdatePauseState();
}

void AudioSource::UnPause()
{
    m_PauseRequested = false;
    UpdatePauseState();
}

// Two causes silence a source: the manager's pause, which m_IgnoreListenerPause can affect, and
// the source's own request. Either pauses the channels, but only the manager's pause moves
// scheduled times.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    const bool paused = manager->IsPaused(m_IgnoreListenerPause);
    const uint64_t now = manager->GetDSPClock();
    // Zero stands for not being in a manager pause; otherwise this holds the clock at which it
    // began. A pause from 48000 to 96000 shifts by 48000, so a start planned for 100000 moves to
    // 148000.
    if (paused && m_PauseStartClock == 0)
        m_PauseStartClock = now;
    else if (!paused && m_PauseStartClock != 0)
    {
        if (m_HasScheduledStart || m_HasScheduledEnd)
            ShiftScheduledTimes(now - m_PauseStartClock);
        m_PauseStartClock = 0;
    }
    const bool channelPaused = paused || m_PauseRequested;
    if (IsLive(m_Channel))
    {
        m_Channel->m_Paused = channelPaused;
        m_Channel->UpdatePauseState();
    }
    for (IntrusiveListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end(); node = node->next)
        if (IsLive(node->owner->channel))
        {
            node->owner->channel->m_Paused = channelPaused;
            node->owner->channel->UpdatePauseState();
        }
}

// Moves the scheduled start and end of the main channel later by the given number of clock ticks.
// One-shots are not scheduled, so they are left out.
void AudioSource::ShiftScheduledTimes(uint64_t ticks)
{
    if (!IsLive(m_Channel))
        return;
    for (sound::DelayType type : {sound::kDelayDSPClockStart, sound::kDelayDSPClockEnd})
    {
        // A time that was never set is skipped; otherwise adding ticks to it would create a
        // schedule.
        if ((type == sound::kDelayDSPClockStart && !m_HasScheduledStart) || (type == sound::kDelayDSPClockEnd && !m_HasScheduledEnd))
            continue;
        unsigned int high = 0, low = 0;
        m_Channel->getDelay(type, &high, &low);
        // Joining the halves before adding lets the carry through: low 0xFFFFFFF0 plus 0x20 gives
        // low 0x10 and raises high by one.
        const uint64_t clock = ((uint64_t(high) << 32) | low) + ticks;
        m_Channel->setDelay(type, uint32_t(clock >> 32), uint32_t(clock));
    }
}

// A scheduled source counts as playing before it is heard. One-shots count as long as they are
// linked, so one that has ended still reports true until UpdateSource frees it.
bool AudioSource::IsPlaying() const
{
    if (scheduledNode.IsInList() && !m_PauseRequested)
        return true;
    if (!m_OneShots.empty() && !m_PauseRequested)
        return true;
    if (!IsLive(m_Channel) || m_Channel->m_Paused)
        return false;
    bool playing = false;
    m_Channel->isPlaying(&playing);
    // A channel whose start is still pending may not be reported as playing yet, so it is asked
    // separately.
    return playing || m_Channel->IsPendingStart();
}

// A rejected value leaves the old pitch in place. An accepted one is stored even when nothing
// plays, and reaches a later channel when Play calls ApplyProperties.
void AudioSource::SetPitch(float pitch)
{
    if (std::isinf(pitch))
    {
        AudioWarningWithContext(this, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!");
        return;
    }
    // NaN fails every comparison, so the negative test and the clamp below would both let it
    // through.
    if (std::isnan(pitch))
    {
        AudioWarningWithContext(this, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!");
        return;
    }
    if (AudioClip* clip = GetAudioClip())
    {
        // Running backwards needs samples that can be read in any order. A compressed clip that is
        // not decompressed on load keeps its old pitch when given -1, while an uncompressed one
        // accepts it.
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != kLoadTypeDecompressOnLoad)
        {
            AudioWarningWithContext(this, "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! "
                                          "This is only supported for AudioClips which are stored in an uncompressed "
                                          "format or will be decompressed at load time.");
            return;
        }
        // A video's sound track cannot run backwards and its stream keeps up only so far.
        if (clip->GetVideoSource() != nullptr)
            pitch = std::clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    if (IsLive(m_Channel))
    {
        m_Channel->m_Pitch = pitch;
        m_Channel->UpdatePitch();
    }
    for (IntrusiveListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end(); node = node->next)
        if (IsLive(node->owner->channel))
        {
            node->owner->channel->m_Pitch = pitch;
            node->owner->channel->UpdatePitch();
        }
}

// Only the field changes; unlike SetPitch, this does not touch the live channels.
void AudioSource::SetVolume(float volume)
{
    m_Volume = std::clamp(volume, 0.0f, 1.0f);
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    if (IsLive(m_Channel))
        m_Channel->SetLoop(loop);
    // One-shots never loop, whatever the source is set to; a looping one would never end and never
    // be freed.
    for (IntrusiveListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end(); node = node->next)
        if (IsLive(node->owner->channel))
            node->owner->channel->SetLoop(false);
}

// Stores the flag and creates or releases the spatializer unit when the two disagree. CreateGroups
// does not call ApplyProperties, so being called from there cannot recurse.
void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = Spatialize != spatialize;
    Spatialize = spatialize;
    bool ranCreate = false;
    if (spatialize != (m_SpatializerDSP != nullptr) && AudioRuns())
    {
        CreateGroups();
        ranCreate = true;
    }
    // The count also rises when the flag stayed the same but CreateGroups ran, for example when
    // Spatialize was loaded as true and no unit existed yet.
    if (changed || ranCreate)
        ++cache.spatializeChangeCount;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // A null clip becomes ID 0. Setting the same clip again returns early and does not interrupt
    // playback.
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.m_InstanceID)
        return;
    // Stopping comes before the change, so nothing from the old clip, one-shots included, plays on
    // under the new one.
    Stop(true);
    m_audioClip.m_InstanceID = id;
}

// Life cycle and updates -------------------------------------------------------------------------

void AudioSource::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    // From here on GetLiveGameObject checks the object against this ID and no longer trusts the
    // pointer alone.
    m_AwokenGameObjectID = GetGameObjectInstanceID();
    if (IsActiveAndEnabled() && AudioRuns())
    {
        if ((mode & (0x1 | 0x4 | 0x8)) != 0)
        {
            // The cached position is set first so that the work done by ApplyProperties starts
            // from the object's real place.
            if (const Transform* transform = QueryTransform())
                cache.position = transform->GetPosition();
            ApplyProperties();
        }
        else if (QueryTransform() != nullptr && GetAudioManager()->GetListener() != nullptr)
        {
            UpdateParameterCache();
        }
    }
    Super::AwakeAfterLoad(mode);
}

// Starts play-on-awake sounds and reconnects video tracks that outlived an earlier
// RemoveFromManager.
void AudioSource::AddToManager()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr)
        return;
    if (m_PlayOnAwake && IsGameWorldRunning())
    {
        // Without a listener the start is put off: the flag is set, the clip begins loading, and
        // the source is registered so that Update can play it later.
        if (manager->GetListener() != nullptr)
        {
            m_PendingPlayOnAwake = false;
            Play(0.0);
        }
        else
        {
            m_PendingPlayOnAwake = true;
            if (AudioClip* clip = GetAudioClip())
                if (!clip->GetSound().IsValid())
                    clip->LoadAudioData();
            sourceNode.RemoveFromList();
            manager->AddSource(*this);
        }
    }
    // Video tracks kept playing muted while the source was away: they return to its new groups.
    if (m_VideoAudio.empty())
        return;
    // RemoveFromManager released the old groups, so new ones must exist before the tracks are
    // attached.
    CreateGroups();
    for (IntrusiveListNode<VideoAudioSourceData>* node = m_VideoAudio.begin(); node != m_VideoAudio.end(); node = node->next)
    {
        SoundChannel& channel = node->owner->GetChannel();
        if (!IsLive(channel))
            continue;
        CheckSoundResult(channel->setChannelGroup(m_dryGroup), __FILE__, __LINE__, "data->channel->setChannelGroup(m_dryGroup)");
        ApplyCachedParameters(channel);
        // Undoes the mute set by RemoveFromManager while respecting the source's own Mute flag.
        channel->setMute(Mute);
    }
    ApplyFilters();
    ApplyProperties();
    // The manager let the source go when it left; its tracks need the updates again.
    if (!sourceNode.IsInList())
        manager->AddSource(*this);
}

// Takes the source out of service but keeps video tracks running silently, so they stay in step
// with their video until AddToManager takes them back.
void AudioSource::RemoveFromManager()
{
    Stop(true);
    ReleaseFMODResources();
    for (IntrusiveListNode<VideoAudioSourceData>* node = m_VideoAudio.begin(); node != m_VideoAudio.end(); node = node->next)
        if (IsLive(node->owner->GetChannel()))
            node->owner->GetChannel()->setMute(true);
    // Forced, because the remaining video tracks would otherwise keep the source registered.
    ReleaseWhenIdle(true);
}

void AudioSource::ReleaseFMODResources()
{
    // Channels and the playing unit must be finished before the groups and units they use are
    // released.
    Stop(true);
    const AudioFilterScriptCalls& calls = GetAudioFilterScriptCalls();
    if (GameObject* go = GetLiveGameObject(); go != nullptr && calls.getFilter != nullptr)
        for (int i = 0; i < go->GetComponentCount(); ++i)
            if (AudioCustomFilter* filter = calls.getFilter(go->GetComponentAtIndex(i)))
                if (filter->m_Source == this)
                {
                    // The claim is dropped before the unit is released. Filters claimed by other
                    // sources keep their units.
                    filter->m_Source = nullptr;
                    filter->ReleaseDSP();
                }
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    if (m_AmbisonicData != nullptr)
        TOLVA_DELETE(m_AmbisonicData, kMemAudio);
    // The child goes before its parent: the dry group normally sits under the wet one.
    if (m_dryGroup != nullptr)
        CheckSoundResult(m_dryGroup->release(), __FILE__, __LINE__, "m_dryGroup->release()");
    if (m_wetGroup != nullptr)
        CheckSoundResult(m_wetGroup->release(), __FILE__, __LINE__, "m_wetGroup->release()");
    // CreateGroups tests for null, so clearing the pointers is what makes it build new groups on
    // next use.
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
    m_UpdateChannels.clear_dealloc();
}

// Chooses once which step drives the source: 1 for FixedUpdate when a Rigidbody is found in its
// parents, 2 for Update otherwise. A body moves in physics steps, so sampling its position there
// keeps the derived velocity even. The choice holds while the value is not 0.
void AudioSource::DecideVelocityUpdateMode()
{
    if (m_VelocityUpdateMode != 0)
        return;
    GameObject* go = GetGameObjectPtr();
    m_VelocityUpdateMode = go != nullptr && FindRigidbodyInParents(*go) != nullptr ? 1 : 2;
}

void AudioSource::Update()
{
    if (m_PendingPlayOnAwake)
    {
        // Cleared before playing, so a start that fails is not repeated on every update.
        m_PendingPlayOnAwake = false;
        UpdateParameterCache();
        // Play can run scripts that destroy this source, so the ID is compared before any member
        // is used again.
        const int32_t id = GetInstanceID();
        Play(0.0);
        if (PPtrToObject(id) != this)
            return;
        // A start that produced nothing needs no further updates, so the source leaves the
        // manager.
        if (!IsPlaying())
        {
            if (AudioManager* manager = GetAudioManager())
                manager->RemoveSource(*this);
            return;
        }
    }
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == 2)
        UpdateSource();
}

void AudioSource::FixedUpdate()
{
    DecideVelocityUpdateMode();
    if (m_VelocityUpdateMode == 1)
        UpdateSource();
}

// Refreshes the cache, gathers the live channels of all three kinds, applies the cache to them and
// then settles whether effects may rest. One-shots that have ended are freed on the way.
void AudioSource::UpdateSource()
{
    if (!IsActiveAndEnabled())
        return;
    UpdateParameterCache();
    if (IsLive(m_Channel))
        m_UpdateChannels.push_back(m_Channel);
    else
    {
        // The main sound is over, so its schedule must not be shifted by a later pause or make
        // IsPlaying return true.
        m_HasScheduledStart = false;
        m_HasScheduledEnd = false;
        scheduledNode.RemoveFromList();
    }
    for (IntrusiveListNode<OneShot>* node = m_OneShots.begin(); node != m_OneShots.end();)
    {
        // Read in advance because FreeOneShot deletes the record that contains this node.
        IntrusiveListNode<OneShot>* next = node->next;
        if (IsLive(node->owner->channel))
            m_UpdateChannels.push_back(node->owner->channel);
        else
            FreeOneShot(node->owner);
        node = next;
    }
    for (IntrusiveListNode<VideoAudioSourceData>* node = m_VideoAudio.begin(); node != m_VideoAudio.end(); node = node->next)
        if (IsLive(node->owner->GetChannel()))
            m_UpdateChannels.push_back(node->owner->GetChannel());
    bool allVirtual = true;
    // The call stands left of the && so that each channel receives its parameters even after one
    // has proved not to be virtual. With no channels the result stays true.
    for (SoundChannel& channel : m_UpdateChannels)
        allVirtual = ApplyCachedParameters(channel) && allVirtual;
    m_UpdateChannels.clear();
    AudioManager* manager = GetAudioManager();
    allVirtual = allVirtual && manager != nullptr && manager->GetVirtualizeEffects();
    // Units are switched only when the state changes. If one of two virtual channels becomes
    // audible, allVirtual turns false and the effects are activated once.
    if (allVirtual != m_EffectsVirtual)
    {
        SetEffectsActive(!allVirtual);
        m_EffectsVirtual = allVirtual;
    }
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        m_SpatializerData->SetMatrices(cache.listenerMatrix.m_Data, cache.sourceMatrix.m_Data);
    if (m_AmbisonicData != nullptr)
    {
        m_AmbisonicData->common.SetMatrices(cache.listenerMatrix.m_Data, cache.sourceMatrix.m_Data);
        // Relaxed ordering suits a number that stands alone; a reader must not conclude from it
        // that the matrices written above are visible.
        m_AmbisonicData->outputChannelCount.store(cache.outputChannelCount, std::memory_order_relaxed);
    }
    // A low-pass filter component would take its cutoff here; no such component exists.
}
