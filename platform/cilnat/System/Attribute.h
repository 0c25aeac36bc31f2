#pragma once
// System.Attribute, the base of the attribute classes that member options name, and the
// pseudo-attribute NonSerialized, which sets a field's not-serialized flag instead of
// being recorded.
#include "cilnat/Class.h"

namespace System
{
class Attribute : public Object
{
    CIL_CLASS(Attribute, Object)
public:
    Attribute() {}
};

class NonSerializedAttribute : public Attribute
{
    CIL_CLASS(NonSerializedAttribute, Attribute)
public:
    static constexpr uint32_t kCilFieldFlags = cilnat::kFieldAttrNotSerialized;
    NonSerializedAttribute() {}
};
} // namespace System
