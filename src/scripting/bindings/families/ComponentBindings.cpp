// TolvaEngine.Component and TolvaEngine.Behaviour, with the small lookups of layers, sorting
// layers and managed lists. The component queries of a component search its game object.
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/managers/TagManager.h"
#include "objects/transform/Transform.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Resolves a managed component or behaviour to its native object and answers from that object or
// from its game object. The component queries share one helper that insists on a game object,
// while the transform getter raises its own message when there is none. The layer and sorting
// layer lookups take no component; they ask the tag manager and fall back to a fixed value when it
// does not exist. The list helper reads the managed object's memory directly.
ScriptingObjectPtr GetTransform(ScriptingObjectPtr self)
{
    GameObject* go = GetNativeComponentOrThrow(self).GetGameObjectPtr();
    if (go == nullptr)
        RaiseTolvaException("The component is not attached to any game object!");
    return GetScriptingWrapper(go->QueryTransform());
}

ScriptingObjectPtr GetGameObject(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(GetNativeComponentOrThrow(self).GetGameObjectPtr());
}

// A component without a game object is treated as a destroyed `this`.
GameObject& GetGameObjectOrThrow(ScriptingObjectPtr self)
{
    GameObject* go = GetNativeComponentOrThrow(self).GetGameObjectPtr();
    // The raise must not return, because the next line dereferences the pointer.
    if (go == nullptr)
        RaiseNullReferenceExceptionForSelf(self);
    return *go;
}

void GetComponentFastPathOfComponent(ScriptingObjectPtr self, ScriptingObjectPtr type, void* pastSlot)
{
    // The slot is cleared before the lookup, which can raise; the caller then finds null there and
    // not a stale reference.
    ScriptingObjectPtr& slot = FastPathResultSlot(pastSlot);
    slot = nullptr;
    slot = GetComponentFastPath(GetGameObjectOrThrow(self), type);
}

void GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, ScriptingObjectPtr resultList)
{
    // Results go into the caller's list, so nothing is returned. Inactive components are included,
    // and fields not set here keep the query's own defaults.
    ComponentQuery query;
    query.gameObject = &GetGameObjectOrThrow(self);
    query.type = type;
    query.resultList = resultList;
    query.includeInactive = 1;
    FindComponentsForScripting(query);
}

bool GetEnabled(ScriptingObjectPtr self) { return GetNativeBehaviourOrThrow(self).GetEnabled(); }
void SetEnabled(ScriptingObjectPtr self, bool enabled) { GetNativeBehaviourOrThrow(self).SetEnabled(enabled); }
// Reads whether the behaviour is added to its manager, not the enabled flag, so it can differ from
// GetEnabled.
bool GetIsActiveAndEnabled(ScriptingObjectPtr self) { return GetNativeBehaviourOrThrow(self).IsAddedToManager(); }

int32_t NameToLayer(ScriptingObjectPtr name)
{
    const TagManager* tags = GetTagManager();
    // The fallback is -1 and not 0, since 0 is itself a layer index.
    return tags != nullptr ? tags->StringToLayer(ScriptingStringToUtf8(name).to_std()) : -1;
}

int32_t GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    // The cast keeps the bits of a negative id: -1 is looked up as 4294967295.
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(uint32_t(id)) : 0;
}

// The items array of a managed List<T>, where the list keeps it.
ScriptingObjectPtr ExtractArrayFromList(ScriptingObjectPtr list)
{
    if (list == nullptr)
        return nullptr;
    // The field is found by name on the list's own class, so its offset is never hard-coded; a
    // class without it gives null.
    ScriptingFieldPtr items = ScriptingClassGetFieldFromName(ScriptingObjectGetClass(list), "_items");
    if (items == nullptr)
        return nullptr;
    // This is the list's live array, not a copy. Its length is the list's capacity, which can
    // exceed the count, and the list drops it for a new one when it grows.
    return *reinterpret_cast<ScriptingObjectPtr*>(ScriptingObjectBytes(list) + ScriptingFieldGetOffset(items));
}
} // namespace

void RegisterComponentBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Behaviour::get_enabled", &GetEnabled);
    registrar.Add("TolvaEngine.Behaviour::get_isActiveAndEnabled", &GetIsActiveAndEnabled);
    registrar.Add("TolvaEngine.Behaviour::set_enabled", &SetEnabled);
    registrar.Add("TolvaEngine.Component::get_gameObject", &GetGameObject);
    registrar.Add("TolvaEngine.Component::get_transform", &GetTransform);
    registrar.Add("TolvaEngine.Component::GetComponentFastPath", &GetComponentFastPathOfComponent);
    registrar.Add("TolvaEngine.Component::GetComponentsForListInternal", &GetComponentsForListInternal);
    // The LayerMask, NoAllocHelpers and SortingLayer functions have no self; their first parameter
    // is the script's first argument.
    registrar.Add("TolvaEngine.LayerMask::NameToLayer", &NameToLayer);
    registrar.Add("TolvaEngine.NoAllocHelpers::ExtractArrayFromList", &ExtractArrayFromList);
    registrar.Add("TolvaEngine.SortingLayer::GetLayerValueFromID", &GetLayerValueFromID);
}
