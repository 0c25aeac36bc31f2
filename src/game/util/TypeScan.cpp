/*
 * Finds types by walking the class metadata of all images. Both public methods go through Scan and
 * differ only in whether the base itself may be in the result. The scan runs afresh on each call
 * and keeps no cache, so its cost grows with the number of loaded classes.
 */
#include "game/util/TypeScan.h"

#include "cilnat/Runtime.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Reflection.h"

namespace Game
{
using cilnat::ClassInfo;
using cilnat::Ref;

namespace
{
// The walk starts at the parent, so a class does not count as derived from itself; Scan relies on
// this to leave the base out. Only parent links are followed.
bool DerivesFrom(const ClassInfo* klass, const ClassInfo* base)
{
    for (const ClassInfo* parent = klass->parent; parent != nullptr; parent = parent->parent)
        if (parent == base)
            return true;
    return false;
}

bool IsAbstract(const ClassInfo* klass) { return (klass->flags & cilnat::kTypeAttrAbstract) != 0; }

Ref<TypeScan::TypeArray> Scan(Ref<System::Type> baseType, bool includeBase)
{
    const ClassInfo* base = baseType->m_Impl;
    // Every type of every image, then the concrete ones that derive from the base.
    Ref<System::Collections::Generic::List<Ref<System::Type>>> types = System::Collections::Generic::List<Ref<System::Type>>::New();
    for (const cilnat::ImageInfo* image : cilnat::AllImages())
        for (ClassInfo* klass : image->classes)
            types->Add(System::TypeOps::Of(klass));
    // The base, when kept, stands where the scan meets it, like every other type.
    Ref<System::Collections::Generic::List<Ref<System::Type>>> found = System::Collections::Generic::List<Ref<System::Type>>::New();
    // The abstract test applies to the base as well, so an abstract base is left out even with
    // includeBase.
    for (const Ref<System::Type>& type : *types)
        if (!IsAbstract(type->m_Impl) && ((includeBase && type->m_Impl == base) || DerivesFrom(type->m_Impl, base)))
            found->Add(type);
    return Ref<TypeScan::TypeArray>::FromObject(found->ToArray().Object());
}
} // namespace

Ref<TypeScan::TypeArray> TypeScan::ConcreteSubclassesOf(Ref<System::Type> baseType) { return Scan(baseType, false); }
Ref<TypeScan::TypeArray> TypeScan::ConcreteTypesOf(Ref<System::Type> baseType) { return Scan(baseType, true); }
} // namespace Game
