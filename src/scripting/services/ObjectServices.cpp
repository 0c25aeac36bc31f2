/*
 * Destroys objects, creates script assets and finds live objects on behalf of scripts. Much of it
 * calls into script code that may destroy the very object being worked on, so instance IDs are
 * kept across such calls and the object is looked up or checked again afterwards. Both ways of
 * making a script asset meet in NewScriptAsset, which makes the native object, attaches the
 * managed one, then resets and optionally awakes it. The search maps the managed type to a native
 * one, collects candidates by that and filters them by mode and managed class.
 */
#include "scripting/services/ObjectServices.h"

#include <cstdlib>
#include <vector>

#include "core/logging/Log.h"
#include "core/text/StringUtilities.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "objects/type/TypeManager.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/scripts/MonoScript.h"
#include "scripting/scripts/MonoScriptCache.h"
#include "scripting/tables/ModuleClassTables.h"

namespace
{
constexpr uint32_t kHideFlagDontSave = 4;
// Pointer buffers of fewer bytes than this live on the stack.
constexpr size_t kStackBufferBytes = 2000;
// Subtracting one byte keeps the stack array strictly under the limit: with 8-byte pointers, 1999
// / 8 gives 249 entries or 1992 bytes, and a request for 250 goes to the heap.
constexpr size_t kStackBufferCount = (kStackBufferBytes - 1) / sizeof(void*);

void CollectBehaviourIDs(const GameObject& gameObject, std::vector<int32_t>& ids)
{
    for (int i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
    {
        Tolva::Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>())
            ids.push_back(component.GetInstanceID());
    }
}

// Disabling runs OnDisable, which may destroy anything: the behaviours are named by ID first.
void DisableAtOnce(Object& object)
{
    std::vector<int32_t> ids;
    if (object.Is<Behaviour>())
        ids.push_back(object.GetInstanceID());
    else if (object.Is<GameObject>())
    {
        GameObject& gameObject = static_cast<GameObject&>(object);
        CollectBehaviourIDs(gameObject, ids);
        if (Transform* transform = gameObject.QueryTransform())
            for (int i = 0, count = transform->GetChildrenCount(); i < count; ++i)
                if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                    CollectBehaviourIDs(*child, ids);
    }
    // Each ID is resolved just before use, since the OnDisable of an earlier entry may have
    // destroyed a later one. The type is tested again before the cast.
    for (int32_t id : ids)
        if (Object* behaviour = InstanceIDToLoadedObject(id); behaviour != nullptr && behaviour->Is<Behaviour>())
            static_cast<Behaviour*>(behaviour)->SetEnabled(false);
}

bool IsScriptAssetBehaviour(const Object& object)
{
    // Script assets and script components share the native class MonoBehaviour, so the script type
    // has to tell them apart.
    return object.Is<MonoBehaviour>() &&
           GetScriptTypeOfBehaviour(static_cast<const MonoBehaviour&>(object)) == kScriptTypeScriptableObject;
}

bool PassesMode(Object& object, int32_t mode)
{
    // Hide flag 4 excludes an object in every mode but 2, so mode 1 applies this test as well as
    // its own below.
    if (mode != 2 && (object.GetHideFlags() & kHideFlagDontSave) != 0)
        return false;
    if (mode != 1)
        return true;
    if (object.IsPersistent())
        return false;
    if (object.Is<GameObject>())
        return static_cast<GameObject&>(object).IsActive();
    // A script asset passes the component type test but need not sit on a game object. Without the
    // exception, the test for an active game object would drop it from mode 1.
    if (object.Is<Tolva::Component>() && !IsScriptAssetBehaviour(object))
    {
        GameObject* gameObject = static_cast<Tolva::Component&>(object).GetGameObjectPtr();
        return gameObject != nullptr && gameObject->IsActive();
    }
    return true;
}

// A pointer buffer on the stack when small, on the heap otherwise. Every wrapper stored in it
// is also held by its native object's strong handle, so the collector need not scan it.
class WrapperBuffer
{
public:
    explicit WrapperBuffer(size_t count)
        : m_Data(count <= kStackBufferCount ? m_Stack
                                            : static_cast<ScriptingObjectPtr*>(std::malloc(count * sizeof(ScriptingObjectPtr))))
    {
    }
    ~WrapperBuffer()
    {
        if (m_Data != m_Stack)
            std::free(m_Data);
    }
    // A copy would point into the other buffer's m_Stack, or free the same heap block twice.
    WrapperBuffer(const WrapperBuffer&) = delete;
    WrapperBuffer& operator=(const WrapperBuffer&) = delete;
    ScriptingObjectPtr* Data() const { return m_Data; }

private:
    ScriptingObjectPtr m_Stack[kStackBufferCount];
    ScriptingObjectPtr* m_Data;
};
} // namespace

void DestroyDelayed(int32_t instanceID, float delay)
{
    if (!IsGameWorldRunning())
    {
        ErrorString(kDestroyInEditMode);
        return;
    }
    Object* object = PPtrToObject(instanceID);
    if (object == nullptr)
        return;
    // Asked first, so that a refused object is not left disabled.
    if (!CheckDestructionAllowed(object))
        return;
    // Written as a negation so that a NaN delay takes the immediate path too.
    if (!(delay > 0.0f))
    {
        DisableAtOnce(*object);
        // OnDisable may have destroyed the object itself, so the old pointer is replaced by a
        // fresh lookup, and null means there is nothing left to destroy.
        object = InstanceIDToLoadedObject(instanceID);
        if (object == nullptr)
            return;
    }
    DestroyObjectDelayed(object, delay);
}

void DestroyImmediateChecked(Object* object, bool)
{
    if (CheckDestructionAllowed(object))
        DestroyObjectChecked(object, false);
}

void ResetAndAwakeScriptObject(Object& object, bool awake)
{
    // The ID is read up front because the object may no longer exist when it is needed for the
    // check below.
    const int32_t id = object.GetInstanceID();
    object.Reset();
    // The script's own Reset runs here (outside the game world) and may destroy the object.
    object.ResetWithDefaults();
    if (awake && IsObjectAlive(id, &object))
        object.AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
}

namespace
{
ScriptingObjectPtr NewScriptAsset(ScriptingClassPtr klass, ScriptingObjectPtr existing, bool awake)
{
    Object* object = Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault);
    if (object == nullptr)
        return nullptr;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
    const int32_t id = behaviour.GetInstanceID();
    // A script asset class used only from code gets its script asset now, as a component class
    // does when first added: a copy of the object (Instantiate, a cloned state behaviour)
    // takes its class from it.
    ScriptingClassPtr scriptableObject = GetCoreModuleClass(CoreModuleClass::kScriptableObject);
    const ScriptingManager* manager = GetScriptingManagerPtr();
    // Only a concrete ScriptableObject class without a script asset gets one here. The search for
    // an existing asset keeps repeated creation from adding another for the same class.
    if (manager != nullptr && scriptableObject != nullptr && ScriptingClassHasParent(klass, scriptableObject) &&
        !ScriptingClassIsAbstract(klass) && FindMonoScriptOfClass(manager->GetScripts(), klass) == nullptr)
        CreateMonoScriptForClass(klass);
    // The script asset has to exist before this step if copies are to find their class. A non-null
    // existing object is the managed instance to attach, as when a script used "new".
    behaviour.CreateInstanceForClass(klass, existing);
    // Life is checked after attaching the instance and again after the reset and awake, because
    // the behaviour may be gone after either step and must not be touched then.
    if (!IsObjectAlive(id, &behaviour))
        return nullptr;
    ResetAndAwakeScriptObject(behaviour, awake);
    return IsObjectAlive(id, &behaviour) ? behaviour.GetInstance() : nullptr;
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectFromType(ScriptingObjectPtr systemType, bool awake)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    return klass != nullptr ? NewScriptAsset(klass, nullptr, awake) : nullptr;
}

void CreateScriptableObjectForInstance(ScriptingObjectPtr managed)
{
    // A cached pointer means the managed object already has its native part; going on would attach
    // a second one.
    if (managed == nullptr || ScriptingObjectGetCachedPtr(managed) != nullptr)
        return;
    ScriptingClassPtr klass = ScriptingObjectGetClass(managed);
    const char* namespaze = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    const bool hasNamespace = namespaze != nullptr && namespaze[0] != '\0';
    WarningStringMsg("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.",
                     hasNamespace ? namespaze : "", hasNamespace ? "." : "", name, name);
    NewScriptAsset(klass, managed, true);
}

const RuntimeTypeInfo* FindNativeClassForScriptingClass(ScriptingClassPtr klass)
{
    ScriptingClassPtr objectClass = GetCoreModuleClass(CoreModuleClass::kObject);
    ScriptingClassPtr scriptableObject = GetCoreModuleClass(CoreModuleClass::kScriptableObject);
    ScriptingClassPtr monoBehaviour = GetCoreModuleClass(CoreModuleClass::kMonoBehaviour);
    if (objectClass == nullptr)
        return nullptr;
    const RuntimeTypeInfo* scriptType = TypeOf<MonoBehaviour>();
    // Climbs from the class towards TolvaEngine.Object and stops at the first ancestor whose name
    // belongs to a fitting native type. A user class with no native type of its name thus resolves
    // through its base.
    for (ScriptingClassPtr c = klass; c != nullptr && ScriptingClassHasParent(c, objectClass); c = ScriptingClassGetParent(c))
    {
        // Script assets are hosted by the script component class.
        const char* name = c == scriptableObject ? "MonoBehaviour" : ScriptingClassGetName(c);
        const RuntimeTypeInfo* type = FindTypeByName(name);
        if (type == nullptr)
            continue;
        // A matching name is not enough. A script class that happens to be named Transform would
        // find the native Transform, but scriptClass is true and scriptNative false, so the climb
        // goes on to MonoBehaviour, where both are true.
        const bool scriptClass = (monoBehaviour != nullptr && ScriptingClassHasParent(c, monoBehaviour)) ||
                                 (scriptableObject != nullptr && ScriptingClassHasParent(c, scriptableObject));
        const bool scriptNative = type->IsDerivedFrom(scriptType);
        if (scriptClass == scriptNative)
            return type;
    }
    return nullptr;
}

ScriptingArrayPtr FindObjectsOfTypeForScripting(ScriptingObjectPtr systemType, int32_t mode)
{
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ErrorString(kFindObjectsInvalidType);
        return nullptr;
    }
    const RuntimeTypeInfo* native = FindNativeClassForScriptingClass(klass);
    if (native == nullptr)
    {
        ErrorStringMsg("FindAllObjectsOfType: The type has to be derived from TolvaEngine.Object. Type is %s.",
                       ScriptingClassGetName(klass));
        return nullptr;
    }
    std::vector<Object*> objects;
    Object::FindObjectsOfType(native, objects, false);
    // Sized for the case where every candidate passes, so the filter loop needs no bounds check.
    WrapperBuffer kept(objects.size());
    size_t count = 0;
    for (Object* object : objects)
    {
        if (!PassesMode(*object, mode))
            continue;
        ScriptingObjectPtr wrapper = GetScriptingWrapper(object);
        // The native type can be far wider than the request: for a script class it is
        // MonoBehaviour, which covers all scripts. The wrapper's managed class makes the final
        // choice.
        if (wrapper == nullptr || !ScriptingClassHasParent(ScriptingObjectGetClass(wrapper), klass))
            continue;
        kept.Data()[count++] = wrapper;
    }
    // Created after filtering so that its length is the number of matches: 10 candidates with 3
    // passing give an array of 3 with no empty tail.
    ScriptingArrayPtr array = ScriptingArrayNew(klass, sizeof(void*), count);
    if (array == nullptr)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
        ScriptingArraySetObject(array, uint32_t(i), kept.Data()[i]);
    return array;
}
