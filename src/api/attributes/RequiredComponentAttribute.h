#pragma once
// TolvaEngine.RequiredComponentAttribute: the component types a script needs on its game
// object; the engine's attribute queries read the three types in this order.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
class RequiredComponentAttribute : public System::Attribute
{
    CIL_CLASS(RequiredComponentAttribute, System::Attribute)
public:
    CIL_FIELD(internal, cilnat::Ref<System::Type>, m_Type0);
    CIL_FIELD(internal, cilnat::Ref<System::Type>, m_Type1);
    CIL_FIELD(internal, cilnat::Ref<System::Type>, m_Type2);

public:
    RequiredComponentAttribute() {}
    CIL_CONSTRUCTOR(public, RequiredComponentAttribute, (cilnat::Ref<System::Type> requiredComponent))
        : m_Type0(requiredComponent) {}
    CIL_CONSTRUCTOR(public, RequiredComponentAttribute,
                    (cilnat::Ref<System::Type> requiredComponent, cilnat::Ref<System::Type> requiredComponent2))
        : m_Type0(requiredComponent), m_Type1(requiredComponent2) {}
};
} // namespace TolvaEngine
