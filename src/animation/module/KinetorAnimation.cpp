/*
 * Answers requests that arrive with plain Object pointers: each object is checked for its type
 * before it is cast, and a wrong or null one yields false or null instead of an error. Bone
 * matching goes from the animator to its avatar constant to the skeleton, then compares hashes
 * with the skeleton's IDs. Evaluators are created and destroyed here under the same memory label.
 */
#include "animation/module/KinetorAnimation.h"

#include "animation/legacy/AnimatedPropertyEvaluator.h"

#include "animation/animator/Animator.h"
#include "animation/runtime/AvatarConstant.h"

#include "animation/bindings/AnimationBindingRegistry.h"
#include "animation/clips/AnimationClip.h"
#include "animation/runtime/SkeletonPose.h"
#include "objects/base/ContextLog.h"

bool MatchBonesToAvatarSkeleton(const kinetor::skeleton::Skeleton& skeleton, Object* avatar, const uint32_t* boneHashes, int32_t count,
                                int16_t* indices)
{
    if (count <= 0)
        return true;
    const uint32_t* ids = skeleton.m_ID.Get();
    const uint32_t nodes = ids != nullptr ? skeleton.m_NodeCount : 0;
    bool all = true;
    for (int32_t i = 0; i < count && all; ++i)
    {
        int16_t found = -1;
        // Indices are 16-bit, so node 32767 is the last one that can be returned; an ID found only
        // beyond it counts as missing.
        for (uint32_t n = 0; n < nodes && n <= 32767; ++n)
        {
            if (ids[n] == boneHashes[i])
            {
                found = int16_t(n);
                break;
            }
        }
        // The failing entry is written before the loop ends and the entries after it are left
        // untouched: for a known, an unknown and another known hash, only the first two entries
        // are written.
        indices[i] = found;
        all = found != -1;
    }
    if (!all)
        LogErrorWithContextFormat(avatar, kBonesDoNotMatchSkeleton, avatar != nullptr ? avatar->GetName() : "NULL");
    return all;
}

bool KinetorAnimation::GetSkeletonIndicesOfBones(Object* object, const uint32_t* boneHashes, int32_t count, int16_t* indices)
{
    if (object == nullptr || !object->Is<Animator>())
        return false;
    Animator& animator = static_cast<Animator&>(*object);
    // Bones of an animator that keeps its transforms are moved through them, not by index.
    if (animator.GetHasTransformHierarchy())
        return false;
    const kinetor::animation::AvatarConstant* avatar = animator.GetAvatarConstant();
    const kinetor::skeleton::Skeleton* skeleton = avatar != nullptr ? avatar->m_AvatarSkeleton.Get() : nullptr;
    if (skeleton == nullptr)
        return false;
    return MatchBonesToAvatarSkeleton(*skeleton, PPtrToObject(animator.GetAvatar()), boneHashes, count, indices);
}

void KinetorAnimation::RegisterAnimationBinding(const RuntimeTypeInfo* type, int32_t bindingNumber, IAnimationBinding* binding)
{
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        registry->RegisterBinding(type, bindingNumber, binding);
}

const GenericBinding* KinetorAnimation::GetClipGenericBindings(Object* clip, size_t& count)
{
    // Set before the checks, so that a null return comes with a count of 0.
    count = 0;
    if (clip == nullptr || !clip->Is<AnimationClip>())
        return nullptr;
    const dynamic_array<GenericBinding>& bindings = static_cast<AnimationClip*>(clip)->GetBindingConstant().genericBindings;
    count = bindings.size();
    return bindings.data();
}

AnimatedPropertyEvaluator* KinetorAnimation::CreateAnimatedPropertyEvaluator(const AnimatedPropertyDescription* description, Object* target)
{
    if (description == nullptr)
        return nullptr;
    return TOLVA_NEW(AnimatedPropertyEvaluator, kMemAnimation)(*description, target);
}

void KinetorAnimation::DestroyAnimatedPropertyEvaluator(AnimatedPropertyEvaluator** evaluator)
{
    if (evaluator != nullptr && *evaluator != nullptr)
        TOLVA_DELETE(*evaluator, kMemAnimation);
}
