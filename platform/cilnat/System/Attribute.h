#pragma once
// System.Attribute, the base of the attribute classes that member options name, and the
// pseudo-attribute NonSerialized, which sets a field's not-serialized flag instead of
// being recorded.
//
// An attribute whose constructor takes arguments is applied as Attr<Class, arguments...>:
//   CIL_FIELD(public, float, speed, cilnat::Attr<FormerlySerializedAsAttribute, cilnat::Literal("m_Speed")>);
//   CIL_FIELD(public, float, gap, cilnat::Attr<RangeAttribute, 0.0f, 4.0f>);
//   image.Class<Mover>(...).Attribute<cilnat::Attr<RequiredComponentAttribute, cilnat::TypeArgument<Body>{}>>();
// Arguments are numbers (engine headers give whole float constants as integers, which the
// metadata hands to float parameters: the fuzz build's clang takes no float template
// arguments), booleans, enumeration members, Literal("...") for strings, nullptr for
// a null reference and TypeArgument<T>{} for typeof(T). The metadata keeps them; reflection
// builds the attribute with the matching registered constructor when asked.
#include <cstddef>

#include "cilnat/Class.h"

namespace cilnat
{
// A string argument of an applied attribute.
template<size_t N>
struct Literal
{
    char value[N];
    constexpr Literal(const char (&text)[N])
    {
        for (size_t i = 0; i < N; ++i)
            value[i] = text[i];
    }
};

// A System.Type argument of an applied attribute: typeof(T).
template<class T>
struct TypeArgument
{
};

// An attribute applied with constructor arguments (see above).
template<class A, auto... Arguments>
struct Attr
{
    using CilAttribute = A;
};
} // namespace cilnat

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
