#pragma once
// The avatar-level steps around an animator's evaluation: predicting the next root from the
// frame's motion (keeping a human planted on the pivot between its feet), committing the
// root, and the human steps that turn the evaluated human pose into the skeleton pose. The
// animator reaches the human steps through SetHumanAvatarSteps (its hooks install them); with
// none installed, human animators keep their evaluated values and skeleton pose as they are.
#include "animation/runtime/AvatarConstant.h"
#include "animation/runtime/ControllerMemory.h"
#include "animation/runtime/RuntimeRecords.h"

namespace kinetor
{
namespace animation
{
// Human avatars only: corrects the motion for the pivot (after the first evaluation), moves
// the pivot and its weight, and predicts the scratch's next root.
void ComputeNextAvatarRoot(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarScratch& scratch,
                           AvatarResult& result);
// Every avatar: m_AvatarX advances by the motion delta (its translation times the human's
// body scale, 1 without a human).
void AdvanceAvatarRoot(const AvatarConstant& avatar, const AvatarInput& input, const AvatarResult& result, AvatarMemory& memory,
                       AvatarScratch& scratch);
// m_FirstEval stays set until an evaluation with a non-zero delta time.
void UpdateFirstEvaluationFlag(AvatarMemory& memory, float deltaTime);

struct HumanAvatarSteps
{
    void (*buildHumanSkeletonPose)(const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&,
                                   bool goalsFromPoseB) = nullptr;
    void (*runHumanIKPass)(const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&, bool refreshHints) = nullptr;
    void (*storeHumanSkeletonInAvatarPose)(const AvatarConstant&, AvatarInput&, AvatarResult&, AvatarMemory&, AvatarScratch&) = nullptr;
};
// Human avatars only. The evaluated human pose (A, with the goals of B or of A) becomes the
// human skeleton pose in scratch poses 0 and 1 and work pose B; with feet IK the foot goals
// get full weight and stand apart by the foot separation.
void BuildHumanSkeletonPose(const AvatarConstant& avatar, AvatarInput& input, AvatarResult& result, AvatarMemory& memory,
                            AvatarScratch& scratch, bool goalsFromPoseB);
// side 1 the left foot (moved along -z of its goal rotation), 0 the right (+z).
void PlaceFootGoal(int32_t side, const AvatarConstant& avatar, const AvatarInput& input, const AvatarMemory& memory, AvatarScratch& scratch,
                   AvatarResult& result);
// Refreshes the goal hints when asked, solves the IK goals set after the conversion, and
// remembers where the feet were placed.
void RunHumanIKPass(const AvatarConstant& avatar, AvatarInput& input, AvatarResult& result, AvatarMemory& memory, AvatarScratch& scratch,
                    bool refreshHints);
// The human skeleton pose, its twist shared along the limbs, into the avatar's pose.
void StoreHumanSkeletonInAvatarPose(const AvatarConstant& avatar, AvatarInput& input, AvatarResult& result, AvatarMemory& memory,
                                    AvatarScratch& scratch);
// The steps above, for SetHumanAvatarSteps.
const HumanAvatarSteps& HumanAvatarEvaluationSteps();

// Null restores steps that do nothing.
void SetHumanAvatarSteps(const HumanAvatarSteps* steps);
const HumanAvatarSteps& GetHumanAvatarSteps();
} // namespace animation
} // namespace kinetor
