#pragma once
// The avatar-level steps around an animator's evaluation: predicting the next root from the
// frame's motion (keeping a human planted on the pivot between its feet), committing the
// root, and the human steps that turn the evaluated human pose into the skeleton pose. The
// human steps come from the human avatar runtime, which installs them; until it does, human
// animators keep their evaluated values and skeleton pose as they are.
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
// Null restores steps that do nothing.
void SetHumanAvatarSteps(const HumanAvatarSteps* steps);
const HumanAvatarSteps& GetHumanAvatarSteps();
} // namespace animation
} // namespace kinetor
