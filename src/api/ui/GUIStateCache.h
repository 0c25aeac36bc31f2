#pragma once
// TolvaEngine.GUIStateCache: the immediate-mode GUI's per-control state objects by control ID.
// One object per ID: asking with another type replaces it.
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Type.h"

namespace TolvaEngine
{
class GUIStateCache : public System::Object
{
    CIL_CLASS(GUIStateCache, System::Object)
public:
    GUIStateCache() {}
    CIL_STATIC_FIELD(private, (cilnat::Ref<System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<System::Object>>>),
                     s_StateCache);
    CIL_CLASS_CONSTRUCTOR();

public:
    // The object under the ID when its runtime type is exactly t; otherwise a new t, stored.
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Object>, GetOrCreate, (cilnat::Ref<System::Type> t, int32_t controlID));
};
} // namespace TolvaEngine
