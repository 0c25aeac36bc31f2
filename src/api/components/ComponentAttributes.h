#pragma once
// The attributes of script component classes that the engine honours when it adds components
// or orders their messages: a menu path, at most one instance per game object, running in
// edit mode and a default execution order. Plain data; the engine reads them through
// AttributeHelperEngine. (The required-component attribute is one of the script attributes.)
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class ComponentMenuAttribute : public System::Attribute
{
    CIL_CLASS(ComponentMenuAttribute, System::Attribute)
public:
    ComponentMenuAttribute() {}
    CIL_CONSTRUCTOR(public, ComponentMenuAttribute, (cilnat::Ref<System::String> menuName)) : m_AddComponentMenu(menuName) {}
    CIL_CONSTRUCTOR(public, ComponentMenuAttribute, (cilnat::Ref<System::String> menuName, int32_t order))
        : m_AddComponentMenu(menuName), m_Ordering(order) {}
    CIL_FIELD(private, cilnat::Ref<System::String>, m_AddComponentMenu);
    CIL_FIELD(private, int32_t, m_Ordering);

public:
    cilnat::Ref<System::String> MenuPath() const { return m_AddComponentMenu; }
    int32_t Order() const { return m_Ordering; }
};

class DisallowMultipleInclusionAttribute : public System::Attribute
{
    CIL_CLASS(DisallowMultipleInclusionAttribute, System::Attribute)
public:
    DisallowMultipleInclusionAttribute() {}
};

class RunInEditModeAttribute : public System::Attribute
{
    CIL_CLASS(RunInEditModeAttribute, System::Attribute)
public:
    RunInEditModeAttribute() {}
};

class DefaultExecutionOrder : public System::Attribute
{
    CIL_CLASS(DefaultExecutionOrder, System::Attribute)
public:
    DefaultExecutionOrder() {}
    CIL_CONSTRUCTOR(public, DefaultExecutionOrder, (int32_t order)) : m_Order(order) {}
    CIL_FIELD(private, int32_t, m_Order);

public:
    CIL_METHOD(public, int32_t, get_order, () const) { return m_Order; }
    CIL_PROPERTY(order, get_order, );
};
} // namespace TolvaEngine
