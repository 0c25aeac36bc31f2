/*
 * Implements the non-generic members of components, behaviours and layer masks as thin forwards.
 * Lookups by type and the tag first fetch the game object through its binding and then call the
 * member of the same name there. The transform, the fast lookup, the list lookup, the enabled
 * state and the layer lookup go straight to bindings of their own. Nothing is cached, so each call
 * asks the engine again.
 */
#include "api/components/Component.h"

#include "api/bindings/InternalCall.h"
#include "api/transforms/Transform.h"

namespace TolvaEngine
{
using cilnat::Ref;

// Behaviour and MonoBehaviour constructors end here: the engine object's class constructor
// first, as the managed constructor chain runs it.
Component::Component() { cilnat::EnsureStatics<Object>(); }

Ref<GameObject> Component::get_gameObject()
{
    // The forwarding members below depend on this call, so they cross into the engine here before
    // their own work starts.
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Component::get_gameObject()");
    return Ref<GameObject>::FromObject(get(this));
}

Ref<Transform> Component::get_transform()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Component::get_transform()");
    return Ref<Transform>::FromObject(get(this));
}

System::Object* Component::GetComponentFastPath(cilnat::ClassInfo* klass)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, void*)> fastPath(
        "TolvaEngine.Component::GetComponentFastPath(System.Type,System.IntPtr)");
    // Resolve only fetches the function, and CallFastPath makes the call. An unregistered binding
    // therefore raises before CallFastPath is entered.
    return CallFastPath(fastPath.Resolve(), this, klass);
}

Ref<Component> Component::GetComponent(Ref<System::Type> type) { return get_gameObject()->GetComponent(type); }

Ref<Component> Component::GetComponentInChildren(Ref<System::Type> t, bool includeInactive)
{
    return get_gameObject()->GetComponentInChildren(t, includeInactive);
}

Ref<Component> Component::GetComponentInParent(Ref<System::Type> t) { return get_gameObject()->GetComponentInParent(t); }

void Component::GetComponents(Ref<System::Type> type, Ref<ListOf<Component>> results)
{
    // The typed list is handed on as a plain object. That lets the generic GetComponents, whose
    // lists have other element types, share the same binding.
    GetComponentsForListInternal(type, Ref<System::Object>(results));
}

void Component::GetComponentsForListInternal(Ref<System::Type> searchType, Ref<System::Object> resultList)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, System::Object*)> list(
        "TolvaEngine.Component::GetComponentsForListInternal(System.Type,System.Object)");
    list(this, searchType.Object(), resultList.Object());
}

Ref<System::String> Component::get_tag() { return get_gameObject()->get_tag(); }

void Component::set_tag(Ref<System::String> value) { get_gameObject()->set_tag(value); }

bool Behaviour::get_enabled()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Behaviour::get_enabled()");
    return get(this);
}

void Behaviour::set_enabled(bool value)
{
    // The key says System.Boolean for the value and leaves out the behaviour, although the
    // behaviour is passed first.
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.Behaviour::set_enabled(System.Boolean)");
    set(this, value);
}

bool Behaviour::get_isActiveAndEnabled()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Behaviour::get_isActiveAndEnabled()");
    return get(this);
}

int32_t LayerMask::NameToLayer(Ref<System::String> layerName)
{
    // The function is static, so the name is the only argument, and the binding's number is
    // returned unchanged.
    static constinit api::InternalCall<int32_t(System::Object*)> lookup("TolvaEngine.LayerMask::NameToLayer(System.String)");
    return lookup(layerName.Object());
}
} // namespace TolvaEngine
