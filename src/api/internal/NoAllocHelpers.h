#pragma once
// TolvaEngine.NoAllocHelpers: how list overloads hand a List<T> to the engine without a copy:
// the list's backing array (from the engine, which reads the list in place) and its count.
#include "cilnat/Class.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"

namespace TolvaEngine
{
class NoAllocHelpers : public System::Object
{
    CIL_CLASS(NoAllocHelpers, System::Object)
public:
    // 0 for null, else the length.
    CIL_STATIC_METHOD(public, int32_t, SafeLength, (cilnat::Ref<System::Array> values))
    {
        return values.Get() != nullptr ? values->Length() : 0;
    }
    // 0 for null, else the count (not the capacity).
    template<class T>
    static int32_t SafeLength(cilnat::Ref<System::Collections::Generic::List<T>> values)
    {
        return values.Get() != nullptr ? values->Count() : 0;
    }
    CIL_STATIC_METHOD(public, cilnat::Ref<System::Array>, ExtractArrayFromList, (cilnat::Ref<System::Object> list));

private:
    NoAllocHelpers() {}
};
} // namespace TolvaEngine
