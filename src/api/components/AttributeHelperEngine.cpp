/*
 * Answers the engine's questions about a script class from the attributes on it and its bases.
 * Three queries hand a visitor to WalkToMonoBehaviour, which climbs the parent links until the
 * visitor returns false; the visitor reads one class at a time through DeclaredAttributes or
 * Declares. The execution order takes another path: FirstCustomAttribute makes one lookup that
 * includes inherited attributes, so it does no walk. The queries keep no state between calls.
 */
#include "api/components/AttributeHelperEngine.h"

#include <vector>

#include "cilnat/System/Collections/Generic/List.h"
#include "api/attributes/RequiredComponentAttribute.h"
#include "api/components/ComponentAttributes.h"
#include "api/components/MonoBehaviour.h"

namespace TolvaEngine
{
using cilnat::Ref;
using System::TypeOps;
using TypeArray = cilnat::Array<Ref<System::Type>>;

namespace
{
Ref<TypeArray> OneType(cilnat::ClassInfo* klass)
{
    Ref<TypeArray> array = TypeArray::New(1);
    (*array)[0] = TypeOps::Of(klass);
    return array;
}

// The classes of the walk: the given class and its bases, MonoBehaviour and what lies
// beyond it left out.
template<class Visit>
void WalkToMonoBehaviour(cilnat::ClassInfo* klass, Visit&& visit)
{
    // The stop class itself is not visited, so a walk that starts at MonoBehaviour visits nothing.
    // A chain that never meets it runs on until the parent is null.
    cilnat::ClassInfo* stop = cilnat::ClassOf<MonoBehaviour>();
    for (; klass != nullptr && klass != stop; klass = klass->parent)
        if (!visit(klass))
            return;
}

// The attributes of the class itself (not inherited) of that type, as an array of it.
template<class A>
Ref<cilnat::Array<Ref<A>>> DeclaredAttributes(cilnat::ClassInfo* klass)
{
    // The false leaves inherited attributes out. With them in, a base's attribute would turn up
    // again at its derived classes, and GetRequiredComponents would list its types more than once.
    Ref<System::Array> found = TypeOps::GetCustomAttributes(TypeOps::Of(klass), TypeOps::Of<A>(), false);
    return cilnat::Cast<cilnat::Array<Ref<A>>>(found);
}

template<class A>
bool Declares(cilnat::ClassInfo* klass)
{
    return DeclaredAttributes<A>(klass)->Length() != 0;
}
} // namespace

void AttributeHelperEngine::ClassConstructor()
{
    _disallowMultipleComponentArray = OneType(cilnat::ClassOf<DisallowMultipleInclusionAttribute>());
    _executeInEditModeArray = OneType(cilnat::ClassOf<RunInEditModeAttribute>());
    _requireComponentArray = OneType(cilnat::ClassOf<RequiredComponentAttribute>());
}

Ref<System::Type> AttributeHelperEngine::GetParentTypeDisallowingMultipleInclusion(Ref<System::Type> type)
{
    if (type.Get() == nullptr)
        return nullptr;
    // Parent links lead only upwards, so the chain is gathered derived class first and then read
    // backwards. With C deriving from B and B from MonoBehaviour, it holds C, B; if both carry the
    // attribute, B is returned.
    std::vector<cilnat::ClassInfo*> chain;
    WalkToMonoBehaviour(type->m_Impl, [&](cilnat::ClassInfo* klass) {
        chain.push_back(klass);
        return true;
    });
    // Most-base first: the topmost class that forbids a second instance names the kind.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        if (Declares<DisallowMultipleInclusionAttribute>(*it))
            return TypeOps::Of(*it);
    return nullptr;
}

Ref<TypeArray> AttributeHelperEngine::GetRequiredComponents(Ref<System::Type> klass)
{
    if (klass.Get() == nullptr)
        return nullptr;
    Ref<TypeArray> fastResult;
    // Made on the first attribute met: a chain whose attributes hold only nulls gives an
    // empty array, one without attributes null.
    Ref<System::Collections::Generic::List<Ref<System::Type>>> types;
    WalkToMonoBehaviour(klass->m_Impl, [&](cilnat::ClassInfo* current) {
        Ref<cilnat::Array<Ref<RequiredComponentAttribute>>> attributes = DeclaredAttributes<RequiredComponentAttribute>(current);
        // The shortcut needs all three conditions: nothing collected from a derived class, exactly
        // one attribute here, and MonoBehaviour as the direct parent. An attribute with one type
        // set and two null then gives an array of length 3, nulls included. If a derived class
        // already had an attribute, the same base goes through the list below and adds just its
        // one type.
        if (types.Get() == nullptr && attributes->Length() == 1 && current->parent == cilnat::ClassOf<MonoBehaviour>())
        {
            RequiredComponentAttribute* only = (*attributes)[0].Get();
            fastResult = TypeArray::New(3);
            (*fastResult)[0] = only->m_Type0;
            (*fastResult)[1] = only->m_Type1;
            (*fastResult)[2] = only->m_Type2;
            return false;
        }
        for (Ref<RequiredComponentAttribute>& attribute : *attributes)
        {
            if (types.Get() == nullptr)
                types = System::Collections::Generic::List<Ref<System::Type>>::New();
            for (Ref<System::Type> type : {attribute->m_Type0, attribute->m_Type1, attribute->m_Type2})
                if (type.Get() != nullptr)
                    types->Add(type);
        }
        return true;
    });
    // The shortcut is taken only while the list is still null, so at most one of the two results
    // exists here.
    if (fastResult.Get() != nullptr)
        return fastResult;
    if (types.Get() == nullptr)
        return nullptr;
    return Ref<TypeArray>::FromObject(types->ToArray().Object());
}

bool AttributeHelperEngine::CheckIsEditorScript(Ref<System::Type> klass)
{
    if (klass.Get() == nullptr)
        return false;
    bool found = false;
    WalkToMonoBehaviour(klass->m_Impl, [&](cilnat::ClassInfo* current) {
        // Overwriting is enough because the walk ends at the first true; an empty walk leaves
        // false.
        found = Declares<RunInEditModeAttribute>(current);
        return !found;
    });
    return found;
}

int32_t AttributeHelperEngine::GetDefaultExecutionOrderFor(Ref<System::Type> klass)
{
    // A null class raises NullReferenceException inside this call, whereas the three walking
    // queries answer null or false for it.
    Ref<DefaultExecutionOrder> attribute = GetCustomAttributeOfType<DefaultExecutionOrder>(klass);
    return attribute.Get() != nullptr ? attribute->get_order() : 0;
}

System::Object* AttributeHelperEngine::FirstCustomAttribute(Ref<System::Type> klass, cilnat::ClassInfo* attributeClass)
{
    if (klass.Get() == nullptr)
        cilnat::RaiseNew<System::NullReferenceException>(nullptr);
    Ref<System::Array> all = TypeOps::GetCustomAttributes(klass, TypeOps::Of(attributeClass), true);
    if (all->Length() == 0)
        return nullptr;
    System::Object* first = all->At<System::Object*>(0);
    // The first element's class is checked here because the caller wraps the plain object as a Ref
    // of the attribute type. A null element skips the check and is returned as null.
    if (first != nullptr && !cilnat::ClassIsAssignableFrom(attributeClass, first->GetClass()))
        cilnat::RaiseInvalidCast(first->GetClass(), attributeClass);
    return first;
}
} // namespace TolvaEngine
