#include "scripting/animation/ScriptingAnimationCalls.h"

#include "animation/module/AnimationScriptCalls.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingClassPtr ToAnimationClass(AnimationScriptClass klass) { return static_cast<ScriptingClassPtr>(const_cast<void*>(klass)); }

class ScriptingAnimationCalls final : public IAnimationScriptCalls
{
public:
    AnimationScriptClass GetScriptAssetClass(int32_t instanceID) override
    {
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
        ScriptingFieldVector fields(kMemTempAlloc);
        ScriptingClassGetFields(ToAnimationClass(klass), fields);
        for (ScriptingFieldPtr field : fields)
        {
            ScriptingTypePtr type = ScriptingFieldGetType(field);
            AnimationScriptField info;
            info.name = ScriptingFieldGetName(field);
            info.typeCode = type != nullptr ? ScriptingTypeGetTypeCode(type) : 0;
            info.offset = int32_t(ScriptingFieldGetOffset(field));
            info.fieldClass = type != nullptr ? ScriptingTypeGetClassOrElementClass(type) : nullptr;
            out.push_back(info);
        }
    }
    AnimationScriptClass GetModuleClass(AnimationModuleScriptClass which) override
    {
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
};

ScriptingAnimationCalls gScriptingAnimationCalls;
} // namespace

void InstallScriptingAnimationCalls() { SetAnimationScriptCalls(&gScriptingAnimationCalls); }

void RemoveScriptingAnimationCalls()
{
    if (&GetAnimationScriptCalls() == &gScriptingAnimationCalls)
        SetAnimationScriptCalls(nullptr);
}
