/*
 * Registers the animation classes in a fixed order, with the abstract Motion and
 * RuntimeAnimatorController ahead of the concrete clip, controller and component classes.
 */
#include "animation/init/RegisterAnimationClasses.h"

#include "animation/animator/Animator.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/AnimatorController.h"
#include "animation/legacy/Animation.h"

void RegisterAnimationClasses()
{
    Motion::RegisterClass();
    RuntimeAnimatorController::RegisterClass();
    AnimatorController::RegisterClass();
    AnimationClip::RegisterClass();
    Animator::RegisterClass();
    Animation::RegisterClass();
}
