#pragma once
// AudioMixer (class ID 240): an asset holding a compiled mixing graph (the mixer constant),
// its master group, its snapshots and the start snapshot, and where its output goes (a group
// of another mixer, or the AudioManager's output).
//
// The constant lives in the mixer's blob allocator. One read from a file is checked before
// anything indexes it; a constant that fails the check is dropped with "AudioMixer %s has
// invalid mixer data and cannot be initialized", and the mixer then has none.
#include <cstdint>

#include "audio/mixer/AudioMixerConstant.h"
#include "audio/mixer/AudioMixerReferences.h"
#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kAudioMixerClassID = 240;

struct AudioMixerConstantDescription;

class AudioMixer : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
public:
    static constexpr const char* kInvalidDataError = "AudioMixer %s has invalid mixer data and cannot be initialized";
    static constexpr const char* kNoConstantForWriteError =
        "Unable to generate valid runtime data for serialization of AudioMixer: %s.";

    AudioMixer(MemLabelId label, ObjectCreationMode mode);
    ~AudioMixer() override;

    // Unload, then leave the AudioManager's mixer list.
    void MainThreadCleanup() override;
    // Joins the front of the AudioManager's mixer list.
    void AwakeAfterLoad(AwakeFromLoadMode mode) override;
    // Without a resolvable start snapshot the first snapshot starts (none without snapshots).
    void CheckConsistency() override;
    void Reset() override;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Produces a constant when none was loaded; this class produces none.
    virtual audiomixer::AudioMixerConstant* CreateConstant() { return nullptr; }

    const audiomixer::AudioMixerConstant* GetConstant() const { return m_Constant; }
    // Lays a constant out from a description, replacing the current one; false (and no
    // constant) when it fails the data check.
    bool BuildConstant(const AudioMixerConstantDescription& description);
    // Frees the constant, then unloads every mixer of the AudioManager's list whose output
    // group belongs to this mixer, and so on down (a cycle of outputs ends).
    void Unload();

    // The snapshot's position among the constant's snapshots, by the CRC-32 of its name: 0 with
    // "Snapshot name does not exist: %s" when no snapshot has it, 0 without a constant.
    int32_t GetSnapshotIndex(const AudioMixerSnapshot& snapshot);
    // GetSnapshotIndex of the start snapshot; 0 when it resolves to nothing.
    virtual int32_t GetStartSnapshotIndex();
    // The mixer the output group belongs to, or null.
    AudioMixer* GetOutputMixer() const;

    ObjectReferenceField<AudioMixerGroup>& GetOutputGroupReference() { return m_OutputGroup; }
    ObjectReferenceField<AudioMixerGroup>& GetMasterGroupReference() { return m_MasterGroup; }
    dynamic_array<ObjectReferenceField<AudioMixerSnapshot>>& GetSnapshots() { return m_Snapshots; }
    ObjectReferenceField<AudioMixerSnapshot>& GetStartSnapshotReference() { return m_StartSnapshot; }
    float GetSuspendThreshold() const { return m_SuspendThreshold; }
    void SetSuspendThreshold(float decibels) { m_SuspendThreshold = decibels; }
    bool GetEnableSuspend() const { return m_EnableSuspend; }
    void SetEnableSuspend(bool enable) { m_EnableSuspend = enable; }
    int32_t GetUpdateMode() const { return m_UpdateMode; }
    void SetUpdateMode(int32_t mode) { m_UpdateMode = mode; }
    const AudioMixerBlobAllocator& GetBlobAllocator() const { return m_Allocator; }

private:
    void ReleaseConstant();
    // A zero-filled root for a read to fill (the old constant released first).
    void PrepareConstantForRead();
    // Drops a constant that fails the data check, with the error.
    void CheckReadConstant();

    AudioMixerBlobAllocator m_Allocator;
    ObjectReferenceField<AudioMixerGroup> m_MasterGroup;
    dynamic_array<ObjectReferenceField<AudioMixerSnapshot>> m_Snapshots;
    ObjectReferenceField<AudioMixerSnapshot> m_StartSnapshot;
    audiomixer::AudioMixerConstant* m_Constant = nullptr;
    ObjectReferenceField<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0;
    IntrusiveListNode<AudioMixer> m_MixerListNode;
    bool m_Unloading = false;
};
