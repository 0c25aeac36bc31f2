#pragma once
// TolvaEngine.DefaultValueTextAttribute: the default value of a parameter, as documentation
// text. Two are equal when both values are null or the values are equal.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class DefaultValueTextAttribute : public System::Attribute
{
    CIL_CLASS(DefaultValueTextAttribute, System::Attribute)
    CIL_FIELD(private, cilnat::Ref<System::Object>, defaultValue);

public:
    DefaultValueTextAttribute() {}
    CIL_CONSTRUCTOR(public, explicit DefaultValueTextAttribute, (cilnat::Ref<System::String> value)) : defaultValue(value) {}
    CIL_METHOD(public, cilnat::Ref<System::Object>, get_defaultValue, ()) { return defaultValue; }
    CIL_PROPERTY(DefaultValue, get_defaultValue, );
    CIL_OVERRIDE_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> obj));
    CIL_OVERRIDE_METHOD(public, int32_t, GetHashCode, ());
};
} // namespace TolvaEngine
