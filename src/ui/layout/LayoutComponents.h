#pragma once
// The component lookups layout shares: components of an interface type into a pooled list, and
// the removal of behaviours that are not active and enabled.
#include "api/components/Component.h"
#include "cilnat/System/Reflection.h"
#include "ui/core/ObjectPool.h"

namespace TolvaEngine::UI
{
using ComponentList = System::Collections::Generic::List<cilnat::Ref<Component>>;

// A list from the pool, filled with the components of type I on the object (component order).
template<class I>
cilnat::Ref<ComponentList> TakeComponents(const cilnat::Ref<Component>& on)
{
    cilnat::Ref<ComponentList> list = ListPool<cilnat::Ref<Component>>::Get();
    on->GetComponents(System::TypeOps::Of<I>(), list);
    return list;
}
inline void ReleaseComponents(const cilnat::Ref<ComponentList>& list) { ListPool<cilnat::Ref<Component>>::Release(list); }

// A behaviour that is not active and enabled; other components always count.
bool IsDisabledBehaviour(const cilnat::Ref<Component>& component);
void RemoveDisabled(const cilnat::Ref<ComponentList>& list);
} // namespace TolvaEngine::UI
