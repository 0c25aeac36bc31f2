/*
 * Tests whether a component is a switched-off behaviour and strips such entries from a list in
 * place, keeping the order of the rest.
 */
#include "ui/layout/LayoutComponents.h"

namespace TolvaEngine::UI
{
bool IsDisabledBehaviour(const cilnat::Ref<Component>& component)
{
    cilnat::Ref<Behaviour> behaviour = cilnat::As<Behaviour>(component);
    return behaviour.Get() != nullptr && !behaviour->get_isActiveAndEnabled();
}

void RemoveDisabled(const cilnat::Ref<ComponentList>& list)
{
    // Runs backwards so that a removal does not shift entries still to be checked.
    for (int32_t i = list->Count() - 1; i >= 0; --i)
        if (IsDisabledBehaviour((*list)[i]))
            list->RemoveAt(i);
}
} // namespace TolvaEngine::UI
