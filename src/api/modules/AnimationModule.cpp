// The classes of "TolvaEngine.AnimationModule.dll".
#include "api/animation/AnimationPlayables.h"
#include "api/animation/Animator.h"
#include "api/animation/AvatarBones.h"
#include "api/animation/StateMachineBehaviour.h"
#include "api/modules/ScriptApiModules.h"
#include "api/playables/TypedPlayableOutputs.h"
#include "cilnat/Registration.h"

namespace api
{
// Describes the animation types to the image builder, structs through ValueType and classes
// through Class. The strings are the names recorded in the image and are independent of the C++
// names, so renaming a C++ type leaves its registered name as it was.
void RegisterAnimationModule(cilnat::ImageBuilder& image)
{
    using namespace cilnat;
    using namespace TolvaEngine;
    using namespace TolvaEngine::Animations;
    const uint32_t sealed = kTypeAttrPublic | kTypeAttrSealed;
    // Shared by the three nullPlayable fields below: readable from outside the type, and
    // init-only, so script code may assign them only in the class constructor.
    const uint32_t nullField = kFieldAttrPublic | kFieldAttrStatic | kFieldAttrInitOnly;

    image.ValueType<AnimatorStateInfo>("TolvaEngine", "AnimatorStateInfo");
    image.ValueType<AnimatorClipInfo>("TolvaEngine", "AnimatorClipInfo");
    image.ValueType<AnimatorTransitionInfo>("TolvaEngine", "AnimatorTransitionInfo");
    image.ValueType<HumanBone>("TolvaEngine", "HumanBone");
    image.ValueType<SkeletonBone>("TolvaEngine", "SkeletonBone");
    image.Class<AnimationState>("TolvaEngine", "AnimationState", sealed);
    // Sequential layout declares that the fields keep their declaration order in memory, so
    // reordering them changes the layout.
    image.Class<AnimationEvent>("TolvaEngine", "AnimationEvent", sealed | kTypeAttrSequentialLayout);
    image.Class<RuntimeAnimatorController>("TolvaEngine", "RuntimeAnimatorController", kTypeAttrPublic);
    image.Class<Animator>("TolvaEngine", "Animator", sealed);
    // Abstract without sealed: scripts derive from this class but cannot create it directly.
    image.Class<StateMachineBehaviour>("TolvaEngine", "StateMachineBehaviour", kTypeAttrPublic | kTypeAttrAbstract);
    image.Class<SharedBetweenAnimatorsAttribute>("TolvaEngine", "SharedBetweenAnimatorsAttribute", sealed);

    image.ValueType<AnimationClipPlayable>("TolvaEngine.Animations", "AnimationClipPlayable");
    image.ValueType<AnimationMixerPlayable>("TolvaEngine.Animations", "AnimationMixerPlayable");
    image.ValueType<AnimationMotionXToDeltaPlayable>("TolvaEngine.Animations", "AnimationMotionXToDeltaPlayable");
    // This struct and the next two each have a static null value. All three fields are registered
    // as nullPlayable, but each points at its own member of AnimationPlayableStatics, so a copied
    // entry needs a new address as well as a new type and class constructor.
    image.ValueType<AnimationLayerMixerPlayable>("TolvaEngine.Animations", "AnimationLayerMixerPlayable")
        .StaticField("nullPlayable", &AnimationPlayableStatics::layerMixerNull, nullField)
        .ClassConstructor(&AnimationLayerMixerPlayable::ClassConstructor);
    image.ValueType<AnimationOffsetPlayable>("TolvaEngine.Animations", "AnimationOffsetPlayable")
        .StaticField("nullPlayable", &AnimationPlayableStatics::offsetNull, nullField)
        .ClassConstructor(&AnimationOffsetPlayable::ClassConstructor);
    image.ValueType<AnimatorControllerPlayable>("TolvaEngine.Animations", "AnimatorControllerPlayable")
        .StaticField("nullPlayable", &AnimationPlayableStatics::controllerNull, nullField)
        .ClassConstructor(&AnimatorControllerPlayable::ClassConstructor);
    image.ValueType<AnimationPlayableOutput>("TolvaEngine.Animations", "AnimationPlayableOutput");
}
} // namespace api
