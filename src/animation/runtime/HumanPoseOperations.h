#pragma once
// The kernels that combine human poses: copy, masked copy, reset, accumulate, add, subtract,
// weight, mirror and masked blend. The transforms of a pose are its root and its four goal
// transforms; its values are its body muscles, both hands' finger muscles and its translation
// DoFs. Look-at, goal weights and hints and the hands' grab transforms and further floats
// are not touched unless said so. Straight loops over fixed counts, no allocation.
#include "animation/controller/ControllerConstant.h"
#include "animation/runtime/HumanPose.h"

namespace kinetor
{
namespace human
{
// Without musclesOnly the root and goal transforms too; always every value.
void CopyHumanPose(HumanPose& destination, const HumanPose& source, bool musclesOnly = false);
// The selected parts copied; the others identity (transforms) or 0 (values).
void CopyHumanPoseMasked(HumanPose& destination, const HumanPose& source, const animation::HumanPoseMask& mask);
// Root and goal transforms identity, every value 0.
void ResetHumanPose(HumanPose& pose);
// Start of an accumulation: translations and rotations all 0, scales 1, values 0.
void ZeroHumanPose(HumanPose& pose);
void AccumulateHumanPose(HumanPose& sum, const HumanPose& pose, float weight);
// The weight missing to 1 goes to the identity rotation; translations and values stay.
void FinishHumanPoseAccumulation(HumanPose& sum, const float& totalWeight);
// Transforms destination = a·b; values a + b.
void AddHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
// Transforms b⁻¹·a with scale 1; values a - b.
void SubtractHumanPose(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void WeightHumanPose(HumanPose& destination, const HumanPose& source, float weight);
// Left and right swapped, the body mirrored in its x = 0 plane.
void MirrorHumanPose(HumanPose& pose);
void ClearUnmaskedHumanPose(HumanPose& pose, const animation::HumanPoseMask& mask);
// Override layers: the selected parts moved toward the source by weight.
void BlendHumanPoseMasked(HumanPose& destination, const HumanPose& source, const animation::HumanPoseMask& mask, float weight);
// Additive layers: the selected parts of the source added with weight.
void AddHumanPoseMasked(HumanPose& destination, const HumanPose& source, const animation::HumanPoseMask& mask, float weight);
} // namespace human
} // namespace kinetor
