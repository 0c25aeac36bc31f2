// What scripts and the rest of the audio system ask of a mixer: exposed values, snapshot
// transitions, the kit groups sources play into, waking, the per-frame update, routing of the
// mixer's output, mute and solo, sinks, and releasing the graph.
#include <cstdio>

#include "audio/core/AudioLog.h"
#include "audio/core/SoundResultCheck.h"
#include "audio/effects/AudioEffectDefinitionHolder.h"
#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerMath.h"
#include "audio/mixer/AudioMixerRuntime.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "audio/mixer/AudioMixerUnitDefinitions.h"
#include "audio/sources/AudioSource.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "sound/ChannelGroup.h"
#include "sound/DSP.h"
#include "sound/Result.h"

namespace
{
// The manager while a sound system runs and audio is enabled; null otherwise, and the mixer's
// operations then do nothing, silently.
AudioManager* RunningAudio()
{
    AudioManager* manager = GetAudioManager();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return nullptr;
    return manager;
}

// The class check matters because an instance ID can name an object of another class; the cast is
// made only after it passes.
AudioMixerGroup* FindMixerGroup(int32_t instanceID)
{
    Object* object = PPtrToObject(instanceID);
    return object != nullptr && object->Is<AudioMixerGroup>() ? static_cast<AudioMixerGroup*>(object) : nullptr;
}

// More than a lookup: GetGroupChannelGroup builds the mixer's graph if there is none yet. The
// result is null when the ID names no group, the group has no mixer or the graph cannot be built.
sound::ChannelGroup* FindMixerGroupChannelGroup(int32_t groupInstanceID)
{
    AudioMixerGroup* group = FindMixerGroup(groupInstanceID);
    AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr;
    return mixer != nullptr ? mixer->GetGroupChannelGroup(group->GetGroupID()) : nullptr;
}

void ResumeMixerGroupChain(int32_t groupInstanceID)
{
    AudioMixerGroup* group = FindMixerGroup(groupInstanceID);
    if (AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr)
        mixer->ResumeChain();
}
} // namespace

// Hands over the two lookups as function pointers that take an instance ID, so the caller of the
// routing needs no mixer types.
void InstallAudioMixerGroupRouting()
{
    AudioMixerGroupRouting routing;
    routing.findOutputGroup = &FindMixerGroupChannelGroup;
    routing.resumeChain = &ResumeMixerGroupChain;
    SetAudioMixerGroupRouting(routing);
}

bool AudioMixer::EnsureRuntime()
{
    if (m_Runtime != nullptr)
        return true;
    AudioManager* manager = RunningAudio();
    if (manager == nullptr)
        return false;
    // The constant outlives the graph: ReleaseRuntime leaves it in place, and a later build uses
    // it again.
    if (m_Constant == nullptr)
        m_Constant = CreateConstant();
    if (m_Constant == nullptr)
        return false;
    const int32_t start = GetStartSnapshotIndex();
    // m_Runtime has to be set before the calls below. They come back through Initialise, which
    // returns at once when a graph exists; with the pointer still null they would start another
    // build.
    m_Runtime = AudioMixerRuntime::Build(*m_Constant, manager->GetFMODSystem(), m_Allocator, start, m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    ConnectSinks();
    OnRuntimeBuilt();
    UpdateMuteSolo();
    // Tested again because the calls above run routing through this mixer and others, and the
    // return value must tell whether a graph exists now.
    if (m_Runtime != nullptr)
        m_Runtime->ApplyBypassStates();
    return m_Runtime != nullptr;
}

// EnsureRuntime fails silently, while this logs the failure. Callers test RunningAudio first, so
// switched-off audio logs no error.
bool AudioMixer::Initialise()
{
    if (EnsureRuntime())
        return true;
    ErrorString(kNotInitializedError);
    return false;
}

bool AudioMixer::SetFloat(const char* name, float value)
{
    if (RunningAudio() == nullptr || !Initialise() || !CanChangeParameters())
        return false;
    // This is a position in the exposed list, not a parameter index; -1 means that no exposed name
    // has the same hash.
    const int32_t position = m_Runtime->FindExposedParameter(name);
    if (position < 0)
    {
        char text[512];
        std::snprintf(text, sizeof(text), kExposedNameWarning, name);
        AudioWarningWithContext(this, text);
        return false;
    }
    // Only stores the value. UpdateParameters lays it over the snapshot values at each update
    // until it is cleared.
    m_Runtime->SetExposedValue(position, value);
    return true;
}

bool AudioMixer::ClearFloat(const char* name)
{
    // CanChangeParameters is not asked here, so an override can be cleared even while SetFloat is
    // refused.
    if (RunningAudio() == nullptr || !Initialise())
        return false;
    const int32_t position = m_Runtime->FindExposedParameter(name);
    if (position < 0)
    {
        char text[512];
        std::snprintf(text, sizeof(text), kExposedNameWarning, name);
        AudioWarningWithContext(this, text);
        return false;
    }
    m_Runtime->ClearExposedValue(position);
    return true;
}

void AudioMixer::ClearAllFloats()
{
    // Without a graph there are no overrides to clear, so none is built for this.
    if (m_Runtime != nullptr)
        m_Runtime->ClearAllExposedValues();
}

void AudioMixer::ResetToStartState()
{
    // Overrides go first, since UpdateParameters would otherwise lay them over the start snapshot
    // again.
    ClearAllFloats();
    if (RunningAudio() == nullptr || !Initialise())
        return;
    // A time of 0 makes UpdateParameters set the progress straight to 1, so there is no fade. This
    // also cuts short a fade already heading for the start snapshot.
    m_Runtime->BeginTransition(GetStartSnapshotIndex(), 0.0f);
    Update(0.0f);
}

void AudioMixer::TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds)
{
    if (RunningAudio() == nullptr || !Initialise() || !CanChangeParameters())
        return;
    // An index outside the snapshots is not refused here; UpdateParameters then holds the current
    // values.
    m_Runtime->BeginTransition(GetSnapshotIndex(snapshot), seconds);
    OnSnapshotTransitionStarted();
}

sound::ChannelGroup* AudioMixer::GetGroupChannelGroup(const GUID& group)
{
    if (RunningAudio() == nullptr || !Initialise())
        return nullptr;
    return m_Runtime->GetGroupChannelGroup(group);
}

void AudioMixer::ResumeChain()
{
    if (RunningAudio() == nullptr)
        return;
    // A cycle of outputs ends after every mixer of the list had its turn.
    size_t remaining = 1;
    if (AudioManager* manager = GetAudioManager())
        for (IntrusiveListNode<AudioMixer>* node = manager->GetMixers().begin(); node != manager->GetMixers().end();
             node = node->next)
            ++remaining;
    // With three mixers in the list, remaining starts at 4, so two mixers that output to each
    // other get two turns each before the loop stops.
    for (AudioMixer* mixer = this; mixer != nullptr && remaining != 0; mixer = mixer->GetOutputMixer(), --remaining)
    {
        // A mixer that cannot be built ends the walk, and those further along the chain keep their
        // state.
        if (!mixer->Initialise())
            return;
        mixer->m_Runtime->SetSuspended(false);
    }
}

void AudioMixer::Update(float deltaTime)
{
    AudioManager* manager = RunningAudio();
    if (manager == nullptr || !Initialise())
        return;
    // The threshold as a power ratio, 10^(dB / 10).
    const float threshold = m_EnableSuspend ? audiomixer::FastPow2(3.3229959f * m_SuspendThreshold / 10.0f) : 0.0f;
    // A threshold of -30 dB becomes 2^-9.97, about 0.001. With suspending disabled the runtime
    // gets 0.
    m_Runtime->Update(deltaTime, threshold);
}

void AudioMixer::ConnectToOutput()
{
    AudioManager* manager = RunningAudio();
    if (manager == nullptr || !Initialise())
        return;
    // The manager's group is the fallback, used when no output group is set or when the one set
    // yields no channel group; the second case also logs an error.
    sound::ChannelGroup* target = manager->GetChannelGroup_FX_UseVolume();
    if (AudioMixerGroup* output = ResolveMixerReference(m_OutputGroup))
    {
        AudioMixer* outputMixer = output->GetAudioMixer();
        sound::ChannelGroup* group = outputMixer != nullptr ? outputMixer->GetGroupChannelGroup(output->GetGroupID()) : nullptr;
        if (group != nullptr)
            target = group;
        else
            ErrorStringMsg(kInvalidOutputError, GetName());
    }
    // Asking the output mixer may have built its graph, which routes back here; the graph of
    // this mixer is still there, but it is cheap to make sure.
    if (m_Runtime != nullptr)
        m_Runtime->ConnectMasterTo(target);
}

void AudioMixer::UpdateRouting()
{
    AudioManager* manager = RunningAudio();
    if (manager == nullptr || !Initialise())
        return;
    // Connects this mixer's own output first, then the sources that play into its groups, then the
    // mixers that output to it.
    ConnectToOutput();
    ForEachEntry(manager->GetSources(), [this](AudioSourceEntry& source) {
        // Group ID 0 means the source plays into no mixer group, so the object lookup is skipped.
        const int32_t groupID = source.GetOutputMixerGroupID();
        AudioMixerGroup* group = groupID != 0 ? FindMixerGroup(groupID) : nullptr;
        if (group != nullptr && group->GetAudioMixer() == this)
            source.ApplyOutputRouting();
    });
    IntrusiveList<AudioMixer>& mixers = manager->GetMixers();
    // This mixer is left out because its output was connected above. The others only reconnect
    // their own output, so the walk does not go through the whole tree.
    for (IntrusiveListNode<AudioMixer>* node = mixers.begin(); node != mixers.end(); node = node->next)
        if (node->owner != this && node->owner->GetOutputMixer() == this)
            node->owner->ConnectToOutput();
}

void AudioMixer::UpdateMuteSolo()
{
    if (RunningAudio() == nullptr || !Initialise())
        return;
    m_Runtime->UpdateMuteSolo();
    // The output mixer's routing is refreshed before this one's. A mixer that outputs to itself is
    // skipped here, as the call below covers it.
    if (AudioMixer* output = GetOutputMixer(); output != nullptr && output != this)
        output->UpdateRouting();
    UpdateRouting();
}

// Does nothing without a graph. Sinks go before the runtime because their units can be attached to
// its channel groups.
void AudioMixer::ReleaseRuntime()
{
    if (m_Runtime == nullptr)
        return;
    for (AudioMixerSink* sink : m_Sinks)
    {
        // The unit is released before its sink is deleted, because it was created with a pointer
        // to the sink's buffer.
        if (sink->unit != nullptr)
            CheckSoundResult(sink->unit->release(), __FILE__, __LINE__, "sink->m_DSP->release()");
        TOLVA_DELETE(sink, kMemAudio);
    }
    m_Sinks.clear();
    AudioManager* manager = GetAudioManager();
    // Destroy gets a null system when the manager is already gone.
    AudioMixerRuntime::Destroy(m_Runtime, manager != nullptr ? manager->GetFMODSystem() : nullptr, m_Allocator);
    // Back to null, so that the next EnsureRuntime builds a new graph instead of using the
    // destroyed one.
    m_Runtime = nullptr;
}

void AudioMixer::ConnectSinks()
{
    AudioManager* manager = RunningAudio();
    if (manager == nullptr)
        return;
    // The index advances only past sinks that stay. A sink without samples is replaced by the last
    // one, which is then examined at the same index: A, B, C with A empty becomes C, B, and C is
    // next. The order of sinks is therefore not kept.
    for (size_t i = 0; i < m_Sinks.size();)
    {
        AudioMixerSink* sink = m_Sinks[i];
        if (sink->buffer.samples == nullptr)
        {
            if (sink->unit != nullptr)
                CheckSoundResult(sink->unit->release(), __FILE__, __LINE__, "sink->m_DSP->release()");
            TOLVA_DELETE(sink, kMemAudio);
            m_Sinks[i] = m_Sinks.back();
            m_Sinks.pop_back();
            continue;
        }
        // A sink that already has a unit is left alone, so a repeated call does not create or
        // attach a second one.
        if (sink->unit == nullptr)
        {
            // The unit gets the address of the buffer inside the sink. Sinks are separate heap
            // objects, so moving pointers within m_Sinks does not change that address.
            sink->unit = CreateEffectDSP(audiomixer::GetMixerUnitDefinition(audiomixer::kUnitSinkTap),
                                         manager->GetFMODSystem(), &sink->buffer, nullptr, nullptr, nullptr);
            AudioMixerGroup* target = FindMixerGroup(sink->targetGroupInstanceID);
            sound::ChannelGroup* outputGroup = target != nullptr ? GetGroupChannelGroup(target->GetGroupID()) : nullptr;
            if (sink->unit != nullptr && outputGroup != nullptr)
                CheckSoundResult(outputGroup->addDSP(sink->unit, NULL), __FILE__, __LINE__,
                                 "outputGroup->addDSP(sink->m_DSP, NULL)");
        }
        ++i;
    }
}
