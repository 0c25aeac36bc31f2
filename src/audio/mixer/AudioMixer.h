#pragma once
// AudioMixer (class ID 240): an asset holding a compiled mixing graph (the mixer constant),
// its master group, its snapshots and the start snapshot, and where its output goes (a group
// of another mixer, or the AudioManager's output).
//
// The constant lives in the mixer's blob allocator. One read from a file is checked before
// anything indexes it; a constant that fails the check is dropped with "AudioMixer %s has
// invalid mixer data and cannot be initialized", and the mixer then has none.
//
// The graph in the sound kit (the runtime) is built on the first operation that needs it and
// released with the sound system. While audio is disabled or no sound system runs, every
// operation is silent and without effect; when the graph cannot be built, each logs "Mixer is
// not initialized". Main thread only.
#include <cstdint>

#include "audio/mixer/AudioMixerConstant.h"
#include "audio/mixer/AudioMixerReferences.h"
#include "audio/mixer/AudioMixerUnits.h"
#include "core/containers/IntrusiveList.h"
#include "core/containers/dynamic_array.h"
#include "objects/base/NamedObject.h"

inline constexpr int32_t kAudioMixerClassID = 240;

struct AudioMixerConstantDescription;
class AudioMixerRuntime;
namespace sound
{
class ChannelGroup;
class DSP;
} // namespace sound

// An output tap on a group: a "Mixer" unit that appends what passes into its buffer.
struct AudioMixerSink
{
    int32_t targetGroupInstanceID = 0;
    audiomixer::MixerSinkBuffer buffer;
    sound::DSP* unit = nullptr;
};

// Gives sources their mixer group's kit group and lets them wake its mixers.
void InstallAudioMixerGroupRouting();

class AudioMixer : public NamedObject
{
    TOLVA_DECLARE_OBJECT_CLASS(AudioMixer, NamedObject)
public:
    static constexpr const char* kInvalidDataError = "AudioMixer %s has invalid mixer data and cannot be initialized";
    static constexpr const char* kNoConstantForWriteError =
        "Unable to generate valid runtime data for serialization of AudioMixer: %s.";
    static constexpr const char* kNotInitializedError = "Mixer is not initialized";
    static constexpr const char* kExposedNameWarning = "Exposed name does not exist: %s";
    static constexpr const char* kInvalidOutputError =
        "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.";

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
    // Hooks of the operations; they do nothing here.
    virtual void OnSnapshotTransitionStarted() {}
    virtual bool CanChangeParameters() { return true; }
    virtual void OnRuntimeBuilt() {}
    // Clears every exposed value, then moves at once to the start snapshot.
    virtual void ResetToStartState();
    // Clears every exposed value.
    virtual void ClearAllFloats();

    // Builds the graph when there is none: sinks connected, mute and solo applied, the output
    // connected, bypass states applied. False when it cannot be built.
    bool EnsureRuntime();
    // An exposed parameter's value until cleared (in the unit of the parameter it drives);
    // it takes effect at the next Update. Unknown names warn "Exposed name does not exist: %s".
    // Overridable, like the hooks above, for a mixer kind that guards its parameters.
    virtual bool SetFloat(const char* name, float value);
    virtual bool ClearFloat(const char* name);
    void TransitionToSnapshot(const AudioMixerSnapshot& snapshot, float seconds);
    // The kit group sources play into for the group with this GUID: the mixer's muted group
    // while mute or solo silences it, null when no group has the GUID.
    sound::ChannelGroup* GetGroupChannelGroup(const GUID& group);
    // Wakes this mixer and every mixer down its chain of outputs.
    void ResumeChain();
    // One frame of the graph; the AudioManager calls it for every mixer in its list.
    void Update(float deltaTime);
    // Makes the master group a child of the output: the output group's kit group, or the
    // AudioManager's "FX_UseVol".
    void ConnectToOutput();
    // Connects the output, then routes again the sources and mixers that play into this mixer.
    void UpdateRouting();
    // Recomputes mute and solo, then routes again through the output mixer and this one.
    void UpdateMuteSolo();
    // Releases the graph (and every sink's unit); the next operation builds a new one.
    void ReleaseRuntime();
    // Drops dead sinks and gives the others their tap unit on their group.
    void ConnectSinks();
    AudioMixerRuntime* GetRuntime() const { return m_Runtime; }
    dynamic_array<AudioMixerSink*>& GetSinks() { return m_Sinks; }

    const audiomixer::AudioMixerConstant* GetConstant() const { return m_Constant; }
    // Lays a constant out from a description, replacing the current one; false (and no
    // constant) when it fails the data check.
    bool BuildConstant(const AudioMixerConstantDescription& description);
    // Releases the graph and frees the constant, then unloads every mixer of the AudioManager's
    // list whose output group belongs to this mixer, and so on down (a cycle of outputs ends).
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
    // EnsureRuntime, logging "Mixer is not initialized" when it fails.
    bool Initialise();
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
    AudioMixerRuntime* m_Runtime = nullptr;
    ObjectReferenceField<AudioMixerGroup> m_OutputGroup;
    float m_SuspendThreshold = -80.0f;
    bool m_EnableSuspend = true;
    int32_t m_UpdateMode = 0;
    IntrusiveListNode<AudioMixer> m_MixerListNode;
    // Sink records stay where they are while the array changes: their units point at them.
    dynamic_array<AudioMixerSink*> m_Sinks;
    bool m_Unloading = false;
};
