#pragma once
// The records one animation evaluation passes through a tree of animation playables: the
// animator's read-only EvaluationContext, the per-call EvaluationParams a node may hand on
// modified, and the per-node EvaluationBuffers it writes (values with their written mask,
// root motion, human poses).
#include <cstdint>

#include "animation/controller/ControllerConstant.h"
#include "animation/controller/KinetorMemory.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MotionOutput.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArray.h"
#include "animation/runtime/ValueArrayKernels.h"

class Animator;
struct GenericBinding;
namespace kinetor
{
namespace animation
{
struct ClipBindingEntry;
}
} // namespace kinetor

// One per animator, built before evaluation; playables only read it.
struct EvaluationContext
{
    const kinetor::ValueArrayConstant* m_ValueConstant = nullptr;
    const kinetor::ValueArray* m_DefaultValues = nullptr;
    // The animator binding set's bound value arrays (through it the value constant layer
    // masks are built against).
    const void* m_BindingRecord = nullptr;
    const kinetor::animation::AvatarConstant* m_Avatar = nullptr;
    // The controller binding set's tables; playables do not read them.
    const void* m_ControllerTables[2] = {nullptr, nullptr};
    // Per avatar skeleton node, its position, rotation and scale value indices.
    const kinetor::animation::TransformBinding* m_SkeletonValueIndices = nullptr;
    const kinetor::animation::ClipBindingEntry* m_ClipBindings = nullptr;
    uint32_t m_ClipBindingCount = 0;
    // The animator's float bindings, in float value order (a controller finds the parameters
    // that clip curves animate among them).
    const GenericBinding* m_FloatBindings = nullptr;
    uint32_t m_FloatBindingCount = 0;
    int32_t m_GravityFloatIndex = -1;
    int32_t m_ReferenceStride = 4;
    int32_t m_RootPositionIndex = -1;
    int32_t m_RootRotationIndex = -1;
    int32_t m_RootScaleIndex = -1;
    bool m_HasRootValues = false;
    // The binding set removed its constant curves: evaluation memory is sized from the clip
    // binding entry rather than from the clip constant.
    bool m_CountsFromEntries = false;
    bool m_HasRootMotion = false; // generic root motion: no human, but a root motion node
    bool m_IsHuman = false;
    bool m_OneHumanPose = false;
    bool m_OutputsReady = false;
    Animator* m_Animator = nullptr;

    bool HasMotionOrHuman() const { return m_HasRootMotion || m_IsHuman; }
    kinetor::TransformIndices RootIndices() const { return {m_RootPositionIndex, m_RootRotationIndex, m_RootScaleIndex}; }
};

// One per evaluation call; a node that evaluates its inputs hands them a modified copy.
struct EvaluationParams
{
    // The value mask selects values besides the root transform's (root pass: the gravity
    // float and animated parameters; animation pass: all other values).
    bool m_EvaluateValues = false;
    kinetor::ValueArrayMask* m_ValueMask = nullptr;
    kinetor::animation::AvatarInput* m_AvatarInput = nullptr;
    bool m_Additive = false;
    const kinetor::animation::HumanPoseMask* m_HumanMask = nullptr;
    // Replaces the context's default values below the node that set it.
    const kinetor::ValueArray* m_DefaultValuesOverride = nullptr;
    // What the output held before this layer was evaluated.
    const kinetor::ValueArray* m_BaseValues = nullptr;
};

// The output of one node.
struct EvaluationBuffers
{
    kinetor::ValueArray* m_Values = nullptr;
    kinetor::ValueArrayMask* m_ValueMask = nullptr;
    kinetor::animation::MotionOutput* m_Motion = nullptr; // root motion or human
    bool m_HasMotion = false;
    kinetor::human::HumanPose* m_HumanPose = nullptr;       // human
    kinetor::human::HumanPose* m_SecondHumanPose = nullptr; // human with two poses (the IK pass)
    bool m_HumanValid = false;
};
static_assert(sizeof(EvaluationBuffers) == 56, "the buffer record");

// Buffers as a node hands them to an input, with whether foot IK is wanted for their pose.
struct EvaluationOutput
{
    EvaluationBuffers* m_Buffers = nullptr;
    bool m_FootIK = false;
};

// Everything comes from the allocator (motion and poses 16-byte aligned) and goes back to it
// through FreeEvaluationBuffers. Null when memory runs out.
EvaluationBuffers* CreateEvaluationBuffers(const kinetor::ValueArrayConstant* valueConstant, bool hasRootMotion, bool isHuman,
                                           bool onePose, kinetor::memory::Allocator& allocator);
void FreeEvaluationBuffers(EvaluationBuffers* buffers, kinetor::memory::Allocator& allocator);

// The motion reset and has-motion cleared.
void ClearEvaluationMotion(EvaluationBuffers& buffers);
// Both poses reset and human-valid cleared.
void ClearEvaluationHuman(EvaluationBuffers& buffers);

// In all three the source comes first.
void CopyEvaluationMotion(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human,
                          const kinetor::animation::HumanPoseMask& mask);
// The first pose masked; the second only when the destination has one.
void CopyEvaluationHuman(const EvaluationBuffers& source, EvaluationBuffers& destination, const kinetor::animation::HumanPoseMask& mask);
// Values and value mask, the motion, and with human the poses.
void CopyEvaluationBuffers(const EvaluationBuffers& source, EvaluationBuffers& destination, bool rootMotion, bool human,
                           const kinetor::animation::HumanPoseMask& mask);
