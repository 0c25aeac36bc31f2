#pragma once
// The retargeting: a human pose turned into the local and global poses of a human's own
// skeleton, with the body transform (centre of mass and body orientation) that places it.
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/HumanPose.h"

namespace kinetor
{
namespace human
{
// The centre of mass and body orientation of a global pose of the human skeleton. A human
// whose bone masses do not sum above 0 has its centre at the hips.
math::xform BodyTransform(const Human& human, const skeleton::SkeletonPose& global);

// Writes work, local and global from pose a (and the muscles of the optional pose b, whose
// goals replace a's) on top of the human's reference pose; avatarX places the body.
void HumanPoseToSkeleton(const Human& human, const HumanPose& a, const HumanPose* b, const math::xform& avatarX, HumanPose& work,
                         skeleton::SkeletonPose& local, skeleton::SkeletonPose& global);
} // namespace human
} // namespace kinetor
