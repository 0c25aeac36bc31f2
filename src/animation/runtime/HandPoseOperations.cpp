/*
 * Supplies the finger name tables and the basic hand pose steps, ending with the conversion of
 * finger muscles into joint rotations. The muscle array is grouped by finger, four values each,
 * and the name table, the copy and the conversion share that order.
 */
#include "animation/runtime/HandPoseOperations.h"

#include "animation/runtime/HumanPose.h"
#include "animation/runtime/MuscleSpace.h"

namespace kinetor
{
namespace human
{
namespace
{
const char* const kFingerNames[kFingerCount] = {"Thumb", "Index", "Middle", "Ring", "Little"};
const char* const kPhalanxNames[kPhalanxCount] = {"Proximal", "Intermediate", "Distal"};
// The order matches the muscle slots that ApplyFingerMuscles reads: spread sits at 1, between the
// first and second stretch.
const char* const kFingerMuscleNames[kFingerMuscleCount] = {"1 Stretched", "Spread", "2 Stretched", "3 Stretched"};
} // namespace

const char* GetFingerName(int32_t index) { return kFingerNames[index]; }
const char* GetPhalanxName(int32_t index) { return kPhalanxNames[index]; }
const char* GetFingerMuscleName(int32_t index) { return kFingerMuscleNames[index]; }

void InitHandPose(HandPose& pose)
{
    pose.m_GrabX = math::xform{};
    for (float& dof : pose.m_DoFArray)
        dof = 0;
    pose.m_Override = 0;
    pose.m_CloseOpen = 0;
    pose.m_InOut = 0;
    pose.m_Grab = 0;
}

// The destination keeps its own grab transform and its four further floats.
void CopyHandPoseDoFs(const HandPose& source, HandPose& destination)
{
    for (int32_t i = 0; i < kHandMuscleCount; ++i)
        destination.m_DoFArray[i] = source.m_DoFArray[i];
}

void ApplyFingerMuscles(const Hand& hand, const skeleton::Skeleton& skeleton, const HandPose& pose, skeleton::SkeletonPose& local)
{
    for (int32_t f = 0; f < kFingerCount; ++f)
    {
        // Finger 1, for example, reads muscles 4 to 7 and drives the entries 3 to 5 of
        // m_HandBoneIndex.
        const float* dof = pose.m_DoFArray + f * kFingerMuscleCount;
        // Proximal: spread on y, the first stretch on z; the others bend on z only.
        const float muscles[kPhalanxCount][3] = {{0, dof[1], dof[0]}, {0, 0, dof[2]}, {0, 0, dof[3]}};
        for (int32_t p = 0; p < kPhalanxCount; ++p)
        {
            const int32_t node = hand.m_HandBoneIndex[f * kPhalanxCount + p];
            if (node >= 0)
                JointRotationFromMuscles(skeleton, local, muscles[p], node);
        }
    }
}
} // namespace human
} // namespace kinetor
