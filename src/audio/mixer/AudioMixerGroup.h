#pragma once
// AudioMixerGroup (class ID 273): names one group of a mixer. Its GUID is the group's entry
// in the mixer constant's "groupGUIDs"; sources and other mixers route into the group by it.
#include <cstdint>

#include "audio/mixer/AudioMixerReferences.h"
#include "core/containers/dynamic_array.h"
#include "core/handles/Identifiers.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kAudioMixerGroupClassID = 273;

class AudioMixerGroup : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioMixerGroup, NamedObject)
public:
    AudioMixerGroup(MemLabelId label, ObjectCreationMode mode);

    // A group made from code or cloned gets a new identity; a loaded one keeps its own.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const GUID& GetGroupID() const { return m_GroupID; }
    void SetGroupID(const GUID& id) { m_GroupID = id; }
    ObjectReferenceField<AudioMixer>& GetAudioMixerReference() { return m_AudioMixer; }
    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);
    dynamic_array<ObjectReferenceField<AudioMixerGroup>>& GetChildren() { return m_Children; }

private:
    dynamic_array<ObjectReferenceField<AudioMixerGroup>> m_Children;
    ObjectReferenceField<AudioMixer> m_AudioMixer;
    GUID m_GroupID;
};

// A fresh random GUID (a version 4 UUID's 16 bytes as four words).
GUID CreateRandomGUID();
