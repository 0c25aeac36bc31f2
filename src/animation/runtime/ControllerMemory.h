/*
 * Holds the mutable state of a playing controller as plain records that refer to each other
 * through OffsetPtr, so a whole tree can be written out and copied as a block. Each record's
 * Transfer template walks its fields and hands arrays over together with their counts; the blob
 * writer behind CopyMemoryBlob works from such a walk. ControllerMemory is the root that reaches
 * the StateMachineMemory records, while AvatarMemory holds no pointers and is created, copied and
 * destroyed on its own.
 */
#pragma once
// What changes while a controller plays (ControllerMemory, one StateMachineMemory per
// state machine) and what an avatar carries from one evaluation to the next
// (AvatarMemory). Blob records: CopyMemoryBlob turns a whole tree, whatever blocks it was
// built from, into one contiguous copy.
#include <cstddef>
#include <cstdint>

#include "animation/controller/BlobArray.h"
#include "animation/runtime/KinetorMath.h"
#include "animation/runtime/ValueArray.h"

namespace kinetor
{
namespace animation
{
// The defaults describe a machine in state 0 with no transition running: the flags are false and
// both signed transition indices are -1, which cannot be confused with index 0.
struct StateMachineMemory
{
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr size_t kBlobAlignment = 8;
    static const char* GetTypeString() { return "StateMachineMemory"; }

    uint32_t m_MotionSetCount = 0;
    // Holds m_MotionSetCount floats. Change the count and the pointer together, because Transfer
    // passes them as a pair and a count that is too large would walk past the end of the array.
    OffsetPtr<float> m_MotionSetAutoWeightArray;
    uint32_t m_CurrentStateIndex = 0;
    uint32_t m_NextStateIndex = 0;
    uint32_t m_ExitStateIndex = 0;
    uint32_t m_InterruptedStateIndex = 0;
    int32_t m_TransitionIndex = -1;
    int32_t m_TransitionSourceStateIndex = -1;
    uint32_t m_TransitionType = 1;
    float m_CurrentStatePreviousTime = 0;
    float m_NextStatePreviousTime = 0;
    float m_InterruptedStatePreviousTime = 0;
    float m_ExitStatePreviousTime = 0;
    float m_CurrentStateDuration = 0;
    float m_NextStateDuration = 0;
    float m_NextStateBaseDuration = 0;
    float m_ExitStateDuration = 0;
    float m_InterruptedStateDuration = 0;
    float m_CurrentStateSpeedModifier = 0;
    float m_NextStateSpeedModifier = 0;
    float m_ExitStateSpeedModifier = 0;
    float m_InterruptedStateSpeedModifier = 0;
    float m_TransitionStartTime = 0;
    float m_TransitionTime = 0;
    float m_TransitionDuration = 0;
    float m_TransitionOffset = 0;
    bool m_InInterruptedTransition = false;
    bool m_InTransition = false;
    bool m_InDynamicTransition = false;
    bool m_ActiveGotoState = false;
    bool m_FixedTransition = false;
    bool m_CleanAfterTransition = false;
    bool m_ResetPlayableGraph = false;

    // Visits the fields in declaration order. A new field needs a line here at the matching place,
    // since the blob writer lays a record out as it lies in memory and rejects a blob whose
    // written size differs from the measured one.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The count has no Transfer line of its own, because TransferBlobArray takes it along with
        // the pointer.
        TransferBlobArray(transfer, m_MotionSetAutoWeightArray, m_MotionSetCount, "m_MotionSetAutoWeightArray");
        transfer.Transfer(m_CurrentStateIndex, "m_CurrentStateIndex");
        transfer.Transfer(m_NextStateIndex, "m_NextStateIndex");
        transfer.Transfer(m_ExitStateIndex, "m_ExitStateIndex");
        transfer.Transfer(m_InterruptedStateIndex, "m_InterruptedStateIndex");
        transfer.Transfer(m_TransitionIndex, "m_TransitionIndex");
        transfer.Transfer(m_TransitionSourceStateIndex, "m_TransitionSourceStateIndex");
        transfer.Transfer(m_TransitionType, "m_TransitionType");
        transfer.Transfer(m_CurrentStatePreviousTime, "m_CurrentStatePreviousTime");
        transfer.Transfer(m_NextStatePreviousTime, "m_NextStatePreviousTime");
        transfer.Transfer(m_InterruptedStatePreviousTime, "m_InterruptedStatePreviousTime");
        transfer.Transfer(m_ExitStatePreviousTime, "m_ExitStatePreviousTime");
        transfer.Transfer(m_CurrentStateDuration, "m_CurrentStateDuration");
        transfer.Transfer(m_NextStateDuration, "m_NextStateDuration");
        transfer.Transfer(m_NextStateBaseDuration, "m_NextStateBaseDuration");
        transfer.Transfer(m_ExitStateDuration, "m_ExitStateDuration");
        transfer.Transfer(m_InterruptedStateDuration, "m_InterruptedStateDuration");
        transfer.Transfer(m_CurrentStateSpeedModifier, "m_CurrentStateSpeedModifier");
        transfer.Transfer(m_NextStateSpeedModifier, "m_NextStateSpeedModifier");
        transfer.Transfer(m_ExitStateSpeedModifier, "m_ExitStateSpeedModifier");
        transfer.Transfer(m_InterruptedStateSpeedModifier, "m_InterruptedStateSpeedModifier");
        transfer.Transfer(m_TransitionStartTime, "m_TransitionStartTime");
        transfer.Transfer(m_TransitionTime, "m_TransitionTime");
        transfer.Transfer(m_TransitionDuration, "m_TransitionDuration");
        transfer.Transfer(m_TransitionOffset, "m_TransitionOffset");
        transfer.Transfer(m_InInterruptedTransition, "m_InInterruptedTransition");
        transfer.Transfer(m_InTransition, "m_InTransition");
        transfer.Transfer(m_InDynamicTransition, "m_InDynamicTransition");
        transfer.Transfer(m_ActiveGotoState, "m_ActiveGotoState");
        transfer.Transfer(m_FixedTransition, "m_FixedTransition");
        transfer.Transfer(m_CleanAfterTransition, "m_CleanAfterTransition");
        transfer.Transfer(m_ResetPlayableGraph, "m_ResetPlayableGraph");
    }
};

struct ControllerMemory
{
    static constexpr bool kAllowTypeMismatch = true;
    static constexpr size_t kBlobAlignment = 8;
    static const char* GetTypeString() { return "ControllerMemory"; }

    uint32_t m_StateMachineCount = 0;
    // Two levels of relative pointers: an array of m_StateMachineCount entries, each leading to
    // one StateMachineMemory. An entry's offset counts from where the entry lies, so moving the
    // raw bytes of one entry alone would change its target; the tree has to move as a whole.
    OffsetPtr<OffsetPtr<StateMachineMemory>> m_StateMachineMemory;
    uint32_t m_LayerCount = 0;
    OffsetPtr<float> m_LayerWeights;
    OffsetPtr<ValueArray> m_Values;
    // An integer that starts at 0, unlike the field of the same name in AvatarMemory, which is a
    // bool that starts true.
    int32_t m_FirstEval = 0;
    bool m_InPlayback = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobArray(transfer, m_StateMachineMemory, m_StateMachineCount, "m_StateMachineMemory");
        TransferBlobArray(transfer, m_LayerWeights, m_LayerCount, "m_LayerWeights");
        TransferOffsetPtr(transfer, m_Values, "m_Values");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_InPlayback, "m_InPlayback");
    }
};

struct AvatarMemory
{
    static constexpr bool kAllowTypeMismatch = true;
    // Stricter than the 8 of the other two records; both the creation and the blob copy allocate
    // at 16 to satisfy it.
    static constexpr size_t kBlobAlignment = 16;
    static const char* GetTypeString() { return "AvatarMemory"; }

    math::xform m_AvatarX;
    // RunHumanIKPass stores the two foot goals here after solving, so these are the goal
    // transforms and not the placement the foot bones reached.
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::float3 m_Pivot;
    float m_PivotWeight = 0.5f;
    bool m_FirstEval = true;
    bool m_SkeletonPoseOutputReady = false;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_AvatarX, "m_AvatarX");
        transfer.Transfer(m_LeftFootX, "m_LeftFootX");
        transfer.Transfer(m_RightFootX, "m_RightFootX");
        transfer.Transfer(m_Pivot, "m_Pivot");
        transfer.Transfer(m_PivotWeight, "m_PivotWeight");
        transfer.Transfer(m_FirstEval, "m_FirstEval");
        transfer.Transfer(m_SkeletonPoseOutputReady, "m_SkeletonPoseOutputReady");
    }
};

// Constructs the record in place with the defaults above, or returns null when the allocator
// yields no memory. Release it through DestroyAvatarMemory with the same allocator.
AvatarMemory* CreateAvatarMemory(memory::Allocator& allocator);
// Null is accepted. The block goes back without a destructor call, so AvatarMemory must not gain a
// member that needs one.
void DestroyAvatarMemory(AvatarMemory* avatarMemory, memory::Allocator& allocator);

// The whole record tree in one block of the allocator (alignment 16); size receives the
// block's length even when the block could not be obtained (the answer is then null).
ControllerMemory* CopyMemoryBlob(ControllerMemory& source, memory::Allocator& allocator, size_t& size);
// With no pointers in the record, the tree is this one struct. If the blob writer rejects the
// record, the answer is null and size keeps the value the caller gave it.
AvatarMemory* CopyMemoryBlob(AvatarMemory& source, memory::Allocator& allocator, size_t& size);
} // namespace animation
} // namespace kinetor
