/*
 * Supplies the script side of adding components: which class a name means, whether a script may
 * run as a component, and what else its class requires or forbids. The component code reaches
 * these answers through the ScriptComponentServices interface, on which gRules is installed, and
 * sees script classes there as untyped pointers. AddComponentWithType is the entry for scripts; it
 * sorts a managed type into a script class or a native type and hands both kinds to
 * AddComponentWithRequirements. Script classes share the native type MonoBehaviour, so the class
 * pointer travels beside the type.
 */
#include "scripting/services/ScriptComponents.h"

#include <strings.h>

#include <cstring>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "files/serialized/SerializedFile.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/type/TypeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/services/ManagedAttributeManager.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
ScriptingClassPtr ScriptClass(const void* scriptClass) { return static_cast<ScriptingClassPtr>(const_cast<void*>(scriptClass)); }

MonoScript* FindScriptOfClass(ScriptingClassPtr klass)
{
    const ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? FindMonoScriptOfClass(manager->GetScripts(), klass) : nullptr;
}

// Why a script asset cannot run as a component, or true when it can.
bool CheckScript(const MonoScript* script, std::string& error)
{
    if (script == nullptr)
    {
        error = "Can't add script behaviour because the script couldn't be found.";
        return false;
    }
    // Scripts made at run time for a class carry no name of their own.
    const char* name = script->GetName()[0] != '\0' ? script->GetName() : script->GetScriptClassName().c_str();
    // Tested before the script type, so an editor script gets this message even when its class is
    // otherwise a valid MonoBehaviour.
    if (script->IsEditorScript())
    {
        error = FormatToString("Can't add script behaviour %s because it is an editor script. To attach a script it needs to be "
                               "outside the 'Editor' folder.",
                               name);
        return false;
    }
    switch (script->GetScriptType())
    {
        case kScriptTypeMonoBehaviour: return true;
        case kScriptTypeNotInitialized:
            error = FormatToString("Script %s has not finished compilation yet. Please wait until compilation of the script has "
                                   "finished and try again.",
                                   name);
            return false;
        case kScriptTypeClassMissing:
            error = FormatToString("Can't add script behaviour %s. The scripts file name does not match the name of the class "
                                   "defined in the script!",
                                   name);
            return false;
        case kScriptTypeClassIsInterface:
            error = FormatToString("Can't add script behaviour %s. The script can't be an interface!", name);
            return false;
        case kScriptTypeClassIsAbstract:
            error = FormatToString("Can't add script behaviour %s. The script class can't be abstract!", name);
            return false;
        case kScriptTypeClassIsGeneric:
            error = FormatToString("Can't add script behaviour %s. Generic MonoBehaviours are not supported!", name);
            return false;
        // Types 1 and 2 land here along with -2 and -7: a ScriptableObject class is valid as a
        // script but still cannot be a component.
        default:
            error = FormatToString("Can't add script behaviour %s. The script needs to derive from MonoBehaviour!", name);
            return false;
    }
}

// An engine class by its namespace: "TolvaEngine" in any ASCII case, or below "TolvaEngine.".
bool IsEngineNamespace(const char* namespaze)
{
    static const char kEngine[] = "TolvaEngine";
    // sizeof counts the terminating zero, so 12 characters are compared, which takes in the dot.
    // "tolvaengine" and "TolvaEngine.UI" pass; "TolvaEngineX" fails at the dot, and
    // "tolvaengine.UI" fails because the second test respects case.
    return strcasecmp(namespaze, kEngine) == 0 || strncmp(namespaze, "TolvaEngine.", sizeof(kEngine)) == 0;
}

class ScriptComponentRules final : public ScriptComponentServices
{
public:
    bool FindScriptClassByName(const char* name, ComponentClassPair& out) override
    {
        const ScriptingManager* manager = GetScriptingManagerPtr();
        MonoScript* script = manager != nullptr ? FindMonoScriptByClassName(manager->GetScripts(), name) : nullptr;
        ScriptingClassPtr klass = script != nullptr ? script->GetClass() : nullptr;
        // A missing manager, an unknown name and a script without a class all end here, and out is
        // left unchanged.
        if (klass == nullptr)
            return false;
        out = ComponentClassPair{TypeOf<MonoBehaviour>(), klass};
        return true;
    }
    bool CheckScriptOfClass(const void* scriptClass, std::string& error) override
    {
        const MonoScript* script = FindScriptOfClass(ScriptClass(scriptClass));
        // A class without a script asset is not refused here, and error stays untouched.
        // AddComponentWithType makes the asset before it starts adding, so its own class does have
        // one to check.
        return script == nullptr || CheckScript(script, error);
    }
    std::string GetScriptClassName(const void* scriptClass) override { return ScriptingClassGetName(ScriptClass(scriptClass)); }
    const void* GetDisallowMultipleClass(const void* scriptClass) override
    {
        const ManagedAttributeManager* attributes = GetManagedAttributeManagerPtr();
        return attributes != nullptr ? attributes->GetParentTypeDisallowingMultipleInclusion(ScriptClass(scriptClass)) : nullptr;
    }
    bool IsScriptClassDerivedFrom(const void* scriptClass, const void* base) override
    {
        return ScriptingClassHasParent(ScriptClass(scriptClass), ScriptClass(base));
    }
    const void* GetScriptClassOfComponent(const Tolva::Component& component) override
    {
        // Null marks a component that is not a script, so callers have to allow for it.
        return component.Is<MonoBehaviour>() ? static_cast<const MonoBehaviour&>(component).GetClass() : nullptr;
    }
    void GetRequiredClassesOfScript(const void* scriptClass, ComponentClassList& out) override
    {
        const ManagedAttributeManager* attributes = GetManagedAttributeManagerPtr();
        ScriptingArrayPtr types = attributes != nullptr ? attributes->GetRequiredComponents(ScriptClass(scriptClass)) : nullptr;
        for (uint32_t i = 0, count = ScriptingArrayLength(types); i < count; ++i)
        {
            ScriptingClassPtr required = ScriptingClassFromSystemType(*ScriptingArrayRefElementPtr(types, i));
            if (required == nullptr)
                continue;
            // An engine class that names a native component is listed by its type alone. One with
            // no such native type, for instance a script class shipped in an engine namespace,
            // falls through to the script lookup below.
            if (IsEngineNamespace(ScriptingClassGetNamespace(required)))
            {
                const RuntimeTypeInfo* native = FindTypeByName(ScriptingClassGetName(required));
                if (native != nullptr && native->IsDerivedFrom(TypeOf<Tolva::Component>()))
                {
                    out.push_back(ComponentClassPair{native, nullptr});
                    continue;
                }
            }
            // A required class without a script asset is left out with no message; unlike
            // AddComponentWithType, this does not create one.
            if (FindScriptOfClass(required) != nullptr)
                out.push_back(ComponentClassPair{TypeOf<MonoBehaviour>(), required});
        }
    }
    void SetScriptOfAddedComponent(Tolva::Component& component, const void* scriptClass) override
    {
        // The component must have been added with the MonoBehaviour type, since the cast is not
        // checked. This step ties the generic native component to its actual script class.
        static_cast<MonoBehaviour&>(component).CreateInstanceForClass(ScriptClass(scriptClass));
    }
    bool IsScriptComponentBeingDestroyed(const Tolva::Component& component) override
    {
        return component.Is<MonoBehaviour>() && static_cast<const MonoBehaviour&>(component).IsDestroying();
    }
};

// Holds no data and has static storage, so the installed pointer needs no ownership or clean-up.
ScriptComponentRules gRules;
} // namespace

namespace
{
core::string LoadedScriptNameOf(const Object& behaviour)
{
    if (!behaviour.Is<MonoBehaviour>())
        return core::string();
    // An ID of 0 means no script is assigned. The result is an empty string for that, for an
    // object that is not a script component, and for a script that is not loaded.
    const int32_t script = static_cast<const MonoBehaviour&>(behaviour).GetScriptInstanceID();
    Object* loaded = script != 0 ? InstanceIDToLoadedObject(script) : nullptr;
    return loaded != nullptr && loaded->Is<MonoScript>() ? static_cast<MonoScript*>(loaded)->GetScriptClassName() : core::string();
}
} // namespace

void InstallScriptComponentServices()
{
    SetScriptComponentServices(&gRules);
    SetLoadedScriptNameFunction(&LoadedScriptNameOf);
}

void RemoveScriptComponentServices()
{
    // Only its own rules are taken out, so a different set installed in the meantime stays in
    // place.
    if (GetScriptComponentServices() == &gRules)
        SetScriptComponentServices(nullptr);
    SetLoadedScriptNameFunction(nullptr);
}

ScriptingObjectPtr AddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const int32_t context = gameObject.GetInstanceID();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        LogMessage("AddComponent asking for invalid type", 0, "", __LINE__, kLogWarning, context);
        return nullptr;
    }
    const ModuleClassTable* core = GetCoreModuleClassTable();
    // Without the core class table this is null, and every class then takes the native branch
    // below.
    ScriptingClassPtr monoBehaviour = core != nullptr ? core->GetClass(CoreModuleClass::kMonoBehaviour) : nullptr;
    // The base class itself has to be caught before the derivation test, as it names no script
    // that could run.
    if (klass == monoBehaviour)
    {
        LogMessage("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.", 0,
                   "", __LINE__, kLogError, context);
        return nullptr;
    }
    const RuntimeTypeInfo* type = nullptr;
    ScriptingClassPtr scriptClass = nullptr;
    if (monoBehaviour != nullptr && ScriptingClassHasParent(klass, monoBehaviour))
    {
        // The script component runs the class through its script asset, made now for a class
        // that has none yet.
        if (FindScriptOfClass(klass) == nullptr && CreateMonoScriptForClass(klass) == nullptr)
            return nullptr;
        // From here the native type says only "a script"; scriptClass carries which one.
        type = TypeOf<MonoBehaviour>();
        scriptClass = klass;
    }
    else
    {
        const char* name = ScriptingClassGetName(klass);
        // Native types are found by the bare class name; the namespace plays no part.
        type = FindTypeByName(name);
        if (type == nullptr)
        {
            const std::string text = FormatToString("AddComponent asking for \"%s\" which is not a Tolva engine type.", name).to_std();
            LogMessage(text.c_str(), 0, "", __LINE__, kLogWarning, 0);
            return nullptr;
        }
    }
    std::string error;
    Tolva::Component* added = AddComponentWithRequirements(gameObject, type, scriptClass, &error);
    if (added == nullptr)
    {
        // A refusal with a reason is logged against the game object; one without text returns null
        // silently.
        if (!error.empty())
            LogMessage(error.c_str(), 0, "", __LINE__, kLogMessage, context);
        return nullptr;
    }
    return GetScriptingWrapper(added);
}

GameObject* CreateGameObjectWithTransform(const char* nameOrNull)
{
    // Only a null name gets the default; an empty string is kept as the name.
    return CreateGameObjectWithComponents(nameOrNull != nullptr ? nameOrNull : "New Game Object", true, {"Transform"});
}
