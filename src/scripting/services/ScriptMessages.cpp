/*
 * Delivers a message by method name to the scripts of one game object or of a subtree, and serves
 * native plug-ins that send through the object model. A plug-in's request enters through
 * gServices, which checks the target and hands it to SendScriptMessage; the broadcast uses the
 * same function on the object and then calls itself for the children. Since a receiver can destroy
 * anything, objects are resolved again from their IDs before they are touched after a call.
 */
#include "scripting/services/ScriptMessages.h"

#include <vector>

#include "core/logging/Log.h"
#include "objects/backref/NativeSendMessageQueue.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "scripting/behaviour/MethodByNameCache.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace
{
class ScriptMessageServices : public NativeSendMessageServices
{
public:
    Object* FindGameObject(const char* nameOrPath) override
    {
        Transform* transform = GameObject::Find(nameOrPath);
        return transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
    }
    // The type test makes the downcast valid; a null target or one that is not a game object
    // counts as not delivered.
    bool SendScriptingMessage(Object* gameObject, const char* methodName, MonoObject* argument) override
    {
        return gameObject != nullptr && gameObject->Is<GameObject>() &&
               SendScriptMessage(static_cast<GameObject&>(*gameObject), methodName, argument);
    }
    MonoObject* BoxInt32(int32_t value) override { return Box(GetCommonScriptingClasses().int32, &value); }
    MonoObject* BoxSingle(float value) override { return Box(GetCommonScriptingClasses().single, &value); }
    MonoObject* NewString(const char* chars, size_t length) override
    {
        return ScriptingStringNewWithLength(chars, uint32_t(length));
    }
    MonoObject* NewObjectArray(size_t count) override
    {
        ScriptingClassPtr object = GetCommonScriptingClasses().systemObject;
        return object != nullptr ? ScriptingArrayNew(object, sizeof(void*), count) : nullptr;
    }
    void SetObjectArrayElement(MonoObject* array, size_t index, MonoObject* value) override
    {
        // An index equal to the length is already outside: with three elements, 2 is stored and 3
        // is dropped silently.
        if (array != nullptr && index < ScriptingArrayLength(array))
            ScriptingArraySetObject(array, uint32_t(index), value);
    }

private:
    static MonoObject* Box(ScriptingClassPtr klass, void* value)
    {
        return klass != nullptr ? FromRuntimeObject(RuntimeApiValueBox(klass, value)) : nullptr;
    }
};
ScriptMessageServices gServices;

// IDs in component order, which is therefore the order the receivers are called in.
std::vector<int32_t> ScriptComponentIDs(const GameObject& gameObject)
{
    std::vector<int32_t> ids;
    const uint32_t scriptType = TypeOf<MonoBehaviour>()->runtimeTypeIndex;
    for (int i = 0, count = gameObject.GetComponentCount(); i < count; ++i)
        if (gameObject.GetComponentTypeIndexAtIndex(i) == scriptType)
            ids.push_back(gameObject.GetComponentAtIndex(i).GetInstanceID());
    return ids;
}
} // namespace

bool SendScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    // An inactive object answers false without running anything; a broadcast still goes on to its
    // children.
    if (!gameObject.IsActive())
        return false;
    const int32_t gameObjectID = gameObject.GetInstanceID();
    // The restriction only adds a warning; the message is still delivered.
    if ((GetExecutionRestrictions() & kDisableSendMessage) != 0)
        LogMessage(kSendMessageRestricted, 0, "", __LINE__, kLogWarning, gameObjectID, 0, &gameObject);
    bool called = false;
    // The components as they are now: receivers may add or destroy components.
    for (int32_t id : ScriptComponentIDs(gameObject))
    {
        Object* object = InstanceIDToLoadedObject(id);
        // An earlier receiver may have destroyed this component, and the type test guards the cast
        // below.
        if (object == nullptr || !object->Is<MonoBehaviour>())
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*object);
        if (!behaviour.IsInstanceValid())
            continue;
        ScriptingMethodPtr method = FindMethodCached(behaviour.GetClass(), methodName);
        if (method == nullptr)
            continue;
        behaviour.CallMethodAndStartCoroutine(method, argument);
        called = true;
        // Once the object is gone the remaining components are not tried, but a receiver was
        // reached, so the answer is true.
        if (InstanceIDToLoadedObject(gameObjectID) == nullptr)
            return true;
    }
    return called;
}

bool SendScriptMessage(GameObject& gameObject, const core::string& methodName, ScriptingObjectPtr argument)
{
    return SendScriptMessage(gameObject, methodName.c_str(), argument);
}

bool BroadcastScriptMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    const int32_t id = gameObject.GetInstanceID();
    bool any = SendScriptMessage(gameObject, methodName, argument);
    // The reference may be stale after the send, so from here on only the resolved pointer is
    // used.
    Object* self = InstanceIDToLoadedObject(id);
    Transform* transform = self != nullptr ? static_cast<GameObject*>(self)->QueryTransform() : nullptr;
    if (transform == nullptr)
        return any;
    // Collected after the object's own receivers ran, so children they added are included and
    // children they removed are not.
    std::vector<int32_t> children;
    children.reserve(size_t(transform->GetChildrenCount()));
    for (int i = 0, count = transform->GetChildrenCount(); i < count; ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            children.push_back(child->GetInstanceID());
    for (int32_t childID : children)
    {
        Object* child = InstanceIDToLoadedObject(childID);
        // The |= evaluates its right side even when any is already true; a short-circuit || would
        // skip the siblings after the first hit.
        if (child != nullptr && child->Is<GameObject>())
            any |= BroadcastScriptMessage(static_cast<GameObject&>(*child), methodName, argument);
    }
    return any;
}

void InstallScriptMessageServices() { SetNativeSendMessageServices(&gServices); }
void RemoveScriptMessageServices()
{
    // Services that someone else installed in the meantime stay in place.
    if (GetNativeSendMessageServices() == &gServices)
        SetNativeSendMessageServices(nullptr);
}
