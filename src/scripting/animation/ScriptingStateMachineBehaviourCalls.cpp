// How animators reach the methods of their state machine behaviours: the seven message slots
// of the script message table (22 to 28, each with the check of its parameter classes), the
// calls with the arguments the animator builds, and what the controller playables ask of a
// behaviour when they list them (its script class and whether animators share it).
#include "scripting/animation/ScriptingAnimationCalls.h"

#include <string>

#include "animation/animator/Animator.h"
#include "animation/playables/AnimatorControllerPlayable.h"
#include "animation/playables/StateMachineBehaviourSender.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/manager/CommonScriptingClasses.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingClassPtr AnimationClass(AnimationModuleClass::Slot slot)
{
    const ModuleClassTable* table = GetAnimationModuleClassTable();
    return table != nullptr ? table->GetClass(slot) : nullptr;
}

// A message is looked up in the script's class and its bases down to, not including,
// StateMachineBehaviour: the empty bodies there are no message of the script's.
bool IsDeclaredByStateMachineBehaviour(ScriptingMethodPtr method)
{
    const ScriptingClassPtr base = AnimationClass(AnimationModuleClass::kStateMachineBehaviour);
    return base != nullptr && ScriptingMethodGetClass(method) == base;
}

// (Animator, AnimatorStateInfo, Int32[, AnimatorControllerPlayable]); any other parameter
// count is taken as it is.
ScriptingMethodPtr FindStateMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    if (IsDeclaredByStateMachineBehaviour(method))
        return nullptr;
    const int n = ScriptingMethodGetParamCount(method);
    if (n != 3 && n != 4)
        return method;
    const ScriptingClassPtr expected[4] = {AnimationClass(AnimationModuleClass::kAnimator), AnimationClass(AnimationModuleClass::kAnimatorStateInfo),
                                           GetCommonScriptingClasses().int32,
                                           AnimationClass(AnimationModuleClass::kAnimations_AnimatorControllerPlayable)};
    return CheckScriptMessageParameters(method, klass, expected, n, host) ? method : nullptr;
}

// (Animator, Int32[, AnimatorControllerPlayable]).
ScriptingMethodPtr FindStateMachineMessageMethod(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host)
{
    if (IsDeclaredByStateMachineBehaviour(method))
        return nullptr;
    const int n = ScriptingMethodGetParamCount(method);
    if (n != 2 && n != 3)
        return method;
    const ScriptingClassPtr expected[3] = {AnimationClass(AnimationModuleClass::kAnimator), GetCommonScriptingClasses().int32,
                                           AnimationClass(AnimationModuleClass::kAnimations_AnimatorControllerPlayable)};
    return CheckScriptMessageParameters(method, klass, expected, n, host) ? method : nullptr;
}

MonoBehaviour* AsScript(Object& object) { return object.Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(&object) : nullptr; }

class ScriptingStateMachineBehaviourCalls final : public IStateMachineBehaviourCalls
{
public:
    bool IsReceiving(Object& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        return script != nullptr && script->GetEnabled() && script->GetInstance() != nullptr;
    }
    int32_t GetMethodParameterCount(Object& behaviour, int32_t slot) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        ScriptingMethodPtr method = script != nullptr ? script->GetMethod(slot) : nullptr;
        return method != nullptr ? ScriptingMethodGetParamCount(method) : -1;
    }
    bool Invoke(Object& behaviour, int32_t slot, Animator& animator, const AnimatorStateInfo* info, int32_t value,
                AnimatorControllerPlayable* playable) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        if (script == nullptr)
            return false;
        ScriptingMethodPtr method = script->GetMethod(slot);
        ScriptingObjectPtr instance = script->GetInstance();
        if (method == nullptr || instance == nullptr)
            return false;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(instance, method);
        call.contextInstanceID = behaviour.GetInstanceID();
        call.arguments.AddObject(GetScriptingWrapper(&animator));
        // The managed record has the native layout (the loop flag's low byte is the bool).
        AnimatorStateInfo stateInfo;
        if (info != nullptr)
        {
            stateInfo = *info;
            call.arguments.AddStruct(&stateInfo);
        }
        call.arguments.AddInt(value);
        // The managed AnimatorControllerPlayable is its playable handle.
        PlayableHandle handle = kNullPlayableHandle;
        if (playable != nullptr)
        {
            handle = playable->Handle();
            call.arguments.AddStruct(&handle);
        }
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        return exception == nullptr;
    }
};

ScriptingStateMachineBehaviourCalls gBehaviourCalls;

// Behaviours are script objects: one with a class is cloned per controller playable unless
// its class carries the shared-between-animators attribute (the script cache's mark).
class ScriptingStateMachineBehaviourScripts final : public IStateMachineBehaviourScripts
{
public:
    bool HasScriptClass(Object& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        return script != nullptr && script->GetClass() != nullptr;
    }
    bool IsSharedBetweenAnimators(Object& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        const MonoScriptCache* cache = script != nullptr ? script->GetScriptCache() : nullptr;
        return cache != nullptr && cache->sharedBetweenAnimators != 0;
    }
    bool IsScriptBehaviour(Object& object) override { return AsScript(object) != nullptr; }
    // Valid until the next call; the playable copies it at once.
    const char* GetScriptClassName(Object& behaviour) override
    {
        MonoBehaviour* script = AsScript(behaviour);
        m_ClassName = script != nullptr ? script->GetScriptClassName().c_str() : "";
        return m_ClassName.c_str();
    }

private:
    std::string m_ClassName;
};

ScriptingStateMachineBehaviourScripts gBehaviourScripts;

const char* const kStateMessages[] = {"OnStateEnter", "OnStateExit", "OnStateUpdate", "OnStateMove", "OnStateIK"};
} // namespace

void InstallStateMachineBehaviourCalls()
{
    for (int i = 0; i < 5; ++i)
        RegisterScriptMessage(22 + i, &FindStateMessageMethod, kStateMessages[i]);
    RegisterScriptMessage(27, &FindStateMachineMessageMethod, "OnStateMachineEnter");
    RegisterScriptMessage(28, &FindStateMachineMessageMethod, "OnStateMachineExit");
    SetStateMachineBehaviourCalls(&gBehaviourCalls);
    SetStateMachineBehaviourScripts(&gBehaviourScripts);
}

void RemoveStateMachineBehaviourCalls()
{
    if (GetStateMachineBehaviourCalls() == &gBehaviourCalls)
        SetStateMachineBehaviourCalls(nullptr);
    if (GetStateMachineBehaviourScripts() == &gBehaviourScripts)
        SetStateMachineBehaviourScripts(nullptr);
}
