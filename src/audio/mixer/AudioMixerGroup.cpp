/*
 * Gives a mixer group its class registration, its identity and its serialized form. The mixer is
 * held as an instance ID and looked up on each GetAudioMixer call, so the result can be null. The
 * GUID is what other code passes to the mixer to reach the group's channel group.
 */
#include "audio/mixer/AudioMixerGroup.h"

#include <cstring>

#include "audio/mixer/AudioMixer.h"
#include "objects/transfer/ObjectTransfer.h"
#include "serialize/transfer/SerializedValueTypes.h"

GUID CreateRandomGUID()
{
    uint8_t bytes[16];
    CreateUUID(bytes);
    GUID guid;
    std::memcpy(guid.data, bytes, sizeof(bytes));
    return guid;
}

void AudioMixerGroup::RegisterClass()
{
    ObjectClassDescription description{"AudioMixerGroup", "", kAudioMixerGroupClassID, false, false, nullptr, nullptr, nullptr};
    description.module = "Audio";
    RegisterObjectClass<AudioMixerGroup>(description);
}

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode), m_Children(kMemDynamicArray)
{
}

void AudioMixerGroup::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    // Overwrites the GUID that was copied in, so that a clone does not answer to its source's ID
    // in a mixer lookup.
    if ((mode & kInstantiateOrCreateFromCodeAwakeFromLoad) != 0)
        m_GroupID = CreateRandomGUID();
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const { return ResolveMixerReference(m_AudioMixer); }
// A null mixer is stored as ID 0, which ResolveMixerReference reads as no mixer.
void AudioMixerGroup::SetAudioMixer(AudioMixer* mixer) { m_AudioMixer.m_InstanceID = mixer != nullptr ? mixer->GetInstanceID() : 0; }

template<class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    transfer.Transfer(m_GroupID, "m_GroupID");
    TransferAlignedArray(transfer, m_Children, "m_Children");
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioMixerGroup)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioMixerGroup)
