#pragma once
// TolvaEngine.Bindings.HeaderFileAttribute: the engine header a bound type or member comes
// from ("Runtime/Math/Vector3.h"), part of the bindings' own description.
#include "cilnat/System/Attribute.h"
#include "cilnat/System/String.h"

namespace TolvaEngine::Bindings
{
class HeaderFileAttribute : public System::Attribute
{
    CIL_CLASS(HeaderFileAttribute, System::Attribute)
public:
    CIL_FIELD(public, cilnat::Ref<System::String>, header);
    CIL_FIELD(public, bool, isSystemHeader);

public:
    HeaderFileAttribute() {}
    // ArgumentNullException for null, ArgumentException for the empty text.
    CIL_CONSTRUCTOR(public, HeaderFileAttribute, (cilnat::Ref<System::String> header));
    CIL_METHOD(public, bool, get_IsSystemHeader, ()) { return isSystemHeader; }
    CIL_METHOD(public, void, set_IsSystemHeader, (bool value)) { isSystemHeader = value; }
    CIL_PROPERTY(IsSystemHeader, get_IsSystemHeader, set_IsSystemHeader);
};
} // namespace TolvaEngine::Bindings
