#pragma once
// The per-instance records made from the read-only constants: an animator's avatar scratch
// and avatar result, and a controller playable's controller memory, workspace and
// evaluation input. Create and destroy pairs over a Kinetor allocator; destroy accepts null.
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/GotoStateInfo.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MotionOutput.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/StateMachine.h"

namespace kinetor
{
namespace animation
{
struct AvatarScratch
{
    skeleton::SkeletonPose* m_Poses[3] = {nullptr, nullptr, nullptr}; // of the human skeleton
    math::xform m_NextRootX;
    bool m_RefreshGoalHints = false;
    bool m_RunIKPass = false;
    bool m_WriteBackPending = false;
};

struct AvatarResult
{
    ValueArray* m_Values = nullptr;
    ValueArrayMask* m_ValueMask = nullptr;
    skeleton::SkeletonPose* m_AvatarSkeletonPose = nullptr;
    skeleton::MatrixPose* m_AvatarMatrixPose = nullptr;
    MotionOutput* m_Motion = nullptr;
    human::HumanPose* m_HumanPoseA = nullptr;
    human::HumanPose* m_HumanPoseB = nullptr;
    // Frames evaluated since the result was made (nothing reads it yet).
    int32_t m_EvaluationCount = 0;
};

struct ControllerWorkspace
{
    StateMachineWorkspace** m_StateMachineWorkspaces = nullptr;
    StateMachineOutput** m_StateMachineOutputs = nullptr;
    uint32_t m_StateMachineCount = 0;
    // One per bool value of the controller: the triggers this frame's transitions consumed.
    bool* m_TriggerResetFlags = nullptr;
    uint32_t m_TriggerResetCount = 0;
    float* m_MotionSetWeights = nullptr;
    uint32_t m_MotionSetWeightCount = 0;
};

struct ControllerEvaluationInput
{
    float m_Speed = 1.0f;
    uint32_t m_GotoStateCount = 0;
    GotoStateInfo* m_GotoStates = nullptr; // one per layer
};

AvatarScratch* CreateAvatarScratch(const AvatarConstant& avatar, memory::Allocator& allocator);
void DestroyAvatarScratch(AvatarScratch* scratch, memory::Allocator& allocator);
AvatarResult* CreateAvatarResult(const AvatarConstant& avatar, bool hasTransformHierarchy, memory::Allocator& allocator);
void AttachAvatarResultValues(AvatarResult& result, bool hasRootMotion, const ValueArrayConstant* values, memory::Allocator& allocator);
void DetachAvatarResultValues(AvatarResult& result, memory::Allocator& allocator);
void DestroyAvatarResult(AvatarResult* result, memory::Allocator& allocator);

ControllerMemory* CreateControllerMemory(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerMemory(ControllerMemory* memory, memory::Allocator& allocator);
ControllerWorkspace* CreateControllerWorkspace(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerWorkspace(ControllerWorkspace* workspace, memory::Allocator& allocator);
ControllerEvaluationInput* CreateControllerEvaluationInput(const ControllerConstant& constant, memory::Allocator& allocator);
void DestroyControllerEvaluationInput(ControllerEvaluationInput* input, memory::Allocator& allocator);
// Frees the layer array, the state machine array and the record of a constant built in
// parts; the caller has freed what they point to.
void DestroyControllerConstantShell(ControllerConstant* constant, memory::Allocator& allocator);

// Layer i and state machine i of the constant; null when out of range. Inline: the frame
// loops of every controller read them.
inline const LayerConstant* GetLayer(const ControllerConstant& constant, uint32_t index)
{
    if (constant.m_LayerArray.IsNull() || index >= constant.m_LayerCount)
        return nullptr;
    return constant.m_LayerArray.Get()[index].Get();
}

inline const StateMachineConstant* GetStateMachine(const ControllerConstant& constant, uint32_t index)
{
    if (constant.m_StateMachineArray.IsNull() || index >= constant.m_StateMachineCount)
        return nullptr;
    return constant.m_StateMachineArray.Get()[index].Get();
}

inline StateMachineMemory* GetStateMachineMemory(ControllerMemory& memory, uint32_t index)
{
    if (memory.m_StateMachineMemory.IsNull() || index >= memory.m_StateMachineCount)
        return nullptr;
    return memory.m_StateMachineMemory.Get()[index].Get();
}
} // namespace animation
} // namespace kinetor
