#pragma once
// AudioMixerSnapshot (class ID 272): names one snapshot of a mixer. The mixer finds the
// snapshot by the CRC-32 of this object's name, not by its GUID.
#include <cstdint>

#include "audio/mixer/AudioMixerReferences.h"
#include "core/handles/Identifiers.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kAudioMixerSnapshotClassID = 272;

class AudioMixerSnapshot : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioMixerSnapshot, NamedObject)
public:
    AudioMixerSnapshot(MemLabelId label, ObjectCreationMode mode);

    // A snapshot made from code or cloned gets a new identity; a loaded one keeps its own.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    const GUID& GetSnapshotID() const { return m_SnapshotID; }
    void SetSnapshotID(const GUID& id) { m_SnapshotID = id; }
    AudioMixer* GetAudioMixer() const;
    void SetAudioMixer(AudioMixer* mixer);

private:
    ObjectReferenceField<AudioMixer> m_AudioMixer;
    GUID m_SnapshotID;
};
