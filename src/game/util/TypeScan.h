#pragma once
// The concrete classes of the loaded script images that derive from a given class.
#include "cilnat/Class.h"
#include "cilnat/System/Type.h"

namespace Game
{
class TypeScan : public System::Object
{
    CIL_CLASS(TypeScan, System::Object)
public:
    TypeScan() {}
    using TypeArray = cilnat::Array<cilnat::Ref<System::Type>>;
    // Non-abstract classes deriving from baseType (not baseType itself), in image order.
    CIL_STATIC_METHOD(public, cilnat::Ref<TypeArray>, ConcreteSubclassesOf, (cilnat::Ref<System::Type> baseType));
    // The same, with baseType itself first when it is not abstract.
    CIL_STATIC_METHOD(public, cilnat::Ref<TypeArray>, ConcreteTypesOf, (cilnat::Ref<System::Type> baseType));
};
} // namespace Game
