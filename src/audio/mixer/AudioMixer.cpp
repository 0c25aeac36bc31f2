/*
 * Manages a mixer asset's compiled constant and its place in the AudioManager's list. The constant
 * comes from a file read, a description or CreateConstant, and its storage belongs to m_Allocator.
 * The graph reads that constant and shares the allocator, so every path that replaces or frees the
 * constant releases the graph first. Waking adds the mixer to the manager's list, which Unload
 * walks to reach the mixers that play into this one.
 */
#include "audio/mixer/AudioMixer.h"

#include "audio/manager/AudioManager.h"
#include "audio/mixer/AudioMixerConstantBuilder.h"
#include "audio/mixer/AudioMixerGroup.h"
#include "audio/mixer/AudioMixerSnapshot.h"
#include "core/memory/MemoryManager.h"
#include "objects/transfer/ObjectTransfer.h"

using audiomixer::AudioMixerConstant;

void AudioMixer::RegisterClass()
{
    ObjectClassDescription description{"AudioMixer", "", kAudioMixerClassID, false, false, nullptr, nullptr, nullptr};
    // Its script class is in the audio module; under another module scripts would get no wrapper
    // of its type and their fields naming it would stay empty.
    description.module = "Audio";
    RegisterObjectClass<AudioMixer>(description);
    InstallAudioMixerGroupRouting();
}

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator(label), m_Snapshots(kMemDynamicArray), m_Sinks(kMemDynamicArray)
{
    // List walks get from a node back to its mixer through this pointer.
    m_MixerListNode.owner = this;
}

AudioMixer::~AudioMixer()
{
    m_MixerListNode.RemoveFromList();
    ReleaseRuntime();
    ReleaseConstant();
    // Sinks go last: their units point at these records until ReleaseRuntime has let the units go.
    for (AudioMixerSink* sink : m_Sinks)
        TOLVA_DELETE(sink, kMemAudio);
}

void AudioMixer::MainThreadCleanup()
{
    Unload();
    m_MixerListNode.RemoveFromList();
    Super::MainThreadCleanup();
}

void AudioMixer::AwakeAfterLoad(AwakeFromLoadMode mode)
{
    Super::AwakeAfterLoad(mode);
    if (AudioManager* manager = GetAudioManager())
        manager->AddMixer(m_MixerListNode);
}

AudioMixer* AudioMixer::GetOutputMixer() const
{
    AudioMixerGroup* group = ResolveMixerReference(m_OutputGroup);
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

// Finds the snapshot by name hash, making the constant first if there is none. If two entries
// share a hash, the first wins. Index 0 is also the fallback, so a caller cannot tell failure from
// the first snapshot.
int32_t AudioMixer::GetSnapshotIndex(const AudioMixerSnapshot& snapshot)
{
    if (m_Constant == nullptr)
        m_Constant = CreateConstant();
    if (m_Constant == nullptr)
        return 0;
    const uint32_t hash = audiomixer::AudioMixerNameHash(snapshot.GetName());
    for (uint32_t i = 0; i < m_Constant->snapshotCount; ++i)
        if (m_Constant->snapshots.Get()[i].nameHash == hash)
            return int32_t(i);
    ErrorStringMsg("Snapshot name does not exist: %s", snapshot.GetName());
    return 0;
}

int32_t AudioMixer::GetStartSnapshotIndex()
{
    const AudioMixerSnapshot* start = ResolveMixerReference(m_StartSnapshot);
    return start != nullptr ? GetSnapshotIndex(*start) : 0;
}

void AudioMixer::CheckConsistency()
{
    Super::CheckConsistency();
    if (ResolveMixerReference(m_StartSnapshot) == nullptr)
        m_StartSnapshot.m_InstanceID = m_Snapshots.empty() ? 0 : m_Snapshots[0].m_InstanceID;
}

void AudioMixer::Reset()
{
    Super::Reset();
    m_SuspendThreshold = -80.0f;
    m_EnableSuspend = true;
}

// Frees everything in the allocator at once, so the graph must already be released when this is
// called.
void AudioMixer::ReleaseConstant()
{
    m_Constant = nullptr;
    m_Allocator.ReleaseAll();
}

void AudioMixer::Unload()
{
    // Ends cycles of outputs: if A plays into B and B into A, unloading A unloads B, whose call
    // back to A returns here.
    if (m_Unloading)
        return;
    m_Unloading = true;
    ReleaseRuntime();
    ReleaseConstant();
    if (AudioManager* manager = GetAudioManager())
    {
        IntrusiveList<AudioMixer>& mixers = manager->GetMixers();
        for (IntrusiveListNode<AudioMixer>* node = mixers.begin(); node != mixers.end(); node = node->next)
            if (node->owner != this && node->owner->GetOutputMixer() == this)
                node->owner->Unload();
    }
    m_Unloading = false;
}

bool AudioMixer::BuildConstant(const AudioMixerConstantDescription& description)
{
    ReleaseRuntime();
    ReleaseConstant();
    m_Constant = BuildAudioMixerConstant(description, m_Allocator);
    CheckReadConstant();
    return m_Constant != nullptr;
}

void AudioMixer::PrepareConstantForRead()
{
    // The graph reads the old constant and lives in the same allocator.
    ReleaseRuntime();
    ReleaseConstant();
    m_Constant = NewBlobRecord<AudioMixerConstant>(&m_Allocator);
}

void AudioMixer::CheckReadConstant()
{
    // A missing constant passes without a message; only one that fails validation is reported and
    // dropped.
    if (m_Constant == nullptr || audiomixer::ValidateAudioMixerConstant(*m_Constant))
        return;
    ErrorStringMsg(kInvalidDataError, GetName());
    ReleaseConstant();
}

template<class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_MasterGroup, "m_MasterGroup");
    TransferAlignedArray(transfer, m_Snapshots, "m_Snapshots");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    transfer.Align();
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Align();
    // A remapping pass visits the references above but skips the constant.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        // The blob records take their storage from the mixer's allocator.
        void* previousUserData = transfer.GetUserData();
        // The pointer travels as void*, so it is first converted to the allocator base type, the
        // type it must be cast back to.
        transfer.SetUserData(static_cast<kinetor::memory::Allocator*>(&m_Allocator));
        if constexpr (TransferFunction::kIsReading)
        {
            PrepareConstantForRead();
        }
        else if constexpr (TransferFunction::kIsWriting)
        {
            // With nothing to write, CreateConstant gets a chance first. If it makes none, the
            // error is logged and an empty root is written, which then stays as this mixer's
            // constant.
            if (m_Constant == nullptr)
                m_Constant = CreateConstant();
            if (m_Constant == nullptr)
            {
                ErrorStringMsg(kNoConstantForWriteError, GetName());
                m_Constant = NewBlobRecord<AudioMixerConstant>(&m_Allocator);
            }
        }
        if (m_Constant != nullptr)
        {
            transfer.Transfer(*m_Constant, "m_MixerConstant");
        }
        else
        {
            // Passes that neither read nor write still visit the constant's fields, through a
            // temporary, when the mixer has none.
            AudioMixerConstant layout;
            transfer.Transfer(layout, "m_MixerConstant");
        }
        // Restored so that whatever is transferred next does not allocate from this mixer.
        transfer.SetUserData(previousUserData);
        transfer.Align();
        if constexpr (TransferFunction::kIsReading)
            CheckReadConstant();
    }
}

TOLVA_IMPLEMENT_OBJECT_TRANSFER(AudioMixer)
TOLVA_INSTANTIATE_OBJECT_TRANSFER(AudioMixer)
