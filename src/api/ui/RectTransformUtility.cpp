/*
 * Converts points between the screen and a rectangle's plane, and mirrors or transposes a rect
 * transform's layout. The two ScreenPointTo...InRectangle methods form a chain: the local version
 * calls the world version, which builds a ray with ScreenPointToRay, meets it with the rectangle's
 * plane and hands back the hit for conversion into the rect's own space. The layout methods work
 * children first and then rewrite the rect through its property getters and setters. Hit testing
 * and pixel snapping only forward to engine calls through the INTERNAL_CALL wrappers at the end.
 */
#include "api/ui/RectTransformUtility.h"

#include "api/bindings/InternalCall.h"
#include "api/math/Plane.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
// Calls f for each direct child whose class is exactly RectTransform and that is alive; other
// transforms under a rect keep their layout.
template<class F>
void ForEachRectChild(RectTransform& rect, F f)
{
    // The count is read once, so f must not add, remove or reorder children. The callbacks passed
    // here only write layout properties.
    const int32_t count = rect.get_childCount();
    for (int32_t i = 0; i < count; ++i)
    {
        Ref<Transform> child = rect.GetChild(i);
        // The class test is for equality, so an instance of a class derived from RectTransform is
        // skipped as well. As the recursion continues only through accepted children, a rect below
        // a plain Transform is not reached either.
        if (child.Get() == nullptr || child->GetClass() != cilnat::ClassOf<RectTransform>())
            continue;
        Ref<RectTransform> rectChild = Ref<RectTransform>::FromObject(child.Get());
        if (rectChild)
            f(rectChild);
    }
}
} // namespace

void RectTransformUtility::ClassConstructor()
{
    s_Corners = cilnat::Array<Vector3>::New(4);
}

bool RectTransformUtility::RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam)
{
    // The by-value screenPoint binds to the wrapper's reference parameter, so the engine receives
    // the address of this method's own copy and the caller's vector stays untouched.
    return INTERNAL_CALL_RectangleContainsScreenPoint(rect, screenPoint, cam);
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Ref<Transform> elementTransform, Ref<Canvas> canvas)
{
    Vector2 output;
    INTERNAL_CALL_PixelAdjustPoint(point, elementTransform, canvas, output);
    return output;
}

Rect RectTransformUtility::PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas)
{
    Rect output;
    INTERNAL_CALL_PixelAdjustRect(rectTransform, canvas, output);
    return output;
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                              Vector3& worldPoint)
{
    // Cleared before anything can fail, so the caller's variable has a defined value on every
    // false return.
    worldPoint = Vector3(0.0f, 0.0f, 0.0f);
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    // The rectangle faces -z in its own space; the rotation is read before the position.
    const Vector3 normal = rect->get_rotation() * Vector3(0.0f, 0.0f, -1.0f);
    // Worked case without a camera: screen point (30, 40) gives a ray from (30, 40, -100) along
    // +z. An unrotated rect at z = 0 has the normal (0, 0, -1), the distance comes out as 100 and
    // the world point as (30, 40, 0).
    const Plane plane(normal, rect->get_position());
    float distance = 0.0f;
    if (!plane.Raycast(ray, distance))
        return false;
    worldPoint = ray.GetPoint(distance);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(Ref<RectTransform> rect, Vector2 screenPoint, Ref<Camera> cam,
                                                              Vector2& localPoint)
{
    localPoint = Vector2(0.0f, 0.0f);
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    // The hit lies on the rect's plane, so its local z is zero apart from rounding and dropping it
    // loses nothing. The point may still lie outside the rectangle's edges, since only the plane
    // is tested.
    const Vector3 local = rect->InverseTransformPoint(world);
    localPoint = Vector2(local.x, local.y);
    return true;
}

Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos)
{
    // Object's own operator decides what counts as no camera, not a bare pointer test;
    // WorldToScreenPoint uses the matching operator, so both directions agree.
    if (TolvaEngine::Object::op_Inequality(cam, nullptr))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    // Screen units are taken as world units here. A plane facing the ray at z below -100 lies
    // behind its origin and is not hit.
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
}

Vector2 RectTransformUtility::WorldToScreenPoint(Ref<Camera> cam, Vector3 worldPoint)
{
    if (TolvaEngine::Object::op_Equality(cam, nullptr))
        return Vector2(worldPoint.x, worldPoint.y);
    const Vector3 screen = cam->WorldToScreenPoint(worldPoint);
    return Vector2(screen.x, screen.y);
}

void RectTransformUtility::MirrorLayoutOnAxis(Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive)
{
    if (TolvaEngine::Object::op_Equality(rect, nullptr))
        return;
    // Children go first and always with keepPositioning false, whatever the caller passed for the
    // rect itself. With a bad axis the deepest first child raises, so the whole tree is still
    // unchanged at that point.
    if (recursive)
        ForEachRectChild(*rect, [axis](Ref<RectTransform> child) { MirrorLayoutOnAxis(child, axis, false, true); });
    // The vector's indexer: an axis other than 0 or 1 raises before anything is written.
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.25 on the axis becomes 0.75; the other component is written back as it was
    // read.
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 position = rect->get_anchoredPosition();
    position.set_Item(axis, -position.get_Item(axis));
    rect->set_anchoredPosition(position);
    const Vector2 oldMin = rect->get_anchorMin();
    const Vector2 oldMax = rect->get_anchorMax();
    Vector2 anchorMin = oldMin;
    Vector2 anchorMax = oldMax;
    // Minimum and maximum trade places as they are mirrored, which keeps min <= max: anchors 0.1
    // to 0.4 become 0.6 to 0.9. Both old values are read before either is written, because each
    // new one needs the opposite old one.
    anchorMin.set_Item(axis, 1.0f - oldMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin.get_Item(axis));
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

void RectTransformUtility::SwapLayoutAxes(Ref<RectTransform> rect, bool keepPositioning, bool recursive)
{
    if (TolvaEngine::Object::op_Equality(rect, nullptr))
        return;
    if (recursive)
        ForEachRectChild(*rect, [](Ref<RectTransform> child) { SwapLayoutAxes(child, false, true); });
    // A pivot of (0, 1) becomes (1, 0), and a size delta of (200, 50) becomes (50, 200). These two
    // are swapped even with keepPositioning.
    rect->set_pivot(SwapComponents(rect->get_pivot()));
    rect->set_sizeDelta(SwapComponents(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(SwapComponents(rect->get_anchoredPosition()));
    // Unlike mirroring, a transpose does not cross the two anchors: each keeps its role, and min
    // <= max still holds on both axes after the swap.
    rect->set_anchorMin(SwapComponents(rect->get_anchorMin()));
    rect->set_anchorMax(SwapComponents(rect->get_anchorMax()));
}

bool RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(Ref<RectTransform> rect, Vector2& screenPoint, Ref<Camera> cam)
{
    // The text carries the method's full signature and has to agree with the template's parameter
    // list: objects travel as System::Object*, by-reference values as plain pointers. As
    // constinit, the static needs no initialisation at run time.
    static constinit api::InternalCall<bool(System::Object*, Vector2*, System::Object*)> contains(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(TolvaEngine.RectTransform,"
        "TolvaEngine.Vector2&,TolvaEngine.Camera)");
    return contains(rect.Object(), &screenPoint, cam.Object());
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(Vector2& point, Ref<Transform> elementTransform, Ref<Canvas> canvas,
                                                          Vector2& output)
{
    static constinit api::InternalCall<void(Vector2*, System::Object*, System::Object*, Vector2*)> adjust(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(TolvaEngine.Vector2&,TolvaEngine.Transform,"
        "TolvaEngine.Canvas,TolvaEngine.Vector2&)");
    adjust(&point, elementTransform.Object(), canvas.Object(), &output);
}

void RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(Ref<RectTransform> rectTransform, Ref<Canvas> canvas, Rect& output)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, Rect*)> adjust(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(TolvaEngine.RectTransform,TolvaEngine.Canvas,"
        "TolvaEngine.Rect&)");
    adjust(rectTransform.Object(), canvas.Object(), &output);
}
} // namespace TolvaEngine
