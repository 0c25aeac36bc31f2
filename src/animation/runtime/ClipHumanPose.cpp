/*
 * Builds a human pose from a clip's flat list of generic channels, each mapped to a value through
 * the clip's index array. One gathering template serves sampled values, reference values and the
 * start members of the deltas; they differ only in the reader passed in. For playback the gathered
 * pose is loop-blended, then mirrored, and finally its root is replaced by the one from the motion
 * output, with the goals placed under it. EvaluateClipMotion must therefore have filled that
 * output for the same frame.
 */
#include "animation/runtime/ClipHumanPose.h"

#include "animation/runtime/Float4Math.h"
#include "animation/runtime/HumanPoseOperations.h"

namespace kinetor
{
namespace animation
{
using namespace math;

namespace
{
// First generic binding index of each value group of a human clip.
constexpr int32_t kGoalStride = 7;
constexpr int32_t kMuscleGenericBase = 42;
constexpr int32_t kLeftHandGenericBase = kMuscleGenericBase + human::kMuscleCount;             // 97
constexpr int32_t kRightHandGenericBase = kLeftHandGenericBase + human::kHandMuscleCount;       // 117
constexpr int32_t kTDoFGenericBase = kRightHandGenericBase + human::kHandMuscleCount;           // 137
// Each group starts where the previous one ends, and the last must end exactly at the end of the
// index array. GatherHumanPoseFrom indexes that array without a range check, so a changed muscle
// or DoF count has to fail here.
static_assert(kTDoFGenericBase + 3 * human::kTDoFCount == kClipIndexArraySize);

// read(generic, fallback) gives the value of one generic channel.
template<typename Read>
void GatherHumanPose(human::HumanPose& pose, Read read)
{
    // The channels give translation and rotation; the scale is the root's unit scale, and a
    // goal keeps the scale the caller gave it.
    auto transform = [&](int32_t base, xform& x) {
        x.t = float4{read(base, 0), read(base + 1, 0), read(base + 2, 0), 0};
        // With no rotation channel mapped, the fallbacks give 0, 0, 0, 1, the identity.
        // Interpolated curves do not keep unit length, hence the normalisation.
        x.q = QuatNormalize(float4{read(base + 3, 0), read(base + 4, 0), read(base + 5, 0), read(base + 6, 1)});
    };
    pose.m_RootX = xform{};
    transform(kRootGenericBase, pose.m_RootX);
    for (int32_t i = 0; i < human::kGoalCount; ++i)
        transform(kLeftFootGoalGenericBase + kGoalStride * i, pose.m_GoalArray[i].m_X);
    for (int32_t j = 0; j < human::kMuscleCount; ++j)
        pose.m_DoFArray[j] = read(kMuscleGenericBase + j, 0);
    for (int32_t k = 0; k < human::kHandMuscleCount; ++k)
    {
        pose.m_LeftHandPose.m_DoFArray[k] = read(kLeftHandGenericBase + k, 0);
        pose.m_RightHandPose.m_DoFArray[k] = read(kRightHandGenericBase + k, 0);
    }
    for (int32_t m = 0; m < human::kTDoFCount; ++m)
    {
        const int32_t base = kTDoFGenericBase + 3 * m;
        pose.m_TDoFArray[m] = float3{read(base, 0), read(base + 1, 0), read(base + 2, 0), 0};
    }
}

template<typename Value>
void GatherHumanPoseFrom(const ClipMuscleConstant& constant, uint32_t count, human::HumanPose& pose, Value value)
{
    GatherHumanPose(pose, [&](int32_t generic, float fallback) {
        // An index of -1 or one past the values yields the fallback. Callers pass a count of 0 for
        // a null array, so value is then never called and the null pointer is not read.
        const int32_t index = constant.m_IndexArray[generic];
        return index >= 0 && uint32_t(index) < count ? value(uint32_t(index)) : fallback;
    });
}
} // namespace

void GetHumanPoseFromValues(const ClipMuscleConstant& constant, const float* values, uint32_t valueCount, human::HumanPose& pose)
{
    GatherHumanPoseFrom(constant, values != nullptr ? valueCount : 0, pose, [&](uint32_t i) { return values[i]; });
}

void GetHumanPoseFromDeltaStart(const ClipMuscleConstant& constant, const ValueDelta* deltas, uint32_t deltaCount, human::HumanPose& pose)
{
    GatherHumanPoseFrom(constant, deltas != nullptr ? deltaCount : 0, pose, [&](uint32_t i) { return deltas[i].m_Start; });
}

void GetClipReferenceHumanPose(const ClipMuscleConstant& constant, human::HumanPose& pose)
{
    // The gathering leaves some of the pose untouched, such as the goals' scale, so the pose needs
    // its defaults first.
    human::InitHumanPose(pose);
    const float* reference = constant.m_ValueArrayReferencePose.Get();
    if (reference != nullptr && constant.m_ValueArrayReferencePoseCount > 0)
        GetHumanPoseFromValues(constant, reference, constant.m_ValueArrayReferencePoseCount, pose);
    else
        GetHumanPoseFromDeltaStart(constant, constant.m_ValueArrayDelta.Get(), constant.m_ValueArrayDeltaCount, pose);
}

void EvaluateClipHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipSampleBuffer& values,
                           const MotionOutput& motion, human::HumanPose& pose)
{
    int32_t loops = 0;
    const float time = ComputeNormalizedTime(constant.m_LoopTime, input.m_Time, constant.m_CycleOffset + input.m_CycleOffset,
                                             ClipTimeAddsOneCycle(constant, input), input.m_Speed, loops);
    GetHumanPoseFromValues(constant, values.m_Values, values.m_Count, pose);

    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        human::HumanPose blend;
        human::InitHumanPose(blend);
        // The delta pose is weighted by the position in the cycle: at 0.25 a quarter of it is
        // added, at 0 none. The correction thus grows towards the end of the cycle, where the pose
        // has to meet the start.
        human::WeightHumanPose(blend, constant.m_DeltaPose, time);
        human::AddHumanPose(pose, pose, blend);
    }
    // Two mirror settings cancel out, so only a difference between them mirrors. This follows the
    // blend because the delta is added to the clip's channels as they were authored, before sides
    // are exchanged.
    if (input.m_Mirror != constant.m_Mirror)
        human::MirrorHumanPose(pose);

    // The root's loop blending and mirroring come with the motion; the goals, blended and
    // mirrored in the root's frame above, now hang from that root.
    pose.m_RootX = motion.m_RootX;
    // The root is assigned first because this product needs the motion-relative root and not the
    // one gathered from the values.
    for (human::HumanGoal& goal : pose.m_GoalArray)
        goal.m_X = XformMul(pose.m_RootX, goal.m_X);
}
} // namespace animation
} // namespace kinetor
