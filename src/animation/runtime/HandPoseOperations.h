#pragma once
// The finger vocabulary of the human code and the hand pose steps: initialisation, copy of
// the finger muscles, and finger muscles into finger bone rotations.
#include <cstdint>

#include "animation/runtime/AvatarConstant.h"

namespace kinetor
{
namespace human
{
struct HandPose;

// Names by index (thumb first; proximal first; "1 Stretched" first). Indices are not checked.
const char* GetFingerName(int32_t index);
const char* GetPhalanxName(int32_t index);
const char* GetFingerMuscleName(int32_t index);

// Grab transform identity, the 20 finger muscles and the four further floats 0.
void InitHandPose(HandPose& pose);
// The 20 finger muscles only.
void CopyHandPoseDoFs(const HandPose& source, HandPose& destination);
// Writes the local rotations of the hand's finger bones; missing bones (-1) are skipped.
void ApplyFingerMuscles(const Hand& hand, const skeleton::Skeleton& skeleton, const HandPose& pose, skeleton::SkeletonPose& local);
} // namespace human
} // namespace kinetor
