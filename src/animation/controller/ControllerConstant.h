/*
 * One Transfer routine per record drives every back end, so reading, writing, sizing and type-tree
 * building follow the same field order. ControllerConstant is the root; the walk goes from it
 * through TransferBlobArray and TransferOffsetPtr into layers, state machines, states and blend
 * trees. Members are declared in the order they are transferred, each count directly before its
 * array, because the blob back ends lay a record out as it lies in memory. Old leaf tables and
 * node thresholds are folded in by the converting read once the record's current fields are in.
 */
#pragma once
// The compiled form of an animator controller: layers, state machines with their states,
// transitions, conditions and blend trees, the parameters and their default values. One
// blob owned by its controller asset; read-only once read.
#include <cstddef>
#include <cstdint>

#include "animation/controller/BlobArray.h"
#include "animation/controller/ValueArrayConstant.h"
#include "animation/runtime/ValueArray.h"
#include "core/math/Vector2f.h"
#include "serialize/transfer/SerializedValueTypes.h"

namespace kinetor
{
namespace animation
{
// Destinations at and above this are entry or exit selectors (index minus this).
inline constexpr uint32_t kSelectorStateEncoder = 30000;
// Zero cannot mean "none" for a clip, since 0 is the first entry of the clip list. A fresh
// blend-tree node carries this value in its clip ID and both event IDs, so it does not start out
// as a leaf.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFFu;

// kMinStreamSize, here and in the records below, is a lower bound on the bytes one element takes
// in a stream. ReadStream multiplies it by the count from the file before taking storage, so a
// value that is too large would reject valid data. It has to follow the field list; here it is
// three 4-byte words.
struct HumanPoseMask
{
    // An alignment of 4 is enough while all fields are 4 bytes wide. The records that hold an
    // OffsetPtr use 8, the alignment the blob gives the pointer.
    TOLVA_BLOB_RECORD("HumanPoseMask", 4)
    static constexpr uint64_t kMinStreamSize = 12;
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
        transfer.Transfer(word2, "word2");
    }
};

struct SkeletonMaskElement
{
    TOLVA_BLOB_RECORD("SkeletonMaskElement", 4)
    static constexpr uint64_t kMinStreamSize = 8;
    uint32_t m_PathHash = 0;
    float m_Weight = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_PathHash, "m_PathHash");
        transfer.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    // Without a kMinStreamSize of its own the record uses the size from its traits, or 4 bytes
    // when those have no real one. An empty mask takes exactly 4: its count.
    TOLVA_BLOB_RECORD("SkeletonMask", 8)
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The pointer is passed first although the count comes first in memory and in the stream;
        // TransferBlobArray puts them in the right order.
        TransferBlobArray(transfer, m_Data, m_Count, "m_Data");
    }
};

// The smallest stream form is 40 bytes: two indices (8), the body mask (12), the count of an empty
// skeleton mask (4), binding, blending mode and weight (12), and two bools padded to 4.
struct LayerConstant
{
    TOLVA_BLOB_RECORD("LayerConstant", 8)
    static constexpr uint64_t kMinStreamSize = 40;
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    // A null mask is streamed as a default record, so a stream read brings it back as a mask with
    // m_Count 0 and not as null. Code that asks whether a layer has a mask must look at the count
    // too.
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0; // 0 override, 1 additive
    float m_DefaultWeight = 0;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        transfer.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        transfer.Transfer(m_BodyMask, "m_BodyMask");
        TransferOffsetPtr(transfer, m_SkeletonMask, "m_SkeletonMask");
        transfer.Transfer(m_Binding, "m_Binding");
        // The cast is part of the serialized field name. A converting read finds fields by name,
        // so tidying the string would lose the value from data already written.
        transfer.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        transfer.Transfer(m_DefaultWeight, "m_DefaultWeight");
        transfer.Transfer(m_IKPass, "m_IKPass");
        transfer.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        transfer.Align();
    }
};

struct ConditionConstant
{
    TOLVA_BLOB_RECORD("ConditionConstant", 4)
    static constexpr uint64_t kMinStreamSize = 16;
    uint32_t m_ConditionMode = 1;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0;
    float m_ExitTime = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ConditionMode, "m_ConditionMode");
        transfer.Transfer(m_EventID, "m_EventID");
        transfer.Transfer(m_EventThreshold, "m_EventThreshold");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// 44 bytes at least: the condition count and seven 4-byte fields (32), two bools padded to 4, the
// interruption source (4), and two more bools padded to 4. A count of 100 transitions therefore
// needs 4400 bytes left in the read window.
struct TransitionConstant
{
    TOLVA_BLOB_RECORD("TransitionConstant", 8)
    static constexpr uint64_t kMinStreamSize = 44;
    uint32_t m_ConditionConstantCount = 0;
    // The array holds pointers, and each condition is a record of its own in the blob. The stream
    // has no bytes for the pointers themselves, only the records one after another, so an
    // element's smallest size is that of ConditionConstant.
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // By the rule of kSelectorStateEncoder, 30002 stands for selector 2. Compare with that
    // constant before using the value as a state index.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = 0;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray");
        transfer.Transfer(m_DestinationState, "m_DestinationState");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_UserID, "m_UserID");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_ExitTime, "m_ExitTime");
        transfer.Transfer(m_HasExitTime, "m_HasExitTime");
        transfer.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
        // The two bools end 2 bytes short of a 4-byte boundary, and the integer that follows lies
        // on one in memory as well. Moving or dropping this alignment would shift every later
        // field of the record.
        transfer.Align();
        transfer.Transfer(m_InterruptionSource, "m_InterruptionSource");
        transfer.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
        transfer.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
        transfer.Align();
    }
};

struct SelectorTransitionConstant
{
    TOLVA_BLOB_RECORD("SelectorTransitionConstant", 8)
    static constexpr uint64_t kMinStreamSize = 8;
    uint32_t m_Destination = 0;
    uint32_t m_ConditionConstantCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Destination, "m_Destination");
        TransferBlobArray(transfer, m_ConditionConstantArray, m_ConditionConstantCount, "m_ConditionConstantArray");
    }
};

// 12 bytes at least: the transition count, the path ID, and one bool padded to 4.
struct SelectorStateConstant
{
    TOLVA_BLOB_RECORD("SelectorStateConstant", 8)
    static constexpr uint64_t kMinStreamSize = 12;
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray");
        transfer.Transfer(m_FullPathID, "m_FullPathID");
        transfer.Transfer(m_IsEntry, "m_IsEntry");
        transfer.Align();
    }
};

struct Blend1dDataConstant
{
    TOLVA_BLOB_RECORD("Blend1dDataConstant", 8)
    uint32_t m_ChildCount = 0;
    // Version 1 nodes held these thresholds directly; BlendTreeNodeConstant::Transfer reads them
    // into this array, and m_ChildCount becomes their number.
    OffsetPtr<float> m_ChildThresholdArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildThresholdArray, m_ChildCount, "m_ChildThresholdArray");
    }
};

struct MotionNeighborList
{
    TOLVA_BLOB_RECORD("MotionNeighborList", 8)
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_NeighborArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NeighborArray, m_Count, "m_NeighborArray");
    }
};

// Each of the five arrays has its own count, and an empty array still streams it. An empty record
// therefore takes 20 bytes, which the 64 of BlendTreeNodeConstant includes.
struct Blend2dDataConstant
{
    TOLVA_BLOB_RECORD("Blend2dDataConstant", 8)
    uint32_t m_ChildCount = 0;
    OffsetPtr<Vector2f> m_ChildPositionArray;
    uint32_t m_ChildMagnitudeCount = 0;
    OffsetPtr<float> m_ChildMagnitudeArray;
    uint32_t m_ChildPairVectorCount = 0;
    OffsetPtr<Vector2f> m_ChildPairVectorArray;
    uint32_t m_ChildPairAvgMagInvCount = 0;
    OffsetPtr<float> m_ChildPairAvgMagInvArray;
    uint32_t m_ChildNeighborListCount = 0;
    // The lists lie side by side in one array, with no pointer per element; only their neighbor
    // indices are separate storage.
    OffsetPtr<MotionNeighborList> m_ChildNeighborListArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildPositionArray, m_ChildCount, "m_ChildPositionArray");
        TransferBlobArray(transfer, m_ChildMagnitudeArray, m_ChildMagnitudeCount, "m_ChildMagnitudeArray");
        TransferBlobArray(transfer, m_ChildPairVectorArray, m_ChildPairVectorCount, "m_ChildPairVectorArray");
        TransferBlobArray(transfer, m_ChildPairAvgMagInvArray, m_ChildPairAvgMagInvCount, "m_ChildPairAvgMagInvArray");
        TransferBlobArray(transfer, m_ChildNeighborListArray, m_ChildNeighborListCount, "m_ChildNeighborListArray");
    }
};

struct BlendDirectDataConstant
{
    TOLVA_BLOB_RECORD("BlendDirectDataConstant", 8)
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildBlendEventIDArray;
    bool m_NormalizedBlendValues = false;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_ChildBlendEventIDArray, m_ChildCount, "m_ChildBlendEventIDArray");
        transfer.Transfer(m_NormalizedBlendValues, "m_NormalizedBlendValues");
        transfer.Align();
    }
};

// The numbers are stored in m_BlendType, so existing values must keep their meaning; a new type
// takes a new number.
enum BlendTreeType : uint32_t
{
    kLinear1D = 0,
    kDirectional2D = 1,
    kPolarGradient2D = 2,
    kCartesianGradient2D = 3,
    kDirect = 4,
};

// 64 bytes at least: three blend fields and the child count (16), the empty 1D, 2D and direct
// records (4, 20 and 8), clip ID, duration and cycle offset (12), and the mirror flag padded to 4.
struct BlendTreeNodeConstant
{
    TOLVA_BLOB_RECORD("BlendTreeNodeConstant", 8)
    static constexpr uint64_t kMinStreamSize = 64;
    uint32_t m_BlendType = kLinear1D;
    uint32_t m_BlendEventID = kNoIndex;
    uint32_t m_BlendEventYID = kNoIndex;
    uint32_t m_ChildCount = 0;
    OffsetPtr<uint32_t> m_ChildIndices;
    // All three data records are streamed whatever the blend type, with a default record in place
    // of a null one. After a stream read none of them is null, so m_BlendType has to tell which
    // one applies, not a null test.
    OffsetPtr<Blend1dDataConstant> m_Blend1dData;
    OffsetPtr<Blend2dDataConstant> m_Blend2dData;
    OffsetPtr<BlendDirectDataConstant> m_BlendDirectData;
    // In state data up to version 2 this is read as a clip ID, and UpgradeStateLeafInfo then
    // replaces it with an index into the controller's clip list.
    uint32_t m_ClipID = kNoIndex; // any other value makes the node a leaf
    float m_Duration = 0;
    float m_CycleOffset = 0;
    bool m_Mirror = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct BlendTreeConstant
{
    TOLVA_BLOB_RECORD("BlendTreeConstant", 8)
    uint32_t m_NodeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeNodeConstant>> m_NodeArray;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_NodeArray, m_NodeCount, "m_NodeArray");
    }
};

// Only in old state data: the clip IDs of each blend tree's leaves and where their clips
// start in the controller's clip list.
struct LeafInfoConstant
{
    TOLVA_BLOB_RECORD("LeafInfoConstant", 8)
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    // With IDs {500, 501} and an offset of 3, a leaf whose clip ID is 501 matches entry 1 and ends
    // up with clip index 3 + 1 = 4.
    uint32_t m_IndexOffset = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_IDArray, m_Count, "m_IDArray");
        transfer.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// 56 bytes at least: three array counts (12), eight IDs (32), speed and cycle offset (8), and four
// bools (4).
struct StateConstant
{
    TOLVA_BLOB_RECORD("StateConstant", 8)
    static constexpr uint64_t kMinStreamSize = 56;
    uint32_t m_TransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    // One entry per motion set, giving an index into m_BlendTreeConstantArray. It is signed
    // because -1 means no tree: an upgrade that rebuilds it for three leaf tables and two trees
    // yields {0, 1, -1}.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeConstantCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    uint32_t m_TimeParamID = 0;
    // Elements are constructed before they are read, so a field absent from an older layout keeps
    // its initializer. A state without a stored speed gets 1 this way, not 0.
    float m_Speed = 1.0f;
    float m_CycleOffset = 0;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// 20 bytes at least: three array counts, the default state and the motion set count.
struct StateMachineConstant
{
    TOLVA_BLOB_RECORD("StateMachineConstant", 8)
    static constexpr uint64_t kMinStreamSize = 20;
    uint32_t m_StateConstantCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionConstantCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateConstantCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    uint32_t m_DefaultState = 0;
    uint32_t m_MotionSetCount = 0;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateConstantArray, m_StateConstantCount, "m_StateConstantArray");
        TransferBlobArray(transfer, m_AnyStateTransitionConstantArray, m_AnyStateTransitionConstantCount,
                          "m_AnyStateTransitionConstantArray");
        TransferBlobArray(transfer, m_SelectorStateConstantArray, m_SelectorStateConstantCount, "m_SelectorStateConstantArray");
        transfer.Transfer(m_DefaultState, "m_DefaultState");
        transfer.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct ControllerConstant
{
    TOLVA_BLOB_RECORD("ControllerConstant", 8)
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Data with the names m_HumanLayerCount and m_HumanLayerArray is mapped to m_LayerCount
        // and m_LayerArray by RegisterControllerConstantConversions, so renaming this field means
        // changing that registration too.
        TransferBlobArray(transfer, m_LayerArray, m_LayerCount, "m_LayerArray");
        TransferBlobArray(transfer, m_StateMachineArray, m_StateMachineCount, "m_StateMachineArray");
        TransferOffsetPtr(transfer, m_Values, "m_Values");
        TransferOffsetPtr(transfer, m_DefaultValues, "m_DefaultValues");
    }
};

// The upgrades of old data the converting reader runs (see the Transfer routines below).
void UpgradeStateLeafInfo(StateConstant& state, const LeafInfoConstant* leafInfo, uint32_t leafInfoCount,
                          memory::Allocator* allocator);

// The field order is shared by all back ends, while the version checks are compiled only for the
// converting reader. The stream reader runs none of them and takes the fields exactly as listed.
template<class TransferFunction>
void StateConstant::Transfer(TransferFunction& transfer)
{
    // Set before any field, because the checks below compare the data's version with the numbers
    // up to this one. A change that matching by field name cannot carry over needs a higher number
    // and its own upgrade step.
    transfer.SetVersion(3);
    TransferBlobArray(transfer, m_TransitionConstantArray, m_TransitionConstantCount, "m_TransitionConstantArray");
    TransferBlobArray(transfer, m_BlendTreeConstantIndexArray, m_BlendTreeConstantIndexCount, "m_BlendTreeConstantIndexArray");
    TransferBlobArray(transfer, m_BlendTreeConstantArray, m_BlendTreeConstantCount, "m_BlendTreeConstantArray");
    transfer.Transfer(m_NameID, "m_NameID");
    transfer.Transfer(m_PathID, "m_PathID");
    transfer.Transfer(m_FullPathID, "m_FullPathID");
    transfer.Transfer(m_TagID, "m_TagID");
    transfer.Transfer(m_SpeedParamID, "m_SpeedParamID");
    transfer.Transfer(m_MirrorParamID, "m_MirrorParamID");
    transfer.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
    transfer.Transfer(m_TimeParamID, "m_TimeParamID");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    // Version 1 offsets meant something else.
    if constexpr (TransferFunction::kIsConverting)
        if (transfer.IsVersionSmallerOrEqual(1))
            m_CycleOffset = 0;
    transfer.Transfer(m_IKOnFeet, "m_IKOnFeet");
    transfer.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Versions up to 2 kept the leaves' clip IDs per blend tree in a table of their own.
    if constexpr (TransferFunction::kIsConverting)
    {
        // This has to come after the blend trees are read, since the upgrade rewrites the clip IDs
        // inside their nodes. It may also replace the index array read above.
        if (transfer.IsVersionSmallerOrEqual(2))
        {
            // A sentinel no real count can reach: the converting read accepts only counts that are
            // not negative as int32_t. An array that is present but empty sets the count to 0, so
            // it stays distinct from a missing one.
            constexpr uint32_t kAbsent = 0xFFFFFFFFu;
            OffsetPtr<LeafInfoConstant> leafInfo;
            uint32_t leafInfoCount = kAbsent;
            TransferBlobArray(transfer, leafInfo, leafInfoCount, "m_LeafInfoArray");
            // With the table missing, the clip IDs and the index array stay as read. With an empty
            // table the upgrade still runs and leaves an index array of zero entries.
            if (leafInfoCount != kAbsent)
                UpgradeStateLeafInfo(*this, leafInfo.Get(), leafInfoCount, BlobAllocatorOf(transfer));
        }
    }
}

template<class TransferFunction>
void BlendTreeNodeConstant::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(m_BlendType, "m_BlendType");
    transfer.Transfer(m_BlendEventID, "m_BlendEventID");
    transfer.Transfer(m_BlendEventYID, "m_BlendEventYID");
    TransferBlobArray(transfer, m_ChildIndices, m_ChildCount, "m_ChildIndices");
    TransferOffsetPtr(transfer, m_Blend1dData, "m_Blend1dData");
    TransferOffsetPtr(transfer, m_Blend2dData, "m_Blend2dData");
    TransferOffsetPtr(transfer, m_BlendDirectData, "m_BlendDirectData");
    transfer.Transfer(m_ClipID, "m_ClipID");
    transfer.Transfer(m_Duration, "m_Duration");
    transfer.Transfer(m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(m_Mirror, "m_Mirror");
    transfer.Align();
    // Version 1 kept the 1D thresholds in the node itself.
    if constexpr (TransferFunction::kIsConverting)
    {
        // Thresholds {0, 0.5, 1} in a version 1 node end up in m_Blend1dData with an m_ChildCount
        // of 3, the same form newer data has.
        if (transfer.IsOldVersion(1))
        {
            // The read above leaves the pointer null when the data has no such field, so the
            // thresholds need a record to go into. It comes from the same blob allocator as the
            // node's other storage and is not freed separately.
            if (m_Blend1dData.IsNull())
                m_Blend1dData.Set(NewBlobRecord<Blend1dDataConstant>(BlobAllocatorOf(transfer)));
            // Tested again because NewBlobRecord gives null when there is no allocator or no
            // memory; the thresholds are then not read.
            if (!m_Blend1dData.IsNull())
                TransferBlobArray(transfer, m_Blend1dData->m_ChildThresholdArray, m_Blend1dData->m_ChildCount, "m_ChildThresholdArray");
        }
    }
}

// Old field names read under their new ones: the controller's layer count and array (at the
// animation module's start-up and at the Animator's class initialisation) and a state's ID,
// now its path ID (at the Animator's class initialisation).
void RegisterControllerConstantConversions();
// Has to run before old state data is converted; otherwise m_ID finds no match and m_PathID keeps
// its initial 0.
void RegisterStateConstantConversions();
} // namespace animation
} // namespace kinetor
