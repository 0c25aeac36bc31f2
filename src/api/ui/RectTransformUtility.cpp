#include "api/ui/RectTransformUtility.h"

#include "api/bindings/InternalCall.h"
#include "api/math/Mathf.h"

namespace TolvaEngine
{
using cilnat::Ref;

void RectTransformUtility::ClassConstructor()
{
    s_Corners = cilnat::Array<Vector3>::New(4);
}

Ray RectTransformUtility::ScreenPointToRay(Ref<Camera> cam, Vector2 screenPos)
{
    if (TolvaEngine::Object::op_Inequality(cam, nullptr))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3(0.0f, 0.0f, 1.0f));
}

Vector2 RectTransformUtility::WorldToScreenPoint(Ref<Camera> cam, Vector3 worldPoint)
{
    if (TolvaEngine::Object::op_Equality(cam, nullptr))
        return Vector2(worldPoint.x, worldPoint.y);
    Vector3 screen = cam->WorldToScreenPoint(worldPoint);
    return Vector2(screen.x, screen.y);
}

bool RectTransformUtility::WorldPointOnPlane(Ray ray, Vector3 position, Quaternion rotation, Vector3& worldPoint)
{
    Vector3 normal = Vector3::Normalize(rotation * Vector3(0.0f, 0.0f, -1.0f));
    float distance = -Vector3::Dot(normal, position);
    Vector3 origin = ray.get_origin();
    Vector3 direction = ray.get_direction();
    float d = Vector3::Dot(direction, normal);
    if (Mathf::Approximately(d, 0.0f))
        return false;
    float t = (-Vector3::Dot(origin, normal) - distance) / d;
    if (!(t > 0.0f))
        return false;
    worldPoint = Vector3(origin.x + direction.x * t, origin.y + direction.y * t, origin.z + direction.z * t);
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPointNative(System::Object* rect, Vector2 screenPoint, Ref<Camera> cam)
{
    static constinit api::InternalCall<bool(System::Object*, Vector2*, System::Object*)> contains(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(TolvaEngine.RectTransform,"
        "TolvaEngine.Vector2&,TolvaEngine.Camera)");
    return contains(rect, &screenPoint, cam.Object());
}

Vector2 RectTransformUtility::PixelAdjustPointNative(Vector2 point, System::Object* elementTransform, Ref<Canvas> canvas)
{
    static constinit api::InternalCall<void(Vector2*, System::Object*, System::Object*, Vector2*)> adjust(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(TolvaEngine.Vector2&,TolvaEngine.Transform,"
        "TolvaEngine.Canvas,TolvaEngine.Vector2&)");
    return api::ResultThroughLocal<Vector2>(adjust, &point, elementTransform, canvas.Object());
}

Rect RectTransformUtility::PixelAdjustRectNative(System::Object* rectTransform, Ref<Canvas> canvas)
{
    static constinit api::InternalCall<void(System::Object*, System::Object*, Rect*)> adjust(
        "TolvaEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(TolvaEngine.RectTransform,TolvaEngine.Canvas,"
        "TolvaEngine.Rect&)");
    return api::ResultThroughLocal<Rect>(adjust, rectTransform, canvas.Object());
}
} // namespace TolvaEngine
