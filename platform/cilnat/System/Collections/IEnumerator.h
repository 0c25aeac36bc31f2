#pragma once
// System.Collections.IEnumerator and IEnumerable: managed interfaces, so a class may
// implement them next to any other interface, and Ref<IEnumerator> holds the object.
#include "cilnat/Class.h"

namespace System::Collections
{
class IEnumerator : public cilnat::Interface
{
    CIL_INTERFACE(IEnumerator)
public:
    CIL_ABSTRACT_METHOD(public, bool, MoveNext, ());
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<Object>, get_Current, ());
    CIL_ABSTRACT_METHOD(public, void, Reset, ());
    CIL_PROPERTY(Current, get_Current, );
};

class IEnumerable : public cilnat::Interface
{
    CIL_INTERFACE(IEnumerable)
public:
    CIL_ABSTRACT_METHOD(public, cilnat::Ref<IEnumerator>, GetEnumerator, ());
};
} // namespace System::Collections
