/*
 * Brings the animation module up and down and holds its global pointers: the module interface, the
 * skinning-pose function and hook, and the legacy component's manager. Registration hands the
 * start-up and shut-down functions to the module callbacks, and shut-down withdraws what start-up
 * published. The manager has separate create and destroy calls, which neither of those two
 * functions makes.
 */
#include "animation/module/AnimationModule.h"

#include "animation/animator/Animator.h"
#include "animation/bindings/ClipSetBindings.h"
#include "animation/clips/AnimationClip.h"
#include "animation/controller/AnimatorController.h"
#include "animation/controller/ControllerConstant.h"
#include "animation/legacy/Animation.h"
#include "animation/module/AnimationScriptCalls.h"
#include "animation/module/KinetorAnimation.h"
#include "animation/runtime/GenericBindingNames.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/type/RuntimeTypeInfo.h"

namespace
{
KinetorAnimation* gKinetorAnimation = nullptr;
// Kept through clean-up, while the hook below is cleared, so a later initialisation can install
// the function again.
SkinningPoseFunction gAnimatorPoseToSkinMatrices = nullptr;
SkinningPoseFunction gSkinningPoseHook = nullptr;
AnimationManager* gAnimationManager = nullptr;

void NoModuleWork() {}

void MarkScriptClassThunk(ScriptClassCacheMarks& marks) { MarkAnimationScriptClass(marks); }
} // namespace

void SetAnimatorPoseToSkinMatrices(SkinningPoseFunction function)
{
    // Works in either order with initialisation: set earlier, the function waits here until
    // start-up copies it to the hook; set later, it reaches the hook at once.
    gAnimatorPoseToSkinMatrices = function;
    if (gKinetorAnimation != nullptr)
        gSkinningPoseHook = function;
}
SkinningPoseFunction GetSkinningPoseHook() { return gSkinningPoseHook; }

void MarkAnimationScriptClass(ScriptClassCacheMarks& marks)
{
    IAnimationScriptCalls& calls = GetAnimationScriptCalls();
    AnimationScriptClass behaviour = calls.GetModuleClass(kAnimationScriptStateMachineBehaviour);
    AnimationScriptClass shared = calls.GetModuleClass(kAnimationScriptSharedBetweenAnimatorsAttribute);
    // Both marks are assigned on each call, so an old true does not survive. With the Null calls
    // the module classes are null and both marks become false.
    marks.isStateMachineBehaviour = marks.scriptClass != nullptr && behaviour != nullptr && calls.ClassHasParent(marks.scriptClass, behaviour);
    marks.sharedBetweenAnimators = marks.scriptClass != nullptr && shared != nullptr && calls.ClassHasAttribute(marks.scriptClass, shared);
}

void InitializeAnimationModule()
{
    kinetor::animation::RegisterControllerConstantConversions();
    kinetor::animation::InitializeGenericBindingNames();
    // The two calls above run on each initialisation; the rest runs once until clean-up, so a
    // repeated call neither replaces the live interface object nor registers the script callback
    // twice.
    if (gKinetorAnimation != nullptr)
        return;
    gSkinningPoseHook = gAnimatorPoseToSkinMatrices;
    gKinetorAnimation = new (TOLVA_MALLOC(kMemAnimation, sizeof(KinetorAnimation))) KinetorAnimation();
    SetIAnimation(gKinetorAnimation);
    SetAnimationSetBuildFunction(&kinetor::animation::BuildClipSetBindingsFromClipReferences);
    GlobalCallbacks::Get().scriptCacheBuilt.Register(&MarkScriptClassThunk);
}

void CleanupAnimationModule()
{
    GlobalCallbacks::Get().scriptCacheBuilt.Unregister(&MarkScriptClassThunk);
    gSkinningPoseHook = nullptr;
    SetAnimationSetBuildFunction(nullptr);
    if (gKinetorAnimation != nullptr)
    {
        // Built by placement new in labelled memory, so it is destroyed by hand and freed under
        // the same label.
        gKinetorAnimation->~KinetorAnimation();
        TOLVA_FREE(kMemAnimation, gKinetorAnimation);
        gKinetorAnimation = nullptr;
    }
    SetIAnimation(nullptr);
    kinetor::animation::CleanupGenericBindingNames();
}

void RegisterAnimationModule(ModuleCallbacks& callbacks)
{
    // The classes registered under "Core" belong to this module from now on: their managed
    // classes live in its assembly.
    for (RuntimeTypeInfo* type : {TypeOf<Motion>(), TypeOf<RuntimeAnimatorController>(), TypeOf<AnimatorController>(), TypeOf<AnimationClip>(),
                               TypeOf<Animator>(), TypeOf<Animation>()})
        type->module = kAnimationModuleName;
    RegisterModuleCallbacks(callbacks, &NoModuleWork, &InitializeAnimationModule, &CleanupAnimationModule);
}

AnimationManager* GetAnimationManager() { return gAnimationManager; }

AnimationManager* CreateAnimationManager()
{
    // A repeated call returns the existing manager, so components already in its lists stay there.
    if (gAnimationManager == nullptr)
        gAnimationManager = TOLVA_NEW(AnimationManager, kMemAnimation)();
    return gAnimationManager;
}

void DestroyAnimationManager()
{
    // The lists' destructors unlink any component still in them.
    TOLVA_DELETE(gAnimationManager, kMemAnimation);
    if (IAnimationStateNetworkProvider* provider = GetIAnimationStateNetworkProvider())
        DeleteLabelled(provider, kMemPhysics);
    // Cleared after the delete, so a later lookup does not get the freed provider.
    SetIAnimationStateNetworkProvider(nullptr);
}
