#pragma once
// The human pose of a human clip at its current time: the root, goal, muscle, finger and
// translation-DoF channels gathered from the sampled values, loop blending of the whole
// pose, mirroring, and the root and goals moved under the root relative to the motion. The
// same gathering builds an additive clip's reference pose. No allocation; any thread.
#include <cstdint>

#include "animation/clips/ClipMuscleConstant.h"
#include "animation/runtime/ClipRootMotion.h"
#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MotionOutput.h"

namespace kinetor
{
namespace animation
{
// Writes the root, the four goal transforms, the body and finger muscles and the translation
// DoFs; an unmapped channel (or a value index past the array) reads 0, a rotation's w 1.
// Everything else in the pose is left as the caller set it.
void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, human::HumanPose& pose);
// The same from the start members of the value deltas.
void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, uint32_t deltaCount,
                                human::HumanPose& pose);
// The pose an additive clip is measured against: the default pose, then the clip's
// reference-pose values when it has any, else its start values.
void GetClipReferenceHumanPose(const ClipMuscleConstant& constant, human::HumanPose& pose);

// The clip's pose at input.m_Time from the values sampled there; motion is this clip's
// output of EvaluateClipMotion for the same frame.
void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipSampleBuffer& values,
                           const MotionOutput& motion, human::HumanPose& pose);
} // namespace animation
} // namespace kinetor
