/*
 * Compares and hashes the attribute by the value it holds, with a separate path for null, on which
 * no virtual call can be made.
 */
#include "api/attributes/DefaultValueTextAttribute.h"

namespace TolvaEngine
{
bool DefaultValueTextAttribute::Equals(cilnat::Ref<System::Object> obj)
{
    // An obj that is not such an attribute comes out null and compares unequal instead of raising.
    cilnat::Ref<DefaultValueTextAttribute> attribute = cilnat::As<DefaultValueTextAttribute>(obj);
    if (attribute.Get() == nullptr)
        return false;
    cilnat::Ref<System::Object> other = attribute->defaultValue;
    if (defaultValue.Get() == nullptr)
        return other.Get() == nullptr;
    return defaultValue->Equals(other);
}

int32_t DefaultValueTextAttribute::GetHashCode()
{
    if (defaultValue.Get() == nullptr)
        return System::Attribute::GetHashCode();
    return defaultValue->GetHashCode();
}
} // namespace TolvaEngine
