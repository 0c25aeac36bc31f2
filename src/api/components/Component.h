#pragma once
// TolvaEngine.Component: the handle of a component on a game object. Lookups go to the
// component's game object, except the fast lookup and the list lookup, which have bindings
// of their own.
#include "api/objects/GameObject.h"

namespace TolvaEngine
{
class Transform;

class Component : public Object
{
    CIL_CLASS(Component, Object)
public:
    Component();
    template<class T>
    using ListOf = System::Collections::Generic::List<cilnat::Ref<T>>;

    CIL_METHOD(public, cilnat::Ref<GameObject>, get_gameObject, ());
    CIL_PROPERTY(gameObject, get_gameObject, );
    CIL_METHOD(public, cilnat::Ref<Transform>, get_transform, ());
    CIL_PROPERTY(transform, get_transform, );
    CIL_METHOD(public, cilnat::Ref<Component>, GetComponent, (cilnat::Ref<System::Type> type));
    CIL_METHOD(public, cilnat::Ref<Component>, GetComponentInChildren, (cilnat::Ref<System::Type> t, bool includeInactive));
    CIL_METHOD(public, cilnat::Ref<Component>, GetComponentInParent, (cilnat::Ref<System::Type> t));
    CIL_METHOD(public, void, GetComponents, (cilnat::Ref<System::Type> type, cilnat::Ref<ListOf<Component>> results));
    CIL_METHOD(private, void, GetComponentsForListInternal, (cilnat::Ref<System::Type> searchType, cilnat::Ref<System::Object> resultList));
    CIL_METHOD(public, cilnat::Ref<System::String>, get_tag, ());
    CIL_METHOD(public, void, set_tag, (cilnat::Ref<System::String> value));
    CIL_PROPERTY(tag, get_tag, set_tag);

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
    cilnat::Ref<T> GetComponentInParent()
    {
        return CastTo<T>(GetComponentInParent(System::TypeOps::Of<T>()).Object());
    }
    template<class T>
    cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> GetComponents()
    {
        return get_gameObject()->template GetComponents<T>();
    }
    template<class T>
    void GetComponents(cilnat::Ref<ListOf<T>> results)
    {
        GetComponentsForListInternal(System::TypeOps::Of<T>(), cilnat::Ref<System::Object>(results));
    }
    template<class T>
    cilnat::Ref<cilnat::Array<cilnat::Ref<T>>> GetComponentsInChildren(bool includeInactive = false)
    {
        return get_gameObject()->template GetComponentsInChildren<T>(includeInactive);
    }
    template<class T>
    void GetComponentsInChildren(bool includeInactive, cilnat::Ref<ListOf<T>> results)
    {
        get_gameObject()->template GetComponentsInChildren<T>(includeInactive, results);
    }
    template<class T>
    void GetComponentsInChildren(cilnat::Ref<ListOf<T>> results)
    {
        GetComponentsInChildren<T>(false, results);
    }
    template<class T>
    void GetComponentsInParent(bool includeInactive, cilnat::Ref<ListOf<T>> results)
    {
        get_gameObject()->template GetComponentsInParent<T>(includeInactive, results);
    }

    // The fast lookup of the generic GetComponent (GameObject::GetComponentFastPath).
    System::Object* GetComponentFastPath(cilnat::ClassInfo* klass);
};

// TolvaEngine.Behaviour: a component that can be switched on and off.
class Behaviour : public Component
{
    CIL_CLASS(Behaviour, Component)
public:
    Behaviour() {}
    CIL_METHOD(public, bool, get_enabled, ());
    CIL_METHOD(public, void, set_enabled, (bool value));
    CIL_METHOD(public, bool, get_isActiveAndEnabled, ());
    CIL_PROPERTY(enabled, get_enabled, set_enabled);
    CIL_PROPERTY(isActiveAndEnabled, get_isActiveAndEnabled, );
};

// TolvaEngine.LayerMask: bit n set includes layer n. Converts to and from int unchanged.
struct LayerMask
{
    CIL_VALUE_TYPE(LayerMask)
    CIL_FIELD(public, int32_t, m_Mask);

    static LayerMask op_Implicit(int32_t intVal) { return LayerMask{intVal}; }
    static int32_t op_Implicit(LayerMask mask) { return mask.m_Mask; }
    int32_t get_value() const { return m_Mask; }
    // The layer of that name, -1 when no layer has it.
    static int32_t NameToLayer(cilnat::Ref<System::String> layerName);
};
} // namespace TolvaEngine
