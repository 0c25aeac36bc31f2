#pragma once
// TolvaEngine.TextFormat (shared internals module): the composite formatting the value
// types' text forms go through.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
class TextFormat : public System::Object
{
    CIL_CLASS(TextFormat, System::Object)
public:
    // System.String.Format(format, args): FormatException for a bad format,
    // ArgumentNullException for a null format or argument array.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::String>, Format,
                      (cilnat::Ref<System::String> format, cilnat::Ref<cilnat::Array<cilnat::Ref<System::Object>>> args));

private:
    TextFormat() {}
};
} // namespace TolvaEngine
