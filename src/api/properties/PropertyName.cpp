/*
 * Obtains name IDs from the engine and supplies the boxed comparison and text form. Both string
 * conversions end in PropertyNameFromString, so equal names are resolved by the same call.
 */
#include "api/properties/PropertyName.h"

#include "api/bindings/InternalCall.h"
#include "cilnat/System/String.h"

namespace TolvaEngine
{
PropertyName::PropertyName(cilnat::Ref<System::String> name) : id(PropertyNameUtils::PropertyNameFromString(name).id) {}

bool PropertyName::Equals(cilnat::Ref<System::Object> other) const
{
    // Both tests must precede the Unbox below, which needs a PropertyName box.
    if (other.Object() == nullptr || other.Object()->GetClass() != cilnat::ClassOf<PropertyName>())
        return false;
    return cilnat::Unbox<PropertyName>(other).id == id;
}

cilnat::Ref<System::String> PropertyName::ToString() const
{
    // Shows the ID, not the name: ID 42 gives "PropertyName:42".
    return System::String::Format("PropertyName:{0}", id);
}

PropertyName PropertyNameUtils::PropertyNameFromString(cilnat::Ref<System::String> name)
{
    static constinit api::InternalCall<void(System::String*, PropertyName*)> fromString(
        "TolvaEngine.PropertyNameUtils::PropertyNameFromString_Injected(System.String,TolvaEngine.PropertyName&)");
    return api::ResultThroughLocal<PropertyName>(fromString, name.Get());
}
} // namespace TolvaEngine
