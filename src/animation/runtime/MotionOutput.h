#pragma once
// The root motion of one evaluation node for one frame, and the kernels the mixers and
// playables run on it: reset, copy, weighted accumulation with a final normalisation, the
// pairwise blend, and the conversions between a frame's transform delta and its velocities.
// The kernels work in place on caller-owned records and allocate nothing.
#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/KinetorMath.h"

namespace kinetor
{
namespace animation
{
struct alignas(16) MotionOutput
{
    float m_DeltaTime = 0;
    math::float3 m_Velocity;
    math::float3 m_AngularVelocity;
    math::xform m_RootX;
    math::xform m_MotionX;
    math::xform m_MotionStartX;
    math::xform m_MotionStopX;
    math::xform m_LeftFootX;
    math::xform m_RightFootX;
    math::xform m_LeftFootDeltaX;
    math::xform m_RightFootDeltaX;
    float m_LeftFootSpeedT = 0;
    float m_LeftFootSpeedQ = 0;
    float m_RightFootSpeedT = 0;
    float m_RightFootSpeedQ = 0;
    float m_GravityWeight = 0;
    float m_MotionXZWeight = 0;
    math::xform m_ExtraX;
};

// Which parts a kernel touches: the root group with root motion (or a human whose mask
// selects the root), each foot group for a human whose mask selects that foot goal, the
// horizontal weight for a human. Neither flag: nothing. m_DeltaTime is never touched by the
// copy and blend kernels.
void ResetMotionOutput(MotionOutput& output);
// Keeps m_RootX, m_MotionX, m_GravityWeight and m_MotionXZWeight.
void ResetMotionOutputKeepRoot(MotionOutput& output);
// Start of an accumulation: zero velocities, rotations (0, 0, 0, 0), scales 1, floats 0.
void ClearMotionOutputForBlend(MotionOutput& output);
void CopyMotionOutput(MotionOutput& destination, const MotionOutput& source, bool rootMotion, bool human, const HumanPoseMask& mask);
void AddMotionOutputWeighted(MotionOutput& sum, const MotionOutput& source, bool rootMotion, bool human, const HumanPoseMask& mask, float weight);
void NormalizeMotionOutput(MotionOutput& sum, bool rootMotion, bool human, const HumanPoseMask& mask, const float& totalWeight);
// Moves a toward b by weight; a weight not below 1 (or NaN) copies.
void BlendMotionOutput(MotionOutput& a, const MotionOutput& b, bool rootMotion, bool human, const HumanPoseMask& mask, float weight);

math::float4 VelocityToTranslation(const MotionOutput& output);
math::float4 AngularVelocityToRotation(const MotionOutput& output);
math::xform VelocitiesToXform(const MotionOutput& output);
void TranslationToVelocity(MotionOutput& output, const math::float4& translation);
void RotationToAngularVelocity(MotionOutput& output, const math::float4& rotation);
void XformToVelocities(MotionOutput& output, const math::xform& x);
} // namespace animation
} // namespace kinetor
