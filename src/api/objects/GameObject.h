#pragma once
// TolvaEngine.GameObject: the handle of a scene game object. Component lookups, tags, layers,
// activation, finding by name and tag, and messages, each forwarded to its binding with the
// values this class adds.
#include "api/objects/Object.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine
{
class Component;
class Transform;

enum class SendMessageOptions : int32_t
{
    RequireReceiver = 0,
    DontRequireReceiver = 1,
};

class GameObject : public Object
{
    CIL_CLASS(GameObject, Object)
public:
    using ComponentList = System::Collections::Generic::List<cilnat::Ref<Component>>;

    // The game object exists once the create binding returns.
    GameObject();
    CIL_CONSTRUCTOR(public, explicit GameObject, (cilnat::Ref<System::String> name));
    // Then a component of each type in order; a null array raises NullReferenceException
    // after the game object was made.
    CIL_CONSTRUCTOR(public, GameObject, (cilnat::Ref<System::String> name, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Type>>> components));

    CIL_METHOD(public, cilnat::Ref<Component>, GetComponent, (cilnat::Ref<System::Type> type));
    CIL_METHOD(public, cilnat::Ref<Component>, GetComponentInChildren, (cilnat::Ref<System::Type> type, bool includeInactive));
    CIL_METHOD(public, cilnat::Ref<Component>, GetComponentInParent, (cilnat::Ref<System::Type> type));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<Component>>>, GetComponents, (cilnat::Ref<System::Type> type));
    CIL_METHOD(public, void, GetComponents, (cilnat::Ref<System::Type> type, cilnat::Ref<ComponentList> results));
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<Component>>>, GetComponentsInChildren,
               (cilnat::Ref<System::Type> type, bool includeInactive));
    // The general query: typed result array, recursive, include inactive, upwards, result list.
    CIL_METHOD(private, cilnat::Ref<System::Array>, GetComponentsInternal,
               (cilnat::Ref<System::Type> type, bool useSearchTypeAsArrayReturnType, bool recursive, bool includeInactive,
                bool reverse, cilnat::Ref<System::Object> resultList));
    CIL_METHOD(public, cilnat::Ref<Component>, AddComponent, (cilnat::Ref<System::Type> componentType));
    CIL_METHOD(private, cilnat::Ref<Component>, Internal_AddComponentWithType, (cilnat::Ref<System::Type> componentType));

    CIL_METHOD(public, int32_t, get_layer, ());
    CIL_METHOD(public, void, set_layer, (int32_t value));
    CIL_METHOD(public, void, SetActive, (bool value));
    CIL_METHOD(public, bool, get_activeSelf, ());
    CIL_METHOD(public, bool, get_activeInHierarchy, ());
    CIL_METHOD(public, cilnat::Ref<System::String>, get_tag, ());
    CIL_METHOD(public, void, set_tag, (cilnat::Ref<System::String> value));
    CIL_METHOD(public, cilnat::Ref<GameObject>, get_gameObject, ()) { return cilnat::Ref<GameObject>(this); }
    CIL_PROPERTY(layer, get_layer, set_layer);
    CIL_PROPERTY(activeSelf, get_activeSelf, );
    CIL_PROPERTY(activeInHierarchy, get_activeInHierarchy, );
    CIL_PROPERTY(tag, get_tag, set_tag);
    CIL_PROPERTY(gameObject, get_gameObject, );
    CIL_METHOD(public, cilnat::Ref<Transform>, get_transform, ());
    CIL_PROPERTY(transform, get_transform, );

    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, Find, (cilnat::Ref<System::String> name));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, FindGameObjectWithTag, (cilnat::Ref<System::String> tag));
    CIL_STATIC_METHOD(public, cilnat::Ref<GameObject>, FindWithTag, (cilnat::Ref<System::String> tag))
    {
        return FindGameObjectWithTag(tag);
    }
    CIL_STATIC_METHOD(public, cilnat::Ref<cilnat::Array<cilnat::Ref<GameObject>>>, FindGameObjectsWithTag,
                      (cilnat::Ref<System::String> tag));

    CIL_METHOD(public, void, SendMessage, (cilnat::Ref<System::String> methodName, cilnat::Ref<System::Object> value,
                                           SendMessageOptions options));
    CIL_METHOD(public, void, SendMessage, (cilnat::Ref<System::String> methodName)) { SendMessage(methodName, nullptr, SendMessageOptions(0)); }
    CIL_METHOD(public, void, SendMessage, (cilnat::Ref<System::String> methodName, cilnat::Ref<System::Object> value))
    {
        SendMessage(methodName, value, SendMessageOptions(0));
    }
    CIL_METHOD(public, void, SendMessage, (cilnat::Ref<System::String> methodName, SendMessageOptions options))
    {
        SendMessage(methodName, nullptr, options);
    }
    CIL_METHOD(public, void, BroadcastMessage, (cilnat::Ref<System::String> methodName, cilnat::Ref<System::Object> parameter,
                                                SendMessageOptions options));
    CIL_METHOD(public, void, BroadcastMessage, (cilnat::Ref<System::String> methodName))
    {
        BroadcastMessage(methodName, nullptr, SendMessageOptions(0));
    }

    CIL_STATIC_METHOD(private, void, Internal_CreateGameObject, (cilnat::Ref<GameObject> self, cilnat::Ref<System::String> name));

public:
    // Generic members: one shared body each.
    template<class T>
    cilnat::Ref<T> GetComponent()
    {
        return cilnat::Ref<T>::FromObject(GetComponentFastPath(cilnat::ManagedClassOf<T>()));
    }
    template<class T>
    cilnat::Ref<T> GetComponentInChildren(bool includeInactive = false)
    {
        return CastTo<T>(GetComponentInChildren(System::TypeOps::Of<T>(), includeInactive).Object());
    }
    template<class T>
    cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> GetComponents()
    {
        return CastArray<T>(GetComponentsInternal(System::TypeOps::Of<T>(), true, false, true, false, nullptr));
    }
    template<class T>
    void GetComponents(cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<T>>> results)
    {
        GetComponentsInternal(System::TypeOps::Of<T>(), false, false, true, false, cilnat::Ref<System::Object>(results));
    }
    template<class T>
    cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return CastArray<T>(GetComponentsInternal(System::TypeOps::Of<T>(), true, true, includeInactive, false, nullptr));
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<T>>> results)
    {
        GetComponentsInternal(System::TypeOps::Of<T>(), true, true, includeInactive, false, cilnat::Ref<System::Object>(results));
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, cilnat::Ref<System::Collections::Generic::List<cilnat::Ref<T>>> results)
    {
        GetComponentsInternal(System::TypeOps::Of<T>(), true, true, includeInactive, true, cilnat::Ref<System::Object>(results));
    }
    // A T, or null when the engine refused the type or added something else; never raises
    // InvalidCastException.
    template<class T>
    cilnat::Ref<T> AddComponent()
    {
        return cilnat::As<T>(cilnat::Ref<System::Object>(AddComponent(System::TypeOps::Of<T>())));
    }

    // The fast lookup of the generic GetComponent: one binding call, no allocation, the
    // result written by the binding into the word before the address it is given.
    System::Object* GetComponentFastPath(cilnat::ClassInfo* klass);

    // An array result cast to T[]: null passes, InvalidCastException otherwise.
    template<class T>
    static cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> CastArray(cilnat::Ref<System::Array> array)
    {
        return cilnat::Ref<cilnat::Array<cilnat::Ref<T>>>::FromObject(
            CastToClass(array.Object(), cilnat::ManagedClassOf<cilnat::Array<cilnat::Ref<T>>>()));
    }
};

// The two-word result of the fast component lookups: the binding receives the address of
// `spare` and writes the found component into `result`, the word just before it.
struct FastPathResult
{
    System::Object* result;
    void* spare;
};
// Calls a fast-path binding (self, type, address of spare) and returns what it wrote.
System::Object* CallFastPath(void (*binding)(System::Object*, System::Object*, void*), System::Object* self,
                             cilnat::ClassInfo* klass);
} // namespace TolvaEngine
