#pragma once
// System.GC: the collector's face in the class library, as far as scripts use it.
#include "cilnat/Class.h"

namespace System
{
class GC : public Object
{
    CIL_CLASS(GC, Object)
public:
    // The object's finalizer will not run (an object that disposed its native state itself
    // says so); ArgumentNullException for null.
    CIL_STATIC_METHOD(public, void, SuppressFinalize, (cilnat::Ref<Object> obj));
};
} // namespace System
