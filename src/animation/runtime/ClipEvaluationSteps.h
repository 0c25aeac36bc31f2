#pragma once
// The steps a clip playable runs while it evaluates its clip: sampling at a normalized time,
// the clip's human pose into the evaluation buffers (made relative to the clip's reference
// pose for additive layers), and re-expressing a generic avatar's root motion node relative
// to a motion transform. They run on the evaluation jobs and only read shared constants.
#include "animation/clips/ClipMuscleConstant.h"
#include "animation/playables/EvaluationBuffers.h"
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ClipRootMotion.h"
#include "animation/runtime/ClipSampling.h"
#include "animation/runtime/SkeletonPose.h"
#include "animation/runtime/TransformValueKernels.h"
#include "animation/runtime/ValueArray.h"

namespace kinetor
{
namespace animation
{
// Samples every curve at the clip time of normalizedTime (looping, cycle offsets and the
// direction as the input says) and returns the position within the cycle. sampled is false
// when nothing was written: no curve data, or a cache or buffer that does not fit it (the
// buffer then holds no value of this time, so the caller must not read it).
inline float EvaluateClipAt(const ClipMuscleConstant& constant, const ClipMuscleInput& input, ClipSamplingCache& cache, ClipSampleBuffer& buffer,
                            float normalizedTime, bool& sampled)
{
    float cycleTime = 0;
    int32_t loops = 0;
    const float clipTime = ComputeClipTime(constant.m_LoopTime, cycleTime, loops, ClipTimeAddsOneCycle(constant, input), normalizedTime, constant.m_StartTime,
                                           constant.m_StopTime, constant.m_CycleOffset + input.m_CycleOffset, input.m_Speed);
    const Clip* clip = constant.m_Clip.Get();
    sampled = clip != nullptr && SampleClip(*clip, clipTime, cache, buffer);
    return cycleTime;
}

// The clip's pose into the buffers' first pose (their motion must hold this clip's motion);
// additive: minus the clip's reference pose, goals identity. The second pose, when there is
// one, receives a copy.
void EvaluateClipHumanPoseIntoBuffers(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const ClipSampleBuffer& values,
                                      EvaluationBuffers& buffers, bool additive);

// The values of the root motion node's chain re-expressed under motionX, with the nodes
// between in the avatar's default pose. local and global are poses of the motion skeleton.
void ComputeRootNodeTransforms(const AvatarConstant& avatar, const TransformBinding* skeletonValueIndices, const math::xform& motionX,
                               ValueArray& values, skeleton::SkeletonPose& local, skeleton::SkeletonPose& global);
} // namespace animation
} // namespace kinetor
