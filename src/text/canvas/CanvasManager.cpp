/*
 * Keeps one process-wide list of canvases and, for canvases with waiting renderers, a set of those
 * renderers. Insertion and SortCanvases order the list, and a canvas's index in it is its render
 * order. Renderers join a set through MarkRendererDirty and leave when they are cleared, when
 * their canvas is removed or dropped, or when a flush calls their SyncInstructions. The manager
 * holds plain pointers and deletes neither kind of object, so both must be taken out before they
 * die.
 */
#include "text/canvas/CanvasManager.h"

#include <algorithm>

#include "objects/gameobject/GameObject.h"
#include "text/canvas/Canvas.h"
#include "text/canvas/CanvasRenderer.h"

namespace UI
{
namespace
{
CanvasManager* gCanvasManager = nullptr;
}

CanvasManager* GetCanvasManagerPtr()
{
    return gCanvasManager;
}

void CreateCanvasManager()
{
    if (gCanvasManager == nullptr)
        gCanvasManager = new CanvasManager();
}

void DestroyCanvasManager()
{
    delete gCanvasManager;
    gCanvasManager = nullptr;
}

CanvasManager::~CanvasManager() = default;

void CanvasManager::AddCanvas(Canvas& canvas)
{
    if (Contains(canvas))
        return;
    if (canvas.GetRenderMode() == OverlayMode)
    {
        const int16_t order = canvas.GetSortingOrder();
        // Equal orders keep their order of arrival: with 0, 5 and 10 listed, a new overlay canvas
        // of order 5 lands just before the 10.
        for (auto it = m_Canvases.begin(); it != m_Canvases.end(); ++it)
            if ((*it)->GetSortingOrder() > order)
            {
                m_Canvases.insert(it, &canvas);
                // The insertion invalidates the iterator, so the loop must not go on.
                return;
            }
    }
    m_Canvases.push_back(&canvas);
}

void CanvasManager::RemoveCanvas(Canvas& canvas)
{
    m_Canvases.erase(std::remove(m_Canvases.begin(), m_Canvases.end(), &canvas), m_Canvases.end());
    m_Pending.erase(&canvas);
}

bool CanvasManager::CompareCanvases(const Canvas* a, const Canvas* b)
{
    Canvas& ca = const_cast<Canvas&>(*a);
    Canvas& cb = const_cast<Canvas&>(*b);
    const CanvasRenderMode ma = ca.GetRenderMode(), mb = cb.GetRenderMode();
    if (ma != mb)
        return ma < mb;
    // The canvas with the larger plane distance sorts first, so nearer ones come later in the
    // order.
    if (ma == CameraMode && ca.GetPlaneDistance() != cb.GetPlaneDistance())
        return ca.GetPlaneDistance() > cb.GetPlaneDistance();
    if (ma == OverlayMode && ca.GetSortingOrder() != cb.GetSortingOrder())
        return ca.GetSortingOrder() < cb.GetSortingOrder();
    // The instance ID settles ties, so equal canvases compare the same way whatever order they
    // were added in.
    return a->GetInstanceID() < b->GetInstanceID();
}

void CanvasManager::SortCanvases()
{
    std::stable_sort(m_Canvases.begin(), m_Canvases.end(), &CompareCanvases);
}

bool CanvasManager::Contains(const Canvas& canvas) const
{
    return std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) != m_Canvases.end();
}

size_t CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    return size_t(std::find(m_Canvases.begin(), m_Canvases.end(), &canvas) - m_Canvases.begin());
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    GameObject* go = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    m_Pending[canvas].insert(&renderer);
}

void CanvasManager::ClearRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    auto it = m_Pending.find(canvas);
    if (it != m_Pending.end())
        it->second.erase(&renderer);
}

void CanvasManager::DropPendingRenderers(Canvas& canvas)
{
    m_Pending.erase(&canvas);
}

bool CanvasManager::IsRendererPending(Canvas& canvas, CanvasRenderer& renderer) const
{
    auto it = m_Pending.find(&canvas);
    return it != m_Pending.end() && it->second.count(&renderer) != 0;
}

void CanvasManager::FlushDirtyRenderers(Canvas& canvas)
{
    auto it = m_Pending.find(&canvas);
    if (it == m_Pending.end())
        return;
    // The set is moved out and its entry erased before the first call, so a mark made during a
    // sync starts a new set instead of changing the one being walked.
    std::set<CanvasRenderer*> renderers;
    renderers.swap(it->second);
    m_Pending.erase(it);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncInstructions();
}
} // namespace UI
