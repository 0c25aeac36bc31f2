#pragma once
// The muscle space of a joint: three muscle values, each normally in [-1, 1] (-1 the joint's
// limit minimum, +1 its maximum, 0 its reference rotation), composed into the joint's local
// rotation through its axes (pre- and post-rotation, signs, limits, type), and back.
#include "animation/runtime/SkeletonPose.h"

namespace kinetor
{
namespace human
{
// Writes the node's local rotation from its three muscle values; translation and scale stay.
void JointRotationFromMuscles(const skeleton::Skeleton& skeleton, skeleton::SkeletonPose& local, const float muscles[3], int32_t node);
// The muscle values of the node's current local rotation.
void JointMusclesFromRotation(const skeleton::Skeleton& skeleton, const skeleton::SkeletonPose& local, int32_t node, float muscles[3]);
} // namespace human
} // namespace kinetor
