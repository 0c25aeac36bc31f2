#pragma once
// The limb kernels of the human IK pass, working in place on a skeleton's local and global
// poses and refreshing only the chains they change: the hint point of a goal, stretching a
// limb toward an out-of-reach goal, the two-bone solve and the pull of the middle joint
// toward its hint.
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/SkeletonPose.h"

namespace kinetor
{
namespace human
{
// The shortest rotation turning direction u onto v.
math::float4 ArcRotation(const math::float4& u, const math::float4& v);
// normalize(a + w (±b − a)), b taken on a's side.
math::float4 QuatNlerp(const math::float4& a, const math::float4& b, float w);

// Hands: the elbow's global position; feet: a quarter of the body scale from the knee,
// against the y axis of the foot's joint frame.
math::float4 GoalHintPosition(const Human& human, const skeleton::SkeletonPose& global, int32_t goal);
// Lengthens the middle and end bones (by up to 1 + factor) once the target lies beyond
// (1 − factor) of the straight limb's reach.
void LimbStretch(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& target, float factor,
                 skeleton::SkeletonPose& local, skeleton::SkeletonPose& global);
// Bends the middle joint and turns the top bone so the end reaches the target; weight w
// blends the middle joint linearly and the top bone by 1 − (1 − w)⁴. A straight limb (no
// bend plane) is left as it is. The global pose must hold the chain from the end up to the
// top.
void TwoBoneIK(float weight, const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& target,
               skeleton::SkeletonPose& local, skeleton::SkeletonPose& global);
// Turns the top bone so the middle joint swings toward the hint about the top-to-end axis;
// a middle joint within epsilon of the limb's length from that axis ignores the hint.
void PullTowardHint(const skeleton::Skeleton& skeleton, int32_t top, int32_t middle, int32_t end, const math::float4& hint,
                    skeleton::SkeletonPose& local, skeleton::SkeletonPose& global, float weight, float epsilon);
} // namespace human
} // namespace kinetor
