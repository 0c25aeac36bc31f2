#pragma once
// System.Collections.IEnumerator and IEnumerable. Managed interfaces are metadata only;
// in C++ they are abstract classes on the single-inheritance chain of the classes that
// implement them, and the registry lists them as interfaces of those classes.
#include "cilnat/Class.h"

namespace System::Collections
{
class IEnumerator : public Object
{
    CIL_CLASS(IEnumerator, Object)
public:
    IEnumerator() {}
    virtual bool MoveNext() = 0;
    virtual cilnat::Ref<Object> get_Current() = 0;
    virtual void Reset() = 0;
};

class IEnumerable : public Object
{
    CIL_CLASS(IEnumerable, Object)
public:
    IEnumerable() {}
    virtual cilnat::Ref<IEnumerator> GetEnumerator() = 0;
};
} // namespace System::Collections
