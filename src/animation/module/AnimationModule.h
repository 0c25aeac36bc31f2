#pragma once
// The animation module's entry in the engine's module lists. Registration adds its start-up
// and shut-down callbacks; start-up publishes the module interface (KinetorAnimation) with
// the animator's binding registry, installs the skinning-pose hook and the clip set builder
// of controllers, and marks the script classes animators single out when the scripting
// layer caches them; shut-down takes all of it back.
#include <cstdint>

#include "core/containers/IntrusiveList.h"

struct ModuleCallbacks;
struct ScriptClassCacheMarks;
class Animation;

// The module name the animation classes carry (it names their managed assembly).
inline constexpr const char* kAnimationModuleName = "Animation";

void RegisterAnimationModule(ModuleCallbacks& callbacks);
void InitializeAnimationModule();
void CleanupAnimationModule();

// Sets the record's first flag when the class derives from "StateMachineBehaviour" and the
// second when it carries "SharedBetweenAnimatorsAttribute".
void MarkAnimationScriptClass(ScriptClassCacheMarks& marks);

// The skinning-pose hook: turns an animator's current pose into skinning matrices. The
// animator provides the function; the hook points to it only while the module is initialised.
struct AnimatorSkinningJob;
typedef void (*SkinningPoseFunction)(AnimatorSkinningJob& job);
void SetAnimatorPoseToSkinMatrices(SkinningPoseFunction function);
SkinningPoseFunction GetSkinningPoseHook();

// The legacy animation component's two lists (the components animated in the physics step
// and those animated each frame). The component's class set-up creates the manager; its
// clean-up destroys it, with the registered animation state network provider.
struct AnimationManager
{
    IntrusiveList<Animation> m_FixedAnimations;
    IntrusiveList<Animation> m_Animations;
};
AnimationManager* GetAnimationManager();
AnimationManager* CreateAnimationManager();
// Frees the manager (label "Animation") and the network provider (label "Physics", where it
// was made) and registers null for both.
void DestroyAnimationManager();
