#pragma once
// Class-library types the engine names but whose members nothing here calls: the engine
// checks classes and fields against them (attribute usage, fixed buffers, the non-generic
// collection interfaces) and calls IDisposable.Dispose by name.
#include "cilnat/Class.h"

namespace System
{
class IDisposable : public cilnat::Interface
{
    CIL_INTERFACE(IDisposable)
public:
    CIL_ABSTRACT_METHOD(public, void, Dispose, ());
};

class AttributeUsageAttribute : public Attribute
{
    CIL_CLASS(AttributeUsageAttribute, Attribute)
public:
    AttributeUsageAttribute() {}
};

namespace Runtime::CompilerServices
{
class FixedBufferAttribute : public Attribute
{
    CIL_CLASS(FixedBufferAttribute, Attribute)
public:
    FixedBufferAttribute() {}
};
} // namespace Runtime::CompilerServices

namespace Collections
{
class IList : public cilnat::Interface
{
    CIL_INTERFACE(IList)
};

class IDictionary : public cilnat::Interface
{
    CIL_INTERFACE(IDictionary)
};
} // namespace Collections
} // namespace System
