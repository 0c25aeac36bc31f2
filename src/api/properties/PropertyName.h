#pragma once
// TolvaEngine.PropertyName: an interned property name held as the integer ID the engine gives
// the name (the CRC-32 of its bytes), and TolvaEngine.PropertyNameUtils, which makes one.
#include <cstdint>

#include "cilnat/Class.h"

namespace System
{
class String;
}

namespace TolvaEngine
{
struct PropertyName
{
    CIL_VALUE_TYPE(PropertyName)
    CIL_FIELD(internal, int32_t, id) = 0;

    PropertyName() = default;
    // The ID of the name, from the engine.
    CIL_CONSTRUCTOR(public, PropertyName, (cilnat::Ref<System::String> name));
    CIL_CONSTRUCTOR(public, PropertyName, (int32_t id)) : id(id) {}
    // The copying constructor scripts reach by reflection; C++ callers copy as usual.
    CIL_MEMBER_SLOT(".ctor", cilBuilder.template Constructor<void(PropertyName)>(CIL_ACCESS_FLAGS(public)))

    CIL_STATIC_METHOD(public, bool, op_Equality, (PropertyName lhs, PropertyName rhs)) { return lhs.id == rhs.id; }
    CIL_STATIC_METHOD(public, bool, op_Inequality, (PropertyName lhs, PropertyName rhs)) { return lhs.id != rhs.id; }
    CIL_METHOD(public, int32_t, GetHashCode, () const) { return id; }
    // Exactly a boxed PropertyName with the same ID (a boxed integer is not one).
    CIL_METHOD(public, bool, Equals, (cilnat::Ref<System::Object> other) const);
    CIL_STATIC_METHOD(public, PropertyName, op_Implicit, (cilnat::Ref<System::String> name)) { return PropertyName(name); }
    CIL_STATIC_METHOD(public, PropertyName, op_Implicit, (int32_t id)) { return PropertyName(id); }
    CIL_METHOD(public, cilnat::Ref<System::String>, ToString, () const);

    friend bool operator==(PropertyName a, PropertyName b) { return a.id == b.id; }
};
static_assert(sizeof(PropertyName) == 4, "PropertyName is one int32 ID");

class PropertyNameUtils : public System::Object
{
    CIL_CLASS(PropertyNameUtils, System::Object)
public:
    // The engine writes the name's ID into a cleared local.
    CIL_STATIC_METHOD(public, PropertyName, PropertyNameFromString, (cilnat::Ref<System::String> name));

private:
    PropertyNameUtils() {}
};
} // namespace TolvaEngine
