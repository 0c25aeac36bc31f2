#pragma once
// The animation module's interface object: how the rest of the engine reaches animator
// services (bones matched to an avatar skeleton, custom binding registration, a clip's
// generic bindings, the legacy curve evaluators). It has no state of its own; one instance
// is published while the module is initialised.
#include <cstdint>

#include "objects/modules/ModuleInterfaces.h"

class Object;
namespace kinetor
{
namespace skeleton
{
struct Skeleton;
}
} // namespace kinetor

inline constexpr const char* kBonesDoNotMatchSkeleton =
    "The input bones do not match the skeleton of the Avatar(%s).\nPlease check if the Avatar is generated in optimized mode, or if "
    "the Avatar is valid for the attached SkinnedMeshRenderer.";

// Each bone hash's first skeleton node with that ID (as int16; -1 for none), stopping at the
// first -1. True when all are found (also for no bones); otherwise the mismatch is logged with
// the avatar's name, or "NULL" without an avatar.
bool MatchBonesToAvatarSkeleton(const kinetor::skeleton::Skeleton& skeleton, Object* avatar, const uint32_t* boneHashes, int32_t count,
                                int16_t* indices);

class KinetorAnimation final : public IAnimation
{
public:
    bool GetSkeletonIndicesOfBones(Object* animator, const uint32_t* boneHashes, int32_t count, int16_t* indices) override;
    void RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t bindingNumber, IAnimationBinding* binding) override;
    const GenericBinding* GetClipGenericBindings(Object* clip, size_t& count) override;
    AnimatedPropertyEvaluator* CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription* description, Object* target) override;
    void DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator) override;
};
