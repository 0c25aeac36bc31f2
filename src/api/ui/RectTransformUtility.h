#pragma once
// TolvaEngine.RectTransformUtility: the geometry UI code needs between the screen and the
// rectangles of RectTransform components: hit tests, screen points to points on a rectangle's
// plane, world points to the screen, snapping to the canvas pixel grid, and mirroring or
// transposing a layout. The hit test and the snapping are the engine's; the rest is here.
//
// The members that take a rect transform (or a transform) are written once over the rect
// transform class, which provides pivot, anchoredPosition, anchorMin, anchorMax, sizeDelta,
// position, rotation, InverseTransformPoint, childCount and GetChild; each registered member
// is one call into them.
#include "api/components/Camera.h"
#include "api/math/Quaternion.h"
#include "api/math/Vector2.h"
#include "api/ui/Canvas.h"

namespace TolvaEngine
{
class RectTransformUtility : public System::Object
{
    CIL_CLASS(RectTransformUtility, System::Object)
public:
    CIL_STATIC_FIELD(private, cilnat::Ref<cilnat::Array<Vector3>>, s_Corners);
    CIL_CLASS_CONSTRUCTOR();

public:
    // Through the camera, or without one the ray from (x, y, -100) along +z.
    CIL_STATIC_METHOD(public, Ray, ScreenPointToRay, (cilnat::Ref<Camera> cam, Vector2 screenPos));
    // Without a camera the world point's x and y.
    CIL_STATIC_METHOD(public, Vector2, WorldToScreenPoint, (cilnat::Ref<Camera> cam, Vector3 worldPoint));
    CIL_STATIC_METHOD(private, Vector2, SwapComponents, (Vector2 vector)) { return Vector2(vector.y, vector.x); }

public:

    template<class RectT>
    static bool RectangleContainsScreenPoint(cilnat::Ref<RectT> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam)
    {
        return RectangleContainsScreenPointNative(rect.Object(), screenPoint, cam);
    }
    template<class TransformT>
    static Vector2 PixelAdjustPoint(Vector2 point, cilnat::Ref<TransformT> elementTransform, cilnat::Ref<Canvas> canvas)
    {
        return PixelAdjustPointNative(point, elementTransform.Object(), canvas);
    }
    template<class RectT>
    static Rect PixelAdjustRect(cilnat::Ref<RectT> rectTransform, cilnat::Ref<Canvas> canvas)
    {
        return PixelAdjustRectNative(rectTransform.Object(), canvas);
    }

    // A null rect raises NullReferenceException after the ray was built.
    template<class RectT>
    static bool ScreenPointToWorldPointInRectangle(cilnat::Ref<RectT> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam,
                                                   Vector3& worldPoint)
    {
        worldPoint = Vector3(0.0f, 0.0f, 0.0f);
        Ray ray = ScreenPointToRay(cam, screenPoint);
        RectT& r = *rect.operator->();
        return WorldPointOnPlane(ray, r.get_position(), r.get_rotation(), worldPoint);
    }
    template<class RectT>
    static bool ScreenPointToLocalPointInRectangle(cilnat::Ref<RectT> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam,
                                                   Vector2& localPoint)
    {
        localPoint = Vector2(0.0f, 0.0f);
        Vector3 world;
        if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
            return false;
        Vector3 local = rect->InverseTransformPoint(world);
        localPoint = Vector2(local.x, local.y);
        return true;
    }

    // axis 0 is x, 1 is y. Children are always mirrored with their positioning.
    template<class RectT>
    static void MirrorLayoutOnAxis(cilnat::Ref<RectT> rect, int32_t axis, bool keepPositioning, bool recursive)
    {
        if (!rect)
            return;
        if (recursive)
            ForEachRectChild(rect, [axis](cilnat::Ref<RectT> child) { MirrorLayoutOnAxis(child, axis, false, true); });
        Vector2 pivot = rect->get_pivot();
        AxisOf(pivot, axis) = 1.0f - AxisOf(pivot, axis);
        rect->set_pivot(pivot);
        if (keepPositioning)
            return;
        Vector2 position = rect->get_anchoredPosition();
        AxisOf(position, axis) = -AxisOf(position, axis);
        rect->set_anchoredPosition(position);
        Vector2 oldMin = rect->get_anchorMin();
        Vector2 oldMax = rect->get_anchorMax();
        Vector2 anchorMin = oldMin;
        Vector2 anchorMax = oldMax;
        AxisOf(anchorMin, axis) = 1.0f - AxisOf(oldMax, axis);
        AxisOf(anchorMax, axis) = 1.0f - AxisOf(oldMin, axis);
        rect->set_anchorMin(anchorMin);
        rect->set_anchorMax(anchorMax);
    }

    template<class RectT>
    static void SwapLayoutAxes(cilnat::Ref<RectT> rect, bool keepPositioning, bool recursive)
    {
        if (!rect)
            return;
        if (recursive)
            ForEachRectChild(rect, [](cilnat::Ref<RectT> child) { SwapLayoutAxes(child, false, true); });
        rect->set_pivot(SwapComponents(rect->get_pivot()));
        rect->set_sizeDelta(SwapComponents(rect->get_sizeDelta()));
        if (keepPositioning)
            return;
        rect->set_anchoredPosition(SwapComponents(rect->get_anchoredPosition()));
        rect->set_anchorMin(SwapComponents(rect->get_anchorMin()));
        rect->set_anchorMax(SwapComponents(rect->get_anchorMax()));
    }

private:
    RectTransformUtility() {}

    static float& AxisOf(Vector2& v, int32_t axis) { return axis == 0 ? v.x : v.y; }
    // The ray's hit on the plane through position whose normal is rotation × (0, 0, -1): false,
    // leaving worldPoint, when the ray runs along the plane or meets it behind its origin.
    static bool WorldPointOnPlane(Ray ray, Vector3 position, Quaternion rotation, Vector3& worldPoint);
    static bool RectangleContainsScreenPointNative(System::Object* rect, Vector2 screenPoint, cilnat::Ref<Camera> cam);
    static Vector2 PixelAdjustPointNative(Vector2 point, System::Object* elementTransform, cilnat::Ref<Canvas> canvas);
    static Rect PixelAdjustRectNative(System::Object* rectTransform, cilnat::Ref<Canvas> canvas);

    // The children whose class is exactly the rect transform class and that are alive.
    template<class RectT, class F>
    static void ForEachRectChild(cilnat::Ref<RectT> rect, F f)
    {
        int32_t count = rect->get_childCount();
        for (int32_t i = 0; i < count; ++i)
        {
            System::Object* child = rect->GetChild(i).Get();
            if (child == nullptr || child->GetClass() != cilnat::ClassOf<RectT>())
                continue;
            cilnat::Ref<RectT> rectChild = cilnat::Ref<RectT>::FromObject(child);
            if (rectChild)
                f(rectChild);
        }
    }
};
} // namespace TolvaEngine
