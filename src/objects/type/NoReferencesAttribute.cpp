/*
 * Supplies the one static attribute array that marked class descriptions share, and the bit set
 * that BuildRuntimeTypeTable fills once this kind has been added to the registry.
 */
#include "objects/type/NoReferencesAttribute.h"

#include "objects/base/Object.h"

namespace
{
constinit RuntimeTypeInfo gNoReferencesAttributeType = {
    nullptr, nullptr, "NoReferencesAttribute", "", "Core", -1, -1, kRuntimeTypeIndexUnassigned, 0u, false, false, false, nullptr, 0u};
constinit const RuntimeTypeAttribute gNoReferencesAttributes[kNoReferencesClassAttributeCount] = {
    {&gNoReferencesAttributeType, nullptr}};
// Zeroed by static initialisation; the registry zeroes it again whenever it takes the kind.
constinit RuntimeTypeAttributeKind gNoReferencesKind = {&gNoReferencesAttributeType, {}};
} // namespace

void MarkHoldsNoReferences(ObjectClassDescription& description)
{
    description.attributes = gNoReferencesAttributes;
    description.attributeCount = kNoReferencesClassAttributeCount;
}
const RuntimeTypeInfo* GetNoReferencesAttributeType() { return &gNoReferencesAttributeType; }
RuntimeTypeAttributeKind& GetNoReferencesAttributeKind() { return gNoReferencesKind; }

bool HasNoReferencesAttribute(const RuntimeTypeInfo* type)
{
    // The null test comes first because Has reads the type's index; an unassigned index lies
    // beyond the bit set and gives false.
    return type != nullptr && gNoReferencesKind.Has(type);
}
