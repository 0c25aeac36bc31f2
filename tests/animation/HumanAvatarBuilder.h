#pragma once
// Human avatars built in memory for the tests: a human skeleton (a root node above the hips,
// the 25 body bones less the optional ones left out, both hands' finger bones), axes with
// limits for every bone node, a T-pose reference pose with the right side at +x, masses, and
// the two hands. Everything lives in the builder's own blob allocator.
#include <cstdint>
#include <vector>

#include "animation/controller/KinetorMemory.h"
#include "animation/runtime/AvatarConstant.h"

namespace avatar_test
{
using namespace kinetor;

struct HumanAvatarOptions
{
    bool chest = true;
    bool upperChest = true;
    bool neck = true;
    bool leftShoulder = true;
    bool rightShoulder = true;
    bool hands = true;
    bool translationDoFs = false;
    float boneMass = 1.0f;
    int32_t axesType = 0;
    float footLength = 0.15f;
};

// A skeleton of the given parents (parent before child) and node IDs; no axes.
skeleton::Skeleton* BuildSkeleton(memory::Allocator& allocator, const std::vector<int32_t>& parents, const std::vector<uint32_t>& ids);

class HumanAvatarBuilder
{
public:
    explicit HumanAvatarBuilder(const HumanAvatarOptions& options = HumanAvatarOptions());
    HumanAvatarBuilder(const HumanAvatarBuilder&) = delete;
    HumanAvatarBuilder& operator=(const HumanAvatarBuilder&) = delete;

    // The skeleton node of a human bone (0..54), -1 when left out.
    int32_t Node(int32_t bone) const { return m_BoneNodes[bone]; }
    skeleton::SkeletonAxes& Axes(int32_t bone);
    // A fresh pose of the human skeleton from the builder's allocator.
    skeleton::SkeletonPose* NewPose();

    memory::ChainedAllocator allocator;
    skeleton::Skeleton* skeleton = nullptr;
    skeleton::SkeletonPose* referencePose = nullptr;
    human::Human* human = nullptr;

private:
    std::vector<int32_t> m_BoneNodes;
};
} // namespace avatar_test
