#pragma once
// What the module registrations share: the type flags of the usual class shapes and an
// enumeration registered with its values.
#include <initializer_list>
#include <utility>

#include "cilnat/Registration.h"
#include "cilnat/System/Reflection.h"

namespace api
{
inline constexpr uint32_t kStaticClass =
    cilnat::kTypeAttrPublic | cilnat::kTypeAttrAbstract | cilnat::kTypeAttrSealed | cilnat::kTypeAttrBeforeFieldInit;
inline constexpr uint32_t kSealed = cilnat::kTypeAttrPublic | cilnat::kTypeAttrSealed;
inline constexpr uint32_t kLayoutClass = cilnat::kTypeAttrPublic | cilnat::kTypeAttrSequentialLayout;

// Declares inner (an enumeration) inside Outer: its name then reads Outer/Name in signatures.
// The link is made when the registry is finalised, as for classes registered NestedIn.
template<class Outer>
void NestIn(cilnat::ClassInfo* inner)
{
    inner->flags = (inner->flags & ~0x7u) | cilnat::kTypeAttrNestedPublic;
    inner->declaringResolver = &cilnat::ClassSlotValue<Outer>;
}

template<class E>
cilnat::ClassInfo* EnumWithValues(cilnat::ImageBuilder& image, const char* namespaze, const char* name,
                                  std::initializer_list<std::pair<const char*, int64_t>> values)
{
    cilnat::ClassInfo* klass = image.Enum<E>(namespaze, name);
    for (const auto& value : values)
        cilnat::AddEnumValue(klass, value.first, value.second);
    return klass;
}

// The same for an enumeration of the global namespace, named as C++ names it.
template<class E>
cilnat::ClassInfo* EnumWithValues(cilnat::ImageBuilder& image, std::initializer_list<std::pair<const char*, int64_t>> values)
{
    cilnat::ClassInfo* klass = image.Enum<E>();
    for (const auto& value : values)
        cilnat::AddEnumValue(klass, value.first, value.second);
    return klass;
}
} // namespace api
