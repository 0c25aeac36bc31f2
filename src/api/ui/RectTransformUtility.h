#pragma once
// TolvaEngine.RectTransformUtility: the geometry UI code needs between the screen and the
// rectangles of RectTransform components: hit tests, screen points to points on a rectangle's
// plane, world points to the screen, snapping to the canvas pixel grid, and mirroring or
// transposing a layout. The hit test and the snapping are the engine's; the rest is here,
// reading and writing the rect transforms through their own properties.
#include "api/components/Camera.h"
#include "api/math/Ray.h"
#include "api/math/Rect.h"
#include "api/math/Vector2.h"
#include "api/transforms/RectTransform.h"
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
    // The engine's test: false for a null rect; through the camera's ray when there is one.
    CIL_STATIC_METHOD(public, bool, RectangleContainsScreenPoint,
                      (cilnat::Ref<RectTransform> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam));
    // Snapped to the canvas pixel grid when the canvas asks for it; else unchanged.
    CIL_STATIC_METHOD(public, Vector2, PixelAdjustPoint,
                      (Vector2 point, cilnat::Ref<Transform> elementTransform, cilnat::Ref<Canvas> canvas));
    CIL_STATIC_METHOD(public, Rect, PixelAdjustRect, (cilnat::Ref<RectTransform> rectTransform, cilnat::Ref<Canvas> canvas));

    // Where the screen point's ray meets the rect's plane. False, with worldPoint zero, when
    // the ray runs along the plane or meets it behind its origin. A null rect raises
    // NullReferenceException after the ray was built.
    CIL_STATIC_METHOD(public, bool, ScreenPointToWorldPointInRectangle,
                      (cilnat::Ref<RectTransform> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam, Vector3& worldPoint));
    // The same point in the rect's own space (x and y); zero when there is none.
    CIL_STATIC_METHOD(public, bool, ScreenPointToLocalPointInRectangle,
                      (cilnat::Ref<RectTransform> rect, Vector2 screenPoint, cilnat::Ref<Camera> cam, Vector2& localPoint));
    // Through the camera, or without one the ray from (x, y, -100) along +z.
    CIL_STATIC_METHOD(public, Ray, ScreenPointToRay, (cilnat::Ref<Camera> cam, Vector2 screenPos));
    // Without a camera the world point's x and y.
    CIL_STATIC_METHOD(public, Vector2, WorldToScreenPoint, (cilnat::Ref<Camera> cam, Vector3 worldPoint));

    // axis 0 is x, 1 is y. keepPositioning flips only the pivot; children (when recursive) are
    // always mirrored with their positioning. A null rect does nothing.
    CIL_STATIC_METHOD(public, void, MirrorLayoutOnAxis,
                      (cilnat::Ref<RectTransform> rect, int32_t axis, bool keepPositioning, bool recursive));
    // Transposes pivot and size, and unless keepPositioning the anchored position and anchors.
    CIL_STATIC_METHOD(public, void, SwapLayoutAxes, (cilnat::Ref<RectTransform> rect, bool keepPositioning, bool recursive));

private:
    CIL_STATIC_METHOD(private, Vector2, SwapComponents, (Vector2 vector)) { return Vector2(vector.y, vector.x); }
    CIL_STATIC_METHOD(private, bool, INTERNAL_CALL_RectangleContainsScreenPoint,
                      (cilnat::Ref<RectTransform> rect, Vector2& screenPoint, cilnat::Ref<Camera> cam));
    CIL_STATIC_METHOD(private, void, INTERNAL_CALL_PixelAdjustPoint,
                      (Vector2& point, cilnat::Ref<Transform> elementTransform, cilnat::Ref<Canvas> canvas, Vector2& output));
    CIL_STATIC_METHOD(private, void, INTERNAL_CALL_PixelAdjustRect,
                      (cilnat::Ref<RectTransform> rectTransform, cilnat::Ref<Canvas> canvas, Rect& output));

    RectTransformUtility() {}
};
} // namespace TolvaEngine
