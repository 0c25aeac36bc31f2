#pragma once
// The limb kernels of the human IK pass, working in place on a skeleton's local and global
// poses and refreshing only the chains they change: the hint point of a goal, stretching a
// limb toward an out-of-reach goal, the two-bone solve and the pull of the middle joint
// toward its hint; the goal rotations, the look-at of spine, neck, head and eyes, and the
// twist shared along the limbs.
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/HumanPose.h"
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

// The goal bone's local rotation from a target global rotation; its twist then moves into
// the limb's middle bone.
void SetGoalBoneRotation(const Human& human, const math::float4& rotation, int32_t goal, skeleton::SkeletonPose& local,
                         skeleton::SkeletonPose& global, skeleton::SkeletonPose& scratch);
// The aiming rotation of one look-at bone: turns the point the gaze meets at the target's
// distance (along the negative gaze axis) onto the target, weakened by the weight.
math::float4 AimBone(const math::float4& pivot, const math::float4& gazeOrigin, const math::float4& gazeRotation, const math::float4& gazeAxis,
                     const math::float4& target, float weight);
// Look-at (spine, neck, head, eyes), then the limbs' position and hint goals, then their
// rotation goals, all from the work pose; weights above 1 count as 1, at 0 or below skip.
void SolveHumanIK(const Human& human, const HumanPose& work, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global,
                  skeleton::SkeletonPose& scratch);

// Twist.
// A node with axes keeps its new twist but points its bone where the old rotation did.
void RestoreBoneAxis(const skeleton::Skeleton& skeleton, const math::float4& oldRotation, math::float4& newRotation, int32_t node);
// Moves the end bone's twist (about its bone axis) into the middle bone while the end bone
// keeps its orientation; stops below threshold degrees.
void HandOverTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t middleBone, int32_t endBone,
                   int32_t passes, float thresholdDegrees);
// Bone a keeps share of its twist; its child bone b, unchanged in orientation, takes the rest.
void ScaleJointTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch, int32_t boneA, int32_t boneB,
                     float share);
// The twist shares of the forearms, upper arms, lower and upper legs, in that order per limb.
void DistributeLimbTwist(const Human& human, skeleton::SkeletonPose& local, skeleton::SkeletonPose& scratch);
} // namespace human
} // namespace kinetor
