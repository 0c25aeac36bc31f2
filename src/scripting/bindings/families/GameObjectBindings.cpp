// TolvaEngine.GameObject: creation, finding by name and tag, activation, layer, tag, the
// transform, adding components, the component queries and the messages to its scripts.
#include <string>
#include <vector>

#include "core/logging/Log.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/TagManager.h"
#include "objects/transform/Transform.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/bindings/TagNames.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "scripting/services/ScriptComponents.h"
#include "scripting/services/ScriptMessages.h"

namespace
{
ScriptingObjectPtr TransformWrapper(GameObject& go) { return GetScriptingWrapper(go.QueryTransform()); }

// The managed object exists before this call; the native one is created here and then tied to it,
// which is what lets later bindings find the native object from `this`.
void Binding_GameObject_Internal_CreateGameObject(ScriptingObjectPtr managed, ScriptingObjectPtr name)
{
    // Kept in a local because the pointer from c_str() must stay valid until the creation call has
    // returned.
    const core::string text = ScriptingStringToUtf8(name);
    // A null name is passed on as a null pointer and not as "", so the creation function can tell
    // "no name given" from an empty name.
    GameObject* go = CreateGameObjectWithTransform(name != nullptr ? text.c_str() : nullptr);
    // Both sides are needed for the tie; if creation fails, the managed object is left without a
    // native one.
    if (go != nullptr && managed != nullptr)
        BindScriptingWrapper(managed, go);
}

ScriptingObjectPtr Binding_GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // `this` is resolved first, so a destroyed game object raises before any component is added;
    // the type is passed on as it came.
    return AddComponentWithType(GetNativeGameObjectOrThrow(self), type);
}

ScriptingObjectPtr Find(ScriptingObjectPtr name)
{
    // The search yields a transform, not a game object, so the next line steps from it to its game
    // object before wrapping. The temporary UTF-8 string lives until the end of this statement,
    // long enough for the search.
    Transform* found = GameObject::Find(ScriptingStringToUtf8(name).c_str());
    return found != nullptr ? GetScriptingWrapper(found->GetGameObjectPtr()) : nullptr;
}

ScriptingObjectPtr GameObjectGetTransform(ScriptingObjectPtr self) { return TransformWrapper(GetNativeGameObjectOrThrow(self)); }
bool GetActiveSelf(ScriptingObjectPtr self) { return GetNativeGameObjectOrThrow(self).IsSelfActive(); }
// The shorter native name, IsActive, answers for the hierarchy, and IsSelfActive for the object's
// own flag. The two are easy to swap by mistake.
bool GetActiveInHierarchy(ScriptingObjectPtr self) { return GetNativeGameObjectOrThrow(self).IsActive(); }
void SetActive(ScriptingObjectPtr self, bool active) { GetNativeGameObjectOrThrow(self).SetActive(active); }
int32_t GetLayer(ScriptingObjectPtr self) { return int32_t(GetNativeGameObjectOrThrow(self).GetLayer()); }
void SetLayer(ScriptingObjectPtr self, int32_t layer) { GetNativeGameObjectOrThrow(self).SetLayer(uint32_t(layer)); }

ScriptingObjectPtr GetTag(ScriptingObjectPtr self)
{
    GameObject& go = GetNativeGameObjectOrThrow(self);
    const TagManager* tags = GetTagManager();
    // Without a tag manager the name is empty as well, so that case and a tag the manager has no
    // name for end in the same exception below.
    const std::string name = tags != nullptr ? tags->TagToString(go.GetTag()) : std::string();
    if (name.empty())
        RaiseTolvaException("GameObject has undefined tag!");
    return ScriptingStringNew(name.c_str());
}

// The tag is looked up before `this` is checked: an unknown tag is reported (and the call
// ends quietly) even for a destroyed game object.
void SetTag(ScriptingObjectPtr self, ScriptingObjectPtr name)
{
    // The instance ID goes along with the lookup to say which object the request concerns; the
    // find functions below have no such object and pass 0.
    const int32_t tag = GetTagValueFromNameLogged(name, ScriptingObjectGetInstanceID(self));
    if (tag == -1)
        return;
    // The narrowing is done after -1 has been ruled out; otherwise "not found" would turn into tag
    // 65535.
    GetNativeGameObjectOrThrow(self).SetTag(uint16_t(tag));
}

ScriptingObjectPtr FindFirstWithTag(ScriptingObjectPtr name)
{
    const int32_t tag = GetTagValueFromNameLogged(name, 0);
    // The leading :: picks the engine's global function. An unknown tag gives null without any
    // search.
    return tag != -1 ? GetScriptingWrapper(::FindGameObjectWithTag(uint16_t(tag))) : nullptr;
}

ScriptingObjectPtr FindAllWithTag(ScriptingObjectPtr name)
{
    const int32_t tag = GetTagValueFromNameLogged(name, 0);
    // Stays empty when the tag is unknown, so the script then receives an array of length 0, not
    // null.
    std::vector<GameObject*> found;
    if (tag != -1)
        ::FindGameObjectsWithTag(uint16_t(tag), found);
    const ScriptingManager* manager = GetScriptingManagerPtr();
    ScriptingClassPtr element = manager != nullptr ? manager->GetClassForNativeType(TypeOf<GameObject>()) : nullptr;
    // Null is returned just when the managed GameObject class can't be looked up, since no array
    // can be created without its element class.
    if (element == nullptr)
        return nullptr;
    // The elements are object references, hence the pointer size. Three matches give an array of
    // length 3, filled in the order the search reported them.
    ScriptingArrayPtr array = ScriptingArrayNew(element, sizeof(void*), found.size());
    for (size_t i = 0; i < found.size(); ++i)
        ScriptingArraySetObject(array, uint32_t(i), GetScriptingWrapper(found[i]));
    return array;
}

// The single-result lookups: the first match, typed as the searched class.
ScriptingObjectPtr FindFirstComponent(GameObject& go, ScriptingObjectPtr type, bool beyondSelf, bool includeInactive,
                                      bool towardsParents)
{
    // The two direction flags work together: beyondSelf false looks at this object alone; true
    // with towardsParents false goes down to the children, and true with towardsParents true goes
    // up.
    ComponentQuery query;
    query.gameObject = &go;
    query.type = type;
    query.firstOnly = 1;
    query.typedResultArray = 1;
    query.recursive = beyondSelf;
    query.includeInactive = includeInactive;
    query.searchParents = towardsParents ? 1 : 0;
    return FindComponentsForScripting(query);
}

ScriptingObjectPtr GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Asks for inactive objects too, so a component can be fetched from a game object that is
    // switched off.
    return FindFirstComponent(GetNativeGameObjectOrThrow(self), type, false, true, false);
}

ScriptingObjectPtr GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    return FindFirstComponent(GetNativeGameObjectOrThrow(self), type, true, includeInactive, false);
}

ScriptingObjectPtr GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    // Inactive objects are left out and the script has no say in it, unlike in
    // GetComponentInChildren, where the caller's flag is passed on.
    return FindFirstComponent(GetNativeGameObjectOrThrow(self), type, true, false, true);
}

// Delivers its result by writing to a slot in the caller's memory instead of returning it;
// FastPathResultSlot turns the given pointer into that slot.
void GetComponentFastPathOfGameObject(ScriptingObjectPtr self, ScriptingObjectPtr type, void* pastSlot)
{
    ScriptingObjectPtr& slot = FastPathResultSlot(pastSlot);
    // Cleared before `this` is checked, so if the next line raises, the slot holds null and not a
    // leftover value.
    slot = nullptr;
    slot = GetComponentFastPath(GetNativeGameObjectOrThrow(self), type);
}

ScriptingObjectPtr GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool typedResultArray,
                                         bool recursive, bool includeInactive, bool towardsParents,
                                         ScriptingObjectPtr resultList)
{
    // Compared with FindFirstComponent, this query leaves firstOnly at its default and adds the
    // caller's resultList; the remaining fields come from the script instead of being fixed.
    ComponentQuery query;
    query.gameObject = &GetNativeGameObjectOrThrow(self);
    query.type = type;
    query.resultList = resultList;
    query.typedResultArray = typedResultArray;
    query.recursive = recursive;
    query.includeInactive = includeInactive;
    query.searchParents = towardsParents ? 1 : 0;
    return FindComponentsForScripting(query);
}

// The options value is not consulted: a message nobody receives is not reported here.
void SendMessage(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value, int32_t)
{
    // Resolved in its own statement: C++ doesn't fix the order in which call arguments are
    // evaluated, and this way a bad `this` raises before the method name is converted.
    GameObject& go = GetNativeGameObjectOrThrow(self);
    SendScriptMessage(go, ScriptingStringToUtf8(methodName), value);
}

// The unnamed last parameter is ignored as in SendMessage, but has to stay so that the signature
// agrees with the managed call.
void BroadcastMessage(ScriptingObjectPtr self, ScriptingObjectPtr methodName, ScriptingObjectPtr value, int32_t)
{
    GameObject& go = GetNativeGameObjectOrThrow(self);
    // This function takes a C string where SendScriptMessage takes the string object; the
    // temporary behind the pointer lives until the call returns.
    BroadcastScriptMessage(go, ScriptingStringToUtf8(methodName).c_str(), value);
}
} // namespace

// Managed names on the left, local functions on the right. Several pairs differ, such as
// FindGameObjectWithTag, which is served by FindFirstWithTag, so search by the string when
// following a script call.
void RegisterGameObjectBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.GameObject::get_activeInHierarchy", &GetActiveInHierarchy);
    registrar.Add("TolvaEngine.GameObject::get_activeSelf", &GetActiveSelf);
    registrar.Add("TolvaEngine.GameObject::get_layer", &GetLayer);
    registrar.Add("TolvaEngine.GameObject::get_tag", &GetTag);
    registrar.Add("TolvaEngine.GameObject::Internal_CreateGameObject", &Binding_GameObject_Internal_CreateGameObject);
    registrar.Add("TolvaEngine.GameObject::SetActive", &SetActive);
    registrar.Add("TolvaEngine.GameObject::set_layer", &SetLayer);
    registrar.Add("TolvaEngine.GameObject::set_tag", &SetTag);
    registrar.Add("TolvaEngine.GameObject::Internal_AddComponentWithType", &Binding_GameObject_Internal_AddComponentWithType);
    registrar.Add("TolvaEngine.GameObject::Find", &Find);
    registrar.Add("TolvaEngine.GameObject::FindGameObjectWithTag", &FindFirstWithTag);
    registrar.Add("TolvaEngine.GameObject::FindGameObjectsWithTag", &FindAllWithTag);
    registrar.Add("TolvaEngine.GameObject::get_transform", &GameObjectGetTransform);
    registrar.Add("TolvaEngine.GameObject::GetComponent", &GetComponent);
    registrar.Add("TolvaEngine.GameObject::GetComponentFastPath", &GetComponentFastPathOfGameObject);
    registrar.Add("TolvaEngine.GameObject::GetComponentInChildren", &GetComponentInChildren);
    registrar.Add("TolvaEngine.GameObject::GetComponentInParent", &GetComponentInParent);
    registrar.Add("TolvaEngine.GameObject::GetComponentsInternal", &GetComponentsInternal);
    registrar.Add("TolvaEngine.GameObject::SendMessage", &SendMessage);
    registrar.Add("TolvaEngine.GameObject::BroadcastMessage", &BroadcastMessage);
}
