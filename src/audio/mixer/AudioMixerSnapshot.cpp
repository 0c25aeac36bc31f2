/*
 * Snapshot objects carry an identity and a link to their mixer, not parameter values. The mixer is
 * held by instance ID and resolved at each lookup, and both fields go through Transfer after the
 * base class's own.
 */
#include "audio/mixer/AudioMixerSnapshot.h"

#include "audio/mixer/AudioMixer.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

void AudioMixerSnapshot::RegisterClass()
{
    ObjectClassDescription description{"AudioMixerSnapshot", "", kAudioMixerSnapshotClassID, false, false, nullptr, nullptr, nullptr};
    // Its script class is in the audio module; under another module scripts would get no wrapper
    // of its type and their fields naming it would stay empty.
    description.module = "Audio";
    RegisterObjectClass<AudioMixerSnapshot>(description);
}

AudioMixerSnapshot::AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}

void AudioMixerSnapshot::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Transfer carries the ID too, so without this a clone would share its source's GUID. It runs
    // after the base class has finished its own awake step.
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        m_SnapshotID = CreateRandomGUID();
}

AudioMixer* AudioMixerSnapshot::GetAudioMixer() const { return ResolveMixerReference(m_AudioMixer); }
// A null mixer is stored as instance ID 0.
void AudioMixerSnapshot::SetAudioMixer(AudioMixer* mixer) { m_AudioMixer.m_InstanceID = mixer != nullptr ? mixer->GetInstanceID() : 0; }

template<class TransferFunction>
void AudioMixerSnapshot::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_SnapshotID, "m_SnapshotID");
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioMixerSnapshot)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioMixerSnapshot)
