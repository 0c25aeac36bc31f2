/*
 * Answers the animation library's questions about managed classes, fields and components by
 * translating between its opaque pointers and the runtime's types. Classes cross the boundary as
 * const void pointers, and ToAnimationClass turns them back. Questions about a given component go
 * through AsBehaviour and come back null or false when it is not a MonoBehaviour. The single
 * object holds no data, so each answer is looked up afresh. Installing registers it and then the
 * state machine behaviour calls; removal runs in the opposite order.
 */
#include "scripting/animation/ScriptingAnimationCalls.h"

#include "animation/module/AnimationScriptCalls.h"
#include "objects/gameobject/GameObject.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/services/ObjectServices.h"
#include "serialize/transfer/TransferTypeTreeBuilder.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
// An unchecked cast, valid only for pointers that began as a ScriptingClassPtr, such as those
// returned by the methods below.
ScriptingClassPtr ToAnimationClass(AnimationScriptClass klass) { return static_cast<ScriptingClassPtr>(const_cast<void*>(klass)); }

// The runtime's type codes of a value-type and a class field.
constexpr int kValueTypeCode = 17;
constexpr int kClassTypeCode = 18;

// The type test comes before the cast, so callers need only check for null.
MonoBehaviour* AsBehaviour(Object& object) { return object.Is<MonoBehaviour>() ? static_cast<MonoBehaviour*>(&object) : nullptr; }

class ScriptingAnimationCalls final : public IAnimationScriptCalls
{
public:
    AnimationScriptClass GetScriptAssetClass(int32_t instanceID) override
    {
        // Instance ID 0 means no object and skips the lookup. An object that is not a MonoScript
        // gives null, just like a missing one.
        Object* object = instanceID != 0 ? InstanceIDToLoadedObject(instanceID) : nullptr;
        return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object)->GetClass() : nullptr;
    }
    AnimationScriptClass GetObjectClass(const void* object) override
    {
        return object != nullptr ? ScriptingObjectGetClass(FromRuntimeObject(object)) : nullptr;
    }
    AnimationScriptClass GetParentClass(AnimationScriptClass klass) override
    {
        return klass != nullptr ? ScriptingClassGetParent(ToAnimationClass(klass)) : nullptr;
    }
    void GetFields(AnimationScriptClass klass, std::vector<AnimationScriptField>& out) override
    {
        if (klass == nullptr)
            return;
        // Results are appended, so entries already in out remain; a null class leaves it
        // untouched.
        ScriptingFieldVector fields(kMemTempAlloc);
        ScriptingClassGetFields(ToAnimationClass(klass), fields);
        for (ScriptingFieldPtr field : fields)
        {
            ScriptingTypePtr type = ScriptingFieldGetType(field);
            AnimationScriptField info;
            info.name = ScriptingFieldGetName(field);
            // A field whose type cannot be resolved is still listed, with type code 0 and no
            // class.
            info.typeCode = type != nullptr ? ScriptingTypeGetTypeCode(type) : 0;
            info.offset = int32_t(ScriptingFieldGetOffset(field));
            info.fieldClass = type != nullptr ? ScriptingTypeGetClassOrElementClass(type) : nullptr;
            out.push_back(info);
        }
    }
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass which) override
    {
        // Either table can be missing. The cases that depend on it then return null, and the other
        // table's classes can still be found.
        const ModuleClassTable* animation = GetAnimationModuleClassTable();
        const ModuleClassTable* core = GetCoreModuleClassTable();
        switch (which)
        {
            case kAnimationScriptStateMachineBehaviour:
                return animation != nullptr ? animation->GetClass(AnimationModuleClass::kStateMachineBehaviour) : nullptr;
            case kAnimationScriptSharedBetweenAnimatorsAttribute:
                return animation != nullptr ? animation->GetClass(AnimationModuleClass::kSharedBetweenAnimatorsAttribute) : nullptr;
            case kAnimationScriptPlayableBehaviour:
                return core != nullptr ? core->GetClass(CoreModuleClass::kPlayables_PlayableBehaviour) : nullptr;
            case kAnimationScriptScriptableObject:
                return core != nullptr ? core->GetClass(CoreModuleClass::kScriptableObject) : nullptr;
        }
        return nullptr;
    }
    bool ClassHasParent(AnimationScriptClass klass, AnimationScriptClass base) override
    {
        return klass != nullptr && base != nullptr && ScriptingClassHasParent(ToAnimationClass(klass), ToAnimationClass(base));
    }
    bool ClassHasAttribute(AnimationScriptClass klass, AnimationScriptClass attribute) override
    {
        return klass != nullptr && attribute != nullptr && ScriptingClassHasAttribute(ToAnimationClass(klass), ToAnimationClass(attribute));
    }
    Object* FindScriptComponent(GameObject& gameObject, int32_t scriptInstanceID) override
    {
        // A behaviour running the script's class or one derived from it; none when the script
        // has no class.
        return gameObject.QueryComponentByTypeOrScriptClass(TypeOf<MonoBehaviour>(), GetScriptAssetClass(scriptInstanceID));
    }
    void* GetComponentManagedObject(Object& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        // ToRuntimeObject gives the pointer form the library holds; FromRuntimeObject undoes it
        // when such a pointer comes back.
        return behaviour != nullptr ? static_cast<void*>(ToRuntimeObject(behaviour->GetInstance())) : nullptr;
    }
    AnimationScriptClass GetComponentClass(Object& component) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        return behaviour != nullptr ? behaviour->GetClass() : nullptr;
    }
    bool GenerateComponentTypeTree(Object& component, TypeTree& tree) override
    {
        MonoBehaviour* behaviour = AsBehaviour(component);
        ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
        ScriptingClassPtr klass = behaviour != nullptr ? behaviour->GetClass() : nullptr;
        // Both are needed below: the instance is the start of the managed address range and the
        // class supplies its size.
        if (instance == nullptr || klass == nullptr)
            return false;
        // Fields inside the managed object get their offsets with bit 31 set.
        TransferTypeTreeBuilder builder(tree, 0);
        // The builder can turn a field's address into an offset only when it lies in one of these
        // two ranges, so both are set before the transfer declares anything. A field 24 bytes into
        // the managed object is recorded as 0x80000018, which keeps it apart from byte 24 of the
        // native component.
        builder.SetObjectRange(behaviour, component.GetType()->size);
        builder.SetSecondObjectRange(ToRuntimeObject(instance), ScriptingClassGetInstanceSize(klass));
        component.VirtualRedirectTransfer(builder);
        return !tree.m_Nodes.empty();
    }
    bool FindField(AnimationScriptClass klass, const char* name, AnimationScriptFieldInfo& out) override
    {
        // Each step passes null along, so a null class, an unknown name and a field without a type
        // all end in false with out unchanged.
        ScriptingFieldPtr field = klass != nullptr ? ScriptingClassGetFieldFromName(ToAnimationClass(klass), name) : nullptr;
        ScriptingTypePtr type = field != nullptr ? ScriptingFieldGetType(field) : nullptr;
        if (type == nullptr)
            return false;
        const int code = ScriptingTypeGetTypeCode(type);
        ScriptingClassPtr fieldClass = ScriptingClassFromType(type);
        const size_t offset = ScriptingFieldGetOffset(field);
        // An offset of size_t(-1) is handed on as -1, so callers must test for a negative value
        // before using it as a position.
        out.offset = offset == size_t(-1) ? -1 : int32_t(offset);
        // The type code alone would miss primitives: an int has its own code, not 17, but its
        // class is a value type.
        out.isValueType = code == kValueTypeCode || (fieldClass != nullptr && ScriptingClassIsValueType(fieldClass));
        out.isEnum = fieldClass != nullptr && ScriptingClassIsEnum(fieldClass);
        out.isClass = code == kClassTypeCode;
        // Filled only for fields with the class code. Value types get null here, as does a string
        // field, which has a type code of its own.
        out.nativeType = out.isClass && fieldClass != nullptr ? FindNativeClassForScriptingClass(fieldClass) : nullptr;
        return true;
    }
    void* GetObjectWrapper(Object* object) override
    {
        return object != nullptr ? static_cast<void*>(ToRuntimeObject(GetScriptingWrapper(object))) : nullptr;
    }
    int32_t GetWrapperInstanceID(void* wrapper) override
    {
        // Returns 0 for a null wrapper, the same ID that GetScriptAssetClass treats as no object.
        return wrapper != nullptr ? ScriptingObjectGetInstanceID(FromRuntimeObject(wrapper)) : 0;
    }
};

ScriptingAnimationCalls gScriptingAnimationCalls;
} // namespace

void InstallScriptingAnimationCalls()
{
    SetAnimationScriptCalls(&gScriptingAnimationCalls);
    InstallStateMachineBehaviourCalls();
}

void RemoveScriptingAnimationCalls()
{
    RemoveStateMachineBehaviourCalls();
    // Resets the slot only if this object is still the registered one.
    if (&GetAnimationScriptCalls() == &gScriptingAnimationCalls)
        SetAnimationScriptCalls(nullptr);
}
