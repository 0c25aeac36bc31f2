/*
 * Passes game object calls from scripts to the engine through bindings named by managed
 * signatures. References cross as raw object pointers, and returned objects are wrapped in typed
 * Refs again. The constructors have the engine create its side of the object first, since the
 * other instance calls work on that. The plural component queries share GetComponentsInternal,
 * adding shares Internal_AddComponentWithType, and the Find methods pass no game object at all.
 */
#include "api/objects/GameObject.h"

#include "api/bindings/InternalCall.h"
#include "api/components/Component.h"
#include "api/transforms/Transform.h"

namespace TolvaEngine
{
using cilnat::Ref;
using ComponentArray = cilnat::Array<Ref<Component>>;

// Runs a component lookup whose binding returns nothing and delivers its answer through memory.
// The class is turned into its System.Type object for the call. The binding is a plain function
// pointer, so one helper can serve any binding of this shape, with self as the object searched
// from.
System::Object* CallFastPath(void (*binding)(System::Object*, System::Object*, void*), System::Object* self,
                             cilnat::ClassInfo* klass)
{
    // Both fields start as null, so a binding that writes no answer makes the lookup return null.
    FastPathResult slot{nullptr, nullptr};
    // The engine is given the address of spare, but the answer is read from result. The layout of
    // FastPathResult is therefore part of the agreement with the binding: reordering its fields or
    // putting something between them would break the lookup.
    binding(self, System::TypeOps::Of(klass).Object(), &slot.spare);
    return slot.result;
}

System::Object* GameObject::GetComponentFastPath(cilnat::ClassInfo* klass)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, void*)> fastPath(
        "TolvaEngine.GameObject::GetComponentFastPath(System.Type,System.IntPtr)");
    // Resolve yields the bare function pointer that CallFastPath expects, so the call object
    // itself stays here.
    return CallFastPath(fastPath.Resolve(), this, klass);
}

// Passes a null name to the engine, unlike the overloads that take one.
GameObject::GameObject() { Internal_CreateGameObject(Ref<GameObject>(this), nullptr); }

GameObject::GameObject(Ref<System::String> name) { Internal_CreateGameObject(Ref<GameObject>(this), name); }

GameObject::GameObject(Ref<System::String> name, Ref<cilnat::Array<Ref<System::Type>>> components)
{
    // Must come before the loop, because adding a component needs the engine's game object to
    // exist.
    Internal_CreateGameObject(Ref<GameObject>(this), name);
    // Types are added in array order, so a component that relies on another should come after it.
    // Repeated types are not filtered here; each entry becomes its own add request, and the
    // returned components are dropped.
    for (Ref<System::Type> type : components)
        Internal_AddComponentWithType(type);
}

void GameObject::Internal_CreateGameObject(Ref<GameObject> self, Ref<System::String> name)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> create(
        "TolvaEngine.GameObject::Internal_CreateGameObject(TolvaEngine.GameObject,System.String)");
    create(self.Object(), name.Object());
}

Ref<Component> GameObject::GetComponent(Ref<System::Type> type)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> get(
        "TolvaEngine.GameObject::GetComponent(System.Type)");
    return Ref<Component>::FromObject(get(this, type.Object()));
}

Ref<Component> GameObject::GetComponentInChildren(Ref<System::Type> type, bool includeInactive)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*, bool)> get(
        "TolvaEngine.GameObject::GetComponentInChildren(System.Type,System.Boolean)");
    return Ref<Component>::FromObject(get(this, type.Object(), includeInactive));
}

Ref<Component> GameObject::GetComponentInParent(Ref<System::Type> type)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> get(
        "TolvaEngine.GameObject::GetComponentInParent(System.Type)");
    return Ref<Component>::FromObject(get(this, type.Object()));
}

// The common path of the plural queries. Four bools stand side by side, so a swapped pair still
// compiles; check their order against the signature string when changing a caller. The answer
// comes back as an untyped array, which callers cast, or goes through resultList when one is
// given.
Ref<System::Array> GameObject::GetComponentsInternal(Ref<System::Type> type, bool useSearchTypeAsArrayReturnType, bool recursive,
                                                     bool includeInactive, bool reverse, Ref<System::Object> resultList)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*, bool, bool, bool, bool, System::Object*)> query(
        "TolvaEngine.GameObject::GetComponentsInternal(System.Type,System.Boolean,System.Boolean,System.Boolean,System.Boolean,"
        "System.Object)");
    return Ref<System::Array>::FromObject(
        query(this, type.Object(), useSearchTypeAsArrayReturnType, recursive, includeInactive, reverse, resultList.Object()));
}

Ref<ComponentArray> GameObject::GetComponents(Ref<System::Type> type)
{
    // The flags read: no array of the searched type, this object only, inactive included, not
    // reversed. With the first flag false, the result is handled as an array of Component whatever
    // type was asked for, and the caller casts the elements.
    return CastArray<Component>(GetComponentsInternal(type, false, false, true, false, nullptr));
}

void GameObject::GetComponents(Ref<System::Type> type, Ref<ComponentList> results)
{
    // Uses the same flags as the array overload, but passes the caller's list for the engine to
    // fill. The return value is ignored, so the list is the only way the results reach the caller.
    GetComponentsInternal(type, false, false, true, false, Ref<System::Object>(results));
}

Ref<ComponentArray> GameObject::GetComponentsInChildren(Ref<System::Type> type, bool includeInactive)
{
    // Differs from GetComponents in two flags: recursive is true, and the caller decides about
    // inactive objects instead of always including them.
    return CastArray<Component>(GetComponentsInternal(type, false, true, includeInactive, false, nullptr));
}

// Takes the same path as the constructor that is given component types, so a change to
// Internal_AddComponentWithType affects both.
Ref<Component> GameObject::AddComponent(Ref<System::Type> componentType) { return Internal_AddComponentWithType(componentType); }

Ref<Component> GameObject::Internal_AddComponentWithType(Ref<System::Type> componentType)
{
    static constinit api::InternalCall<System::Object*(System::Object*, System::Object*)> add(
        "TolvaEngine.GameObject::Internal_AddComponentWithType(System.Type)");
    return Ref<Component>::FromObject(add(this, componentType.Object()));
}

int32_t GameObject::get_layer()
{
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.GameObject::get_layer()");
    return get(this);
}

void GameObject::set_layer(int32_t value)
{
    static constinit api::InternalCall<void(System::Object*, int32_t)> set("TolvaEngine.GameObject::set_layer(System.Int32)");
    set(this, value);
}

void GameObject::SetActive(bool value)
{
    static constinit api::InternalCall<void(System::Object*, bool)> set("TolvaEngine.GameObject::SetActive(System.Boolean)");
    set(this, value);
}

bool GameObject::get_activeSelf()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.GameObject::get_activeSelf()");
    return get(this);
}

bool GameObject::get_activeInHierarchy()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.GameObject::get_activeInHierarchy()");
    return get(this);
}

Ref<System::String> GameObject::get_tag()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.GameObject::get_tag()");
    return Ref<System::String>::FromObject(get(this));
}

void GameObject::set_tag(Ref<System::String> value)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*)> set("TolvaEngine.GameObject::set_tag(System.String)");
    set(this, value.Object());
}

Ref<Transform> GameObject::get_transform()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.GameObject::get_transform()");
    return Ref<Transform>::FromObject(get(this));
}

Ref<GameObject> GameObject::Find(Ref<System::String> name)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> find("TolvaEngine.GameObject::Find(System.String)");
    // The name is the only argument, as the search starts from no particular object.
    return Ref<GameObject>::FromObject(find(name.Object()));
}

Ref<GameObject> GameObject::FindGameObjectWithTag(Ref<System::String> tag)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> find(
        "TolvaEngine.GameObject::FindGameObjectWithTag(System.String)");
    return Ref<GameObject>::FromObject(find(tag.Object()));
}

Ref<cilnat::Array<Ref<GameObject>>> GameObject::FindGameObjectsWithTag(Ref<System::String> tag)
{
    static constinit api::InternalCall<System::Object*(System::Object*)> find(
        "TolvaEngine.GameObject::FindGameObjectsWithTag(System.String)");
    // Wrapped directly as an array of GameObject, without the CastArray step that the component
    // queries need.
    return Ref<cilnat::Array<Ref<GameObject>>>::FromObject(find(tag.Object()));
}

void GameObject::SendMessage(Ref<System::String> methodName, Ref<System::Object> value, SendMessageOptions options)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, System::Object*, int32_t)> send(
        "TolvaEngine.GameObject::SendMessage(System.String,System.Object,TolvaEngine.SendMessageOptions)");
    // The signature string names the enum type, while the native call takes it as a 32-bit
    // integer, hence the cast. The value travels as an object reference.
    send(this, methodName.Object(), value.Object(), int32_t(options));
}

void GameObject::BroadcastMessage(Ref<System::String> methodName, Ref<System::Object> parameter, SendMessageOptions options)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, System::Object*, int32_t)> broadcast(
        "TolvaEngine.GameObject::BroadcastMessage(System.String,System.Object,TolvaEngine.SendMessageOptions)");
    // Same argument order as SendMessage; only the binding differs, so keep the two in step when
    // the options or the parameter change.
    broadcast(this, methodName.Object(), parameter.Object(), int32_t(options));
}
} // namespace TolvaEngine
