#pragma once
// TolvaEngine.NativeClassNameAttribute: the qualified name of the engine class a managed class
// stands for, where the two names differ (a canvas component's "UI::Canvas").
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class NativeClassNameAttribute : public System::Attribute
{
    CIL_CLASS(NativeClassNameAttribute, System::Attribute)
public:
    CIL_FIELD(private, cilnat::Ref<System::String>, m_QualifiedNativeName);

public:
    NativeClassNameAttribute() {}
    CIL_CONSTRUCTOR(public, explicit NativeClassNameAttribute, (cilnat::Ref<System::String> qualifiedCppName))
        : m_QualifiedNativeName(qualifiedCppName)
    {
    }
    CIL_METHOD(public, cilnat::Ref<System::String>, get_QualifiedNativeName, ()) { return m_QualifiedNativeName; }
    CIL_METHOD(public, void, set_QualifiedNativeName, (cilnat::Ref<System::String> value)) { m_QualifiedNativeName = value; }
    CIL_PROPERTY(QualifiedNativeName, get_QualifiedNativeName, set_QualifiedNativeName);
};
} // namespace TolvaEngine
