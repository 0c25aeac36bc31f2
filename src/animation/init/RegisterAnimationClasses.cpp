#include "animation/init/RegisterAnimationClasses.h"

#include "animation/animator/Animator.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/AnimatorController.h"

void RegisterAnimationClasses()
{
    Motion::RegisterClass();
    RuntimeAnimatorController::RegisterClass();
    AnimatorController::RegisterClass();
    AnimationClip::RegisterClass();
    Animator::RegisterClass();
}
