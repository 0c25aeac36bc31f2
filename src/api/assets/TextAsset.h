#pragma once
// TolvaEngine.TextAsset: a text file of the build, as text or as its bytes.
#include "api/objects/Object.h"

namespace TolvaEngine
{
class TextAsset : public Object
{
    CIL_CLASS(TextAsset, Object)
public:
    TextAsset() {}
    CIL_METHOD(public, cilnat::Ref<System::String>, get_text, ());
    // A new array holding a copy of the asset's data.
    CIL_METHOD(public, cilnat::Ref<cilnat::Array<uint8_t>>, get_bytes, ());
    CIL_PROPERTY(text, get_text, );
    CIL_PROPERTY(bytes, get_bytes, );
    CIL_OVERRIDE_METHOD(public, cilnat::Ref<System::String>, ToString, ()) { return get_text(); }
};
} // namespace TolvaEngine
