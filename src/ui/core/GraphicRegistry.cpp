/*
 * Keeps a two-level map, canvas to set of graphics, in one instance that is created on first use.
 * Registering and unregistering change it, and GraphicsOf hands out the live set, not a copy.
 */
#include "ui/core/GraphicRegistry.h"

#include "ui/core/Graphic.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

GraphicRegistry::GraphicRegistry() { m_Graphics = SetMap::New(); }

void GraphicRegistry::ClassConstructor() { s_EmptyList = GraphicSet::New(); }

Ref<GraphicRegistry> GraphicRegistry::get_instance()
{
    if (s_Instance.Get().Object() == nullptr)
        s_Instance = cilnat::NewObject<GraphicRegistry>();
    return s_Instance;
}

void GraphicRegistry::RegisterGraphic(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (c == nullptr)
        return;
    Ref<GraphicRegistry> self = get_instance();
    Ref<GraphicSet> set;
    if (self->m_Graphics->TryGetValue(c, set))
    {
        set->AddIfAbsent(graphic);
        return;
    }
    // A new set cannot hold the graphic yet, so a plain Add does without the duplicate check.
    set = GraphicSet::New();
    set->Add(graphic);
    self->m_Graphics->Add(c, set);
}

void GraphicRegistry::UnregisterGraphic(Ref<Canvas> c, Ref<Graphic> graphic)
{
    if (c == nullptr)
        return;
    Ref<GraphicRegistry> self = get_instance();
    Ref<GraphicSet> set;
    if (!self->m_Graphics->TryGetValue(c, set))
        return;
    set->Remove(graphic);
    // Dropping the empty set also releases the canvas used as its key. A later registration builds
    // a new set, so a set fetched earlier may no longer be the current one.
    if (set->Count() == 0)
        self->m_Graphics->Remove(c);
}

Ref<GraphicRegistry::GraphicSet> GraphicRegistry::GraphicsOf(Ref<Canvas> canvas)
{
    Ref<GraphicSet> set;
    if (get_instance()->m_Graphics->TryGetValue(canvas, set))
        return set;
    return s_EmptyList.Get();
}
} // namespace TolvaEngine::UI
