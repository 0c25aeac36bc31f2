#pragma once
// The compiled mixing graph of an AudioMixer: its groups, the effects on them, the snapshots
// with the value of every parameter and their transition curves, the group and plug-in names
// and the exposed parameters. One blob of offset-addressed arrays taken from the mixer's blob
// allocator; the runtime reads it in place every update.
//
// Every parameter index (volumes, pitches, wet levels, effect parameters, transition and
// exposed indices) indexes one flat float array, the parameter space, whose length is the
// value count of the first snapshot. A constant read from a file is checked with
// ValidateAudioMixerConstant before anything indexes it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "animation/controller/BlobArray.h"
#include "animation/controller/KinetorMemory.h"
#include "core/handles/Identifiers.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace audiomixer
{
inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// Effect types below 0 are the mixer's own units; 1 to 999 the sound kit's, 1000 and above
// plug-ins named in the plug-in name buffer.
enum AudioMixerEffectType : int32_t
{
    kEffectDuckVolume = -5,
    kEffectReceive = -4,
    kEffectSend = -3,
    kEffectEmbeddedFader = -2,
    kEffectPluginBase = 1000,
};

enum AudioMixerTransitionType : uint32_t
{
    kTransitionLinear = 0,
    kTransitionSmoothStep = 1,
    kTransitionSquared = 2,
    kTransitionSquareRoot = 3,
    kTransitionBrickwallStart = 4,
    kTransitionBrickwallEnd = 5,
};

// Two arrays that share one count. Readers read the first with a count of its own and then
// the second into the shared count (the later count remains); a pair whose counts differed in
// the file is remembered so that the constant is rejected.
template<class TransferFunction, typename A, typename B>
void TransferBlobArrayPair(TransferFunction& transfer, OffsetPtr<A>& first, OffsetPtr<B>& second, uint32_t& count,
                           const char* firstName, const char* secondName, bool& countsDiffer)
{
    if constexpr (TransferFunction::kIsReading)
    {
        uint32_t firstCount = count;
        TransferBlobArray(transfer, first, firstCount, firstName);
        count = firstCount;
        TransferBlobArray(transfer, second, count, secondName);
        const uint32_t firstSize = first.IsNull() ? 0 : firstCount;
        const uint32_t secondSize = second.IsNull() ? 0 : count;
        if (firstSize != secondSize)
            countsDiffer = true;
    }
    else
    {
        TransferBlobArray(transfer, first, count, firstName);
        TransferBlobArray(transfer, second, count, secondName);
    }
}

struct GroupConstant
{
    TOLVA_BLOB_RECORD("GroupConstant", 8)
    static constexpr uint64_t kMinStreamSize = 16;
    int32_t parentConstantIndex = -1;
    uint32_t volumeIndex = 0;
    uint32_t pitchIndex = 0;
    bool mute = false;
    bool solo = false;
    bool bypassEffects = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(parentConstantIndex, "parentConstantIndex");
        transfer.Transfer(volumeIndex, "volumeIndex");
        transfer.Transfer(pitchIndex, "pitchIndex");
        transfer.Transfer(mute, "mute");
        transfer.Transfer(solo, "solo");
        transfer.Transfer(bypassEffects, "bypassEffects");
        transfer.Align();
    }
};

struct EffectConstant
{
    TOLVA_BLOB_RECORD("EffectConstant", 8)
    static constexpr uint64_t kMinStreamSize = 28;
    int32_t type = -1;
    uint32_t groupConstantIndex = kNoIndex;
    uint32_t sendTargetEffectIndex = kNoIndex;
    uint32_t wetMixLevelIndex = kNoIndex;
    uint32_t prevEffectIndex = kNoIndex;
    bool bypass = false;
    uint32_t parameterCount = 0;
    OffsetPtr<uint32_t> parameterIndices;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(type, "type");
        transfer.Transfer(groupConstantIndex, "groupConstantIndex");
        transfer.Transfer(sendTargetEffectIndex, "sendTargetEffectIndex");
        transfer.Transfer(wetMixLevelIndex, "wetMixLevelIndex");
        transfer.Transfer(prevEffectIndex, "prevEffectIndex");
        transfer.Transfer(bypass, "bypass");
        transfer.Align();
        TransferBlobArray(transfer, parameterIndices, parameterCount, "parameterIndices");
    }
};

struct SnapshotConstant
{
    TOLVA_BLOB_RECORD("SnapshotConstant", 8)
    static constexpr uint64_t kMinStreamSize = 16;
    uint32_t nameHash = 0;
    uint32_t valueCount = 0;
    OffsetPtr<float> values;
    // Curve of the parameters without an override; not serialized, linear after loading.
    int32_t defaultTransitionType = kTransitionLinear;
    uint32_t transitionCount = 0;
    OffsetPtr<uint32_t> transitionTypes;
    OffsetPtr<uint32_t> transitionIndices;
    // Not serialized: the file's two transition arrays had different lengths.
    bool transitionCountsDiffer = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(nameHash, "nameHash");
        TransferBlobArray(transfer, values, valueCount, "values");
        TransferBlobArrayPair(transfer, transitionTypes, transitionIndices, transitionCount, "transitionTypes",
                              "transitionIndices", transitionCountsDiffer);
    }
};

struct AudioMixerConstant
{
    TOLVA_BLOB_RECORD("AudioMixerConstant", 8)
    uint32_t groupCount = 0;
    OffsetPtr<GroupConstant> groups;
    OffsetPtr<GUID> groupGUIDs;
    uint32_t effectCount = 0;
    OffsetPtr<EffectConstant> effects;
    OffsetPtr<GUID> effectGUIDs;
    uint32_t numSideChainBuffers = 0;
    uint32_t snapshotCount = 0;
    OffsetPtr<SnapshotConstant> snapshots;
    OffsetPtr<GUID> snapshotGUIDs;
    uint32_t groupNameBufferLength = 0;
    OffsetPtr<char> groupNameBuffer;
    uint32_t snapshotNameBufferLength = 0;
    OffsetPtr<char> snapshotNameBuffer;
    uint32_t pluginEffectNameBufferLength = 0;
    OffsetPtr<char> pluginEffectNameBuffer;
    uint32_t exposedCount = 0;
    OffsetPtr<uint32_t> exposedParameterNames;
    OffsetPtr<uint32_t> exposedParameterIndices;
    // Not serialized: a pair of arrays had different lengths in the file.
    bool pairedCountsDiffer = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArrayPair(transfer, groups, groupGUIDs, groupCount, "groups", "groupGUIDs", pairedCountsDiffer);
        TransferBlobArrayPair(transfer, effects, effectGUIDs, effectCount, "effects", "effectGUIDs", pairedCountsDiffer);
        transfer.Transfer(numSideChainBuffers, "numSideChainBuffers");
        TransferBlobArrayPair(transfer, snapshots, snapshotGUIDs, snapshotCount, "snapshots", "snapshotGUIDs",
                              pairedCountsDiffer);
        TransferBlobArray(transfer, groupNameBuffer, groupNameBufferLength, "groupNameBuffer", true);
        TransferBlobArray(transfer, snapshotNameBuffer, snapshotNameBufferLength, "snapshotNameBuffer", true);
        TransferBlobArray(transfer, pluginEffectNameBuffer, pluginEffectNameBufferLength, "pluginEffectNameBuffer", true);
        TransferBlobArrayPair(transfer, exposedParameterNames, exposedParameterIndices, exposedCount,
                              "exposedParameterNames", "exposedParameterIndices", pairedCountsDiffer);
    }
};

// The length of the parameter space: the first snapshot's value count, 0 without snapshots.
uint32_t GetParameterCount(const AudioMixerConstant& constant);
// String number index of a name buffer, or null when the buffer holds fewer strings.
const char* GetNameFromBuffer(const char* buffer, uint32_t length, uint32_t index);
// The plug-in name of an effect of type 1000 or above, or null.
const char* GetPluginEffectName(const AudioMixerConstant& constant, int32_t type);
// Whether an effect of this type takes a side-chain buffer of its own (Duck Volume, Receive).
inline bool TakesSideChainBuffer(int32_t type) { return type == kEffectDuckVolume || type == kEffectReceive; }

// Everything the runtime indexes is in range: group 0 the only root and every group reaching
// it, parent, group, effect, send-target, wet-level, parameter, transition and exposed indices
// in range, paired arrays of equal length, every snapshot with the same value count, a group
// name per group, enough side-chain buffers, and no count without its array.
bool ValidateAudioMixerConstant(const AudioMixerConstant& constant);

// CRC-32 of a name up to its terminating NUL, as snapshots and exposed parameters are found.
uint32_t AudioMixerNameHash(const char* name);
} // namespace audiomixer

// The blob allocator of a mixer: the engine memory manager under the mixer's label, with every
// block it handed out remembered, so that a constant (also one a failed read left half built)
// is released whole.
class AudioMixerBlobAllocator final : public kinetor::memory::Allocator
{
public:
    explicit AudioMixerBlobAllocator(MemLabelId label) : m_Allocator(label) {}
    ~AudioMixerBlobAllocator() { ReleaseAll(); }
    AudioMixerBlobAllocator(const AudioMixerBlobAllocator&) = delete;
    AudioMixerBlobAllocator& operator=(const AudioMixerBlobAllocator&) = delete;

    // Zero-filled blocks.
    void* Allocate(size_t size, size_t align) override;
    void Deallocate(void* pointer) override;
    void ReleaseAll();
    size_t GetLiveBlockCount() const { return m_Blocks.size(); }

private:
    kinetor::memory::KinetorAllocator m_Allocator;
    std::vector<void*> m_Blocks;
};
