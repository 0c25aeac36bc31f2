// The legacy animation's calls into scripts: an animation event's method on a script
// component, with the argument its one parameter asks for, and the managed wrappers of states.
#include "scripting/animation/ScriptingAnimationCalls.h"

#include <cstring>

#include "animation/clips/AnimationEvent.h"
#include "animation/legacy/AnimationState.h"
#include "animation/legacy/LegacyAnimationScriptCalls.h"
#include "objects/base/Object.h"
#include "scripting/behaviour/MethodByNameCache.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/calls/ScriptingMethodCall.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// Element types of the runtime's type codes an event parameter may have.
enum : int
{
    kEventParamInt32 = 8,
    kEventParamSingle = 12,
    kEventParamString = 14,
};

// Copies the raw bytes of value into the named field, and does nothing when the class has no such
// field. There is no conversion, so T must have the width and layout of the managed field: a float
// fills 4 bytes, an object reference the size of a pointer.
template<class T>
void SetField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, name))
        std::memcpy(ScriptingObjectBytes(object) + ScriptingFieldGetOffset(field), &value, sizeof(T));
}

// The state's managed AnimationState: the live target of its handle, or a new object holding
// the native state that the handle then keeps. Null without the class or when the runtime
// cannot make one.
ScriptingObjectPtr GetStateWrapper(AnimationState& state)
{
    ScriptingGCHandle& holder = state.GetScriptHandle();
    if (ScriptingObjectPtr existing = holder.Resolve())
        return existing;
    // Resolve found no live target, but the handle may still be allocated, so it is freed before a
    // new one is acquired. If creation fails below, the state is left without a handle and the
    // next call tries again.
    holder.Release();
    const ModuleClassTable* animation = GetAnimationModuleClassTable();
    ScriptingClassPtr klass = animation != nullptr ? animation->GetClass(AnimationModuleClass::kAnimationState) : nullptr;
    ScriptingObjectPtr managed = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (managed == nullptr)
        return nullptr;
    ScriptingObjectSetCachedPtr(managed, &state);
    // The strong handle keeps the wrapper alive, so later events get the same managed object until
    // ReleaseStateWrapper lets it go.
    holder.AcquireStrong(managed);
    return managed;
}

// Writes the native event's fields into a managed AnimationEvent of the class.
void FillManagedAnimationEvent(const AnimationEvent& event, ScriptingObjectPtr managed, ScriptingClassPtr klass)
{
    SetField(managed, klass, "m_Time", event.time);
    SetField(managed, klass, "m_FunctionName", ScriptingStringNew(event.functionName.c_str()));
    SetField(managed, klass, "m_StringParameter", ScriptingStringNew(event.data.c_str()));
    SetField(managed, klass, "m_ObjectReferenceParameter",
             GetScriptingWrapper(InstanceIDToLoadedObject(event.objectReferenceParameter.GetInstanceID())));
    SetField(managed, klass, "m_FloatParameter", event.floatParameter);
    SetField(managed, klass, "m_IntParameter", event.intParameter);
    SetField(managed, klass, "m_MessageOptions", event.messageOptions);
    // 1 for an event sent by an animation state, 2 for one that carries animator clip info, 0 for
    // neither. The state wins when both are set.
    const int32_t source = event.m_StateSender != nullptr ? 1 : event.m_AnimatorClipInfo != nullptr ? 2 : 0;
    SetField(managed, klass, "m_Source", source);
    if (event.m_StateSender != nullptr)
        SetField(managed, klass, "m_StateSender", GetStateWrapper(*event.m_StateSender));
    // The struct is copied as raw bytes, so the managed field must have the same layout as the
    // native data. Without the field or the data nothing is written; the clip info below follows
    // the same rule.
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_AnimatorStateInfo"); field != nullptr && event.m_AnimatorStateInfo)
        std::memcpy(ScriptingObjectBytes(managed) + ScriptingFieldGetOffset(field), event.m_AnimatorStateInfo, 36);
    if (ScriptingFieldPtr field = ScriptingClassGetFieldFromName(klass, "m_AnimatorClipInfo"); field != nullptr && event.m_AnimatorClipInfo)
        std::memcpy(ScriptingObjectBytes(managed) + ScriptingFieldGetOffset(field), event.m_AnimatorClipInfo, 8);
}

class ScriptingLegacyAnimationCalls final : public ILegacyAnimationScriptCalls
{
public:
    // Looks up the method named by the event on the script's class, converts the event to its
    // parameter and invokes it. className is written only for an unsupported signature. A method
    // that throws still counts as called.
    AnimationEventCallResult CallEventMethod(Tolva::Component& component, AnimationEvent& event, core::string& className) override
    {
        if (!component.Is<MonoBehaviour>())
            return AnimationEventCallResult::kSkipped;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        ScriptingClassPtr klass = behaviour.GetClass();
        // The call needs both: the class to find the method and a valid instance to run it on.
        if (klass == nullptr || !behaviour.IsInstanceValid())
            return AnimationEventCallResult::kSkipped;
        ScriptingMethodPtr method = FindMethodCached(klass, event.functionName.c_str());
        if (method == nullptr)
            return AnimationEventCallResult::kSkipped;
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(behaviour.GetInstance(), method);
        call.contextInstanceID = behaviour.GetInstanceID();
        const int count = ScriptingMethodGetParamCount(method);
        // A method without parameters runs as it is, one with a single parameter needs a matching
        // event value, and two or more are refused. The count is tested first because AddArgument
        // reads parameter 0.
        if (count > 1 || (count == 1 && !AddArgument(call, method, event)))
        {
            className = behaviour.GetScriptClassName();
            return AnimationEventCallResult::kUnsupportedSignature;
        }
        // Read before the call because the script may destroy its own component; afterwards the ID
        // and address are used to check that the behaviour still exists before it is touched
        // again.
        const int32_t id = behaviour.GetInstanceID();
        // The old restrictions are put back straight after the call and before any coroutine
        // starts. The exception arrives through a pointer, so a throwing script does not skip that
        // step.
        const uint32_t restrictions = SetExecutionRestrictions(1);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr returned = call.Invoke(&exception);
        SetExecutionRestrictions(restrictions);
        // A method that returns an object is treated as a coroutine. One that returns nothing,
        // throws, or destroys its behaviour starts none.
        if (exception == nullptr && returned != nullptr && IsObjectAlive(id, &behaviour))
            behaviour.StartCoroutineFromMethod(method, returned);
        return AnimationEventCallResult::kCalled;
    }

    void ReleaseStateWrapper(AnimationState&, ScriptingGCHandle& handle) override
    {
        // Scripts still holding the wrapper see a dead state.
        if (ScriptingObjectPtr managed = handle.Resolve())
            ScriptingObjectSetCachedPtr(managed, nullptr);
        handle.Release();
    }

private:
    // The argument by the parameter's class; false for a class no event value converts to.
    static bool AddArgument(ScriptingMethodCall& call, ScriptingMethodPtr method, const AnimationEvent& event)
    {
        // The caller has made sure that the method has exactly one parameter. Type codes are
        // tested first, then the classes, with enums last.
        ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
        const int code = ScriptingTypeGetTypeCode(type);
        ScriptingClassPtr parameter = ScriptingClassFromType(type);
        if (code == kEventParamSingle)
        {
            call.arguments.AddFloat(event.floatParameter);
            return true;
        }
        if (code == kEventParamInt32)
        {
            call.arguments.AddInt(event.intParameter);
            return true;
        }
        if (code == kEventParamString)
        {
            call.arguments.AddString(event.data.c_str());
            return true;
        }
        const ModuleClassTable* animation = GetAnimationModuleClassTable();
        ScriptingClassPtr eventClass = animation != nullptr ? animation->GetClass(AnimationModuleClass::kAnimationEvent) : nullptr;
        // The null test matters: without the animation table eventClass is null too, and two nulls
        // would compare equal.
        if (parameter != nullptr && parameter == eventClass)
        {
            // A fresh object for every call.
            ScriptingObjectPtr managed = ScriptingObjectNew(eventClass);
            // If the object cannot be created, the method is still called, with null as its event.
            if (managed != nullptr)
                FillManagedAnimationEvent(event, managed, eventClass);
            call.arguments.AddObject(managed);
            return true;
        }
        const ModuleClassTable* core = GetCoreModuleClassTable();
        ScriptingClassPtr engineObject = core != nullptr ? core->GetClass(CoreModuleClass::kObject) : nullptr;
        if (parameter != nullptr && engineObject != nullptr && ScriptingClassIsSubclassOf(parameter, engineObject))
        {
            Object* referenced = InstanceIDToLoadedObject(event.objectReferenceParameter.GetInstanceID());
            ScriptingObjectPtr wrapper = referenced != nullptr ? GetScriptingWrapper(referenced) : nullptr;
            // An event with no loaded object passes null, which suits a parameter of whatever
            // engine class. A loaded object must fit the parameter: a method taking a Material
            // refuses an event that refers to an AudioClip, and the code falls through to false,
            // reported as an unsupported signature.
            if (referenced == nullptr || (wrapper != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), parameter)))
            {
                call.arguments.AddObject(wrapper);
                return true;
            }
        }
        if (parameter != nullptr && ScriptingClassIsEnum(parameter))
        {
            // The event has no enum value of its own, so its int is used: an intParameter of 2
            // arrives as the enum member with value 2.
            call.arguments.AddEnum(event.intParameter);
            return true;
        }
        return false;
    }
};

ScriptingLegacyAnimationCalls gScriptingLegacyAnimationCalls;
} // namespace

void InstallScriptingLegacyAnimationCalls() { SetLegacyAnimationScriptCalls(&gScriptingLegacyAnimationCalls); }

void RemoveScriptingLegacyAnimationCalls()
{
    // Another object registered in the meantime is left in place.
    if (&GetLegacyAnimationScriptCalls() == &gScriptingLegacyAnimationCalls)
        SetLegacyAnimationScriptCalls(nullptr);
}
