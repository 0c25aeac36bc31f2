/*
 * Turns a pointer position into hit results for one canvas, in stages that each narrow the
 * candidates. Raycast picks the camera, resolves the display, rejects points outside the viewport
 * and may measure how far away a physics object blocks the ray. RaycastGraphics then filters and
 * sorts the canvas's graphics into m_RaycastResults, and a final loop drops reversed,
 * behind-camera and blocked ones and appends the rest to the caller's list. The sort list is
 * static and shared by all instances, so it has to be left empty after each use.
 */
#include "ui/events/GraphicRaycaster.h"

#include <cmath>
#include <limits>

#include "api/display/Display.h"
#include "api/math/Mathf.h"
#include "api/platform/Screen.h"
#include "api/ui/RectTransformUtility.h"
#include "ui/core/Graphic.h"
#include "ui/core/GraphicRegistry.h"
#include "ui/events/PhysicsRaycasters.h"

namespace TolvaEngine::UI
{
using cilnat::Ref;

namespace
{
bool IsOverlayCanvas(const Ref<Canvas>& canvas) { return canvas->get_renderMode() == RenderMode::ScreenSpaceOverlay; }

float GraphicDot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
} // namespace

GraphicRaycaster::GraphicRaycaster() { m_RaycastResults = GraphicList::New(); }

void GraphicRaycaster::ClassConstructor() { s_SortedGraphics = GraphicList::New(); }

Ref<Canvas> GraphicRaycaster::get_canvas()
{
    if (m_Canvas == nullptr)
        m_Canvas = GetComponent<Canvas>();
    return m_Canvas;
}

Ref<Camera> GraphicRaycaster::get_raycastCamera()
{
    Ref<Canvas> c = get_canvas();
    if (c == nullptr || IsOverlayCanvas(c))
        return nullptr;
    if (c->get_renderMode() == RenderMode::ScreenSpaceCamera && c->get_worldCamera() == nullptr)
        return nullptr;
    // Reached by a camera canvas with its camera set and by a world-space canvas; the latter falls
    // back to the main camera, which may be absent, so callers must handle null.
    Ref<Camera> world = c->get_worldCamera();
    return world != nullptr ? world : Camera::get_main();
}

int32_t GraphicRaycaster::get_sortOrderPriority()
{
    Ref<Canvas> c = get_canvas();
    return c != nullptr && IsOverlayCanvas(c) ? c->get_sortingOrder() : kNoPriority;
}

int32_t GraphicRaycaster::get_renderOrderPriority()
{
    Ref<Canvas> c = get_canvas();
    return c != nullptr && IsOverlayCanvas(c) ? c->get_rootCanvas()->get_renderOrder() : kNoPriority;
}

void GraphicRaycaster::Raycast(Ref<PointerEventInfo> record, Ref<ResultList> results)
{
    Ref<Canvas> c = get_canvas();
    if (c == nullptr)
        return;
    Ref<GraphicRegistry::GraphicSet> graphics = GraphicRegistry::GraphicsOf(c);
    if (graphics->Count() == 0)
        return;
    Ref<Camera> cam = get_raycastCamera();
    const bool overlay = IsOverlayCanvas(c);

    // The display the canvas shows on; a pointer on another display is not ours.
    const int32_t display = overlay || cam == nullptr ? c->get_targetDisplay() : cam->get_targetDisplay();
    Vector3 p = Display::RelativeMouseAt(Vector3(record->position.x, record->position.y, 0.0f));
    // An all-zero answer is taken as no display information: the raw pointer position is used and
    // the display check is skipped. Otherwise z holds the display index.
    if (p.x != 0.0f || p.y != 0.0f || p.z != 0.0f)
    {
        if (int32_t(p.z) != display)
            return;
    }
    else
        p = Vector3(record->position.x, record->position.y, 0.0f);

    Vector2 viewport;
    if (cam == nullptr)
    {
        float w = float(Screen::get_width());
        float h = float(Screen::get_height());
        Ref<cilnat::Array<Ref<Display>>> displays = Display::displayList.Get();
        // Displays from index 1 on use their own size; index 0 or one outside the list keeps the
        // screen's size. A pointer at (960, 540) on a 1920 by 1080 display gives the viewport
        // point (0.5, 0.5).
        if (display >= 1 && displays.Get() != nullptr && display < displays->Length())
        {
            w = float((*displays)[display]->get_systemWidth());
            h = float((*displays)[display]->get_systemHeight());
        }
        viewport = Vector2(p.x / w, p.y / h);
    }
    else
    {
        const Vector3 v = cam->ScreenToViewportPoint(p);
        viewport = Vector2(v.x, v.y);
    }
    if (viewport.x < 0.0f || viewport.x > 1.0f || viewport.y < 0.0f || viewport.y > 1.0f)
        return;

    const Ray ray = cam != nullptr ? cam->ScreenPointToRay(p) : Ray();
    // Without a blocker this stays at the largest float, so the distance test below lets ordinary
    // hits through.
    float hitDistance = std::numeric_limits<float>::max();
    if (!overlay && m_BlockingObjects != BlockingObjects::None)
    {
        float maxDistance = 100.0f;
        if (cam != nullptr)
            maxDistance = PhysicsRaycaster::RayLength(cam->get_nearClipPlane(), cam->get_farClipPlane(), ray.get_direction().z);
        Ref<PhysicsQueryCache> queries = PhysicsQueryCache::get_shared();
        // The queries are null when their natives are not registered; physics of that dimension
        // then does not block the canvas.
        if ((m_BlockingObjects == BlockingObjects::ThreeD || m_BlockingObjects == BlockingObjects::All) && queries->singleRay3D() != nullptr &&
            queries->allHits3D() != nullptr)
        {
            Ref<PhysicsQueryCache::Hits3D> hits = queries->allHits3D()(ray, maxDistance, m_BlockingMask.m_Mask);
            if (hits.Get() != nullptr && hits->Length() > 0)
                hitDistance = (*hits)[0].get_distance();
        }
        if ((m_BlockingObjects == BlockingObjects::TwoD || m_BlockingObjects == BlockingObjects::All) && queries->singleRay2D() != nullptr &&
            queries->allHits2D() != nullptr)
        {
            Ref<PhysicsQueryCache::Hits2D> hits = queries->allHits2D()(ray, maxDistance, m_BlockingMask.m_Mask);
            if (hits.Get() != nullptr && hits->Length() > 0)
                hitDistance = (*hits)[0].get_distance();
        }
    }

    // RaycastGraphics appends, so the hits of the previous call must go first.
    m_RaycastResults->Clear();
    RaycastGraphics(cam, Vector2(p.x, p.y), graphics, m_RaycastResults);
    for (int32_t i = 0; i < m_RaycastResults->Count(); ++i)
    {
        Ref<Graphic> graphic = (*m_RaycastResults)[i];
        Ref<Transform> t = graphic->get_transform();
        if (m_IgnoreReversedGraphics)
        {
            const Vector3 dir = t->get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
            const Vector3 reference =
                cam == nullptr ? Vector3(0.0f, 0.0f, 1.0f) : cam->get_transform()->get_rotation() * Vector3(0.0f, 0.0f, 1.0f);
            // Facing means pointing the same way as the camera, or +Z without one. A graphic
            // turned 180 degrees about Y has dir (0, 0, -1); against (0, 0, 1) the dot product is
            // -1 and it is dropped, as is one exactly edge-on with 0.
            if (!(GraphicDot(reference, dir) > 0.0f))
                continue;
        }
        float distance = 0.0f;
        if (cam != nullptr && !overlay)
        {
            const Vector3 forward = t->get_forward();
            const Vector3 toGraphic = t->get_position() - cam->get_transform()->get_position();
            // Distance along the ray to the graphic's plane. With the camera at the origin, the
            // graphic at (0, 0, 10) facing +Z and a ray direction with z 0.8, this is 10 / 0.8 =
            // 12.5. A negative value means the plane lies behind the camera.
            distance = GraphicDot(forward, toGraphic) / GraphicDot(forward, ray.get_direction());
            if (distance < 0.0f)
                continue;
        }
        // An equal distance counts as blocked. Overlay and camera-less canvases arrive here with
        // distance 0.
        if (distance >= hitDistance)
            continue;
        RaycastResult result;
        result.set_gameObject(graphic->get_gameObject());
        result.raycaster = Ref<RaycasterBase>(this);
        result.distance = distance;
        // The list may already hold hits of other raycasters, so the index is the position in the
        // whole list.
        result.index = float(results->Count());
        result.depth = graphic->get_depth();
        result.sortingLayer = c->get_sortingLayerID();
        result.sortingOrder = c->get_sortingOrder();
        result.screenPosition = Vector2(p.x, p.y);
        results->Add(result);
    }
}

void GraphicRaycaster::RaycastGraphics(Ref<Camera> eventCamera, Vector2 pointerPosition, Ref<GraphicRegistry::GraphicSet> candidates,
                                       Ref<GraphicList> output)
{
    Ref<GraphicList> sorted = s_SortedGraphics.Get();
    for (int32_t i = 0; i < candidates->Count(); ++i)
    {
        Ref<Graphic> graphic = (*candidates)[i];
        // The cheap rejections first.
        if (graphic->get_depth() == -1 || !graphic->get_raycastTarget() || graphic->get_canvasRenderer()->get_cull())
            continue;
        if (!RectTransformUtility::RectangleContainsScreenPoint(graphic->get_rectTransform(), pointerPosition, eventCamera))
            continue;
        // Tests the transform's position, so a large graphic is judged by that one point.
        if (eventCamera != nullptr &&
            eventCamera->WorldToScreenPoint(graphic->get_rectTransform()->get_position()).z > eventCamera->get_farClipPlane())
            continue;
        if (!graphic->Raycast(pointerPosition, eventCamera))
            continue;
        sorted->Add(graphic);
    }
    // Sorts by descending depth without a subtraction, which could overflow. For depths a = 2 and
    // b = 5 the result is 1 - 0 = 1, so b comes first.
    sorted->Sort([](const Ref<Graphic>& a, const Ref<Graphic>& b) { return int32_t(b->get_depth() > a->get_depth()) - int32_t(b->get_depth() < a->get_depth()); });
    for (int32_t i = 0; i < sorted->Count(); ++i)
        output->Add((*sorted)[i]);
    // Leaves the shared list empty for the next raycaster; otherwise its hits would mix with these
    // graphics.
    sorted->Clear();
}
} // namespace TolvaEngine::UI
