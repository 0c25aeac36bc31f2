// TolvaEngine.Camera: the projection settings, the viewport, the conversions between world,
// viewport and screen space, the main camera and the picking ray casts. Instance bindings and
// the "INTERNAL_CALL_" ones (on their first argument) refuse a null or destroyed camera.
// Vectors, rectangles and rays pass through pointers in their managed layouts, which are
// the native ones. "get_allCamerasCount" and "GetAllCameras" list the render manager's
// cameras: onscreen, then offscreen, each in render order.
#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "core/math/Ray.h"
#include "core/math/Rectf.h"
#include "core/math/Vector3f.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
#include "scripting/bindings/BindingChecks.h"
#include "scripting/bindings/BindingRegistrar.h"
#include "scripting/calls/ScriptingExceptions.h"
#include "scripting/runtime/ScriptingRuntime.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace
{
// Scripts pass pointers to their own structs, and the functions below read and write them as
// native types. A Ray is two vectors of 12 bytes and a Rectf four floats of 4. If either grew, a
// result would be written past the end of the script's struct, so the build stops instead.
static_assert(sizeof(Ray) == 24 && sizeof(Rectf) == 16, "managed Ray and Rect layouts");

// Returns a reference that callers can use at once, since a missing camera raises here and does
// not return.
Camera& GetNativeCameraOrThrow(ScriptingObjectPtr self)
{
    return GetNativeOrThrow<Camera>(self);
}

// Lets an absent object read as null in script, and keeps GetScriptingWrapper from being called
// without one.
ScriptingObjectPtr CameraWrapperOrNull(Object* object)
{
    return object != nullptr ? GetScriptingWrapper(object) : nullptr;
}

float CameraGetNearClipPlane(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetNear(); }
float CameraGetFarClipPlane(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetFar(); }
float CameraGetOrthographicSize(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetOrthographicSize(); }
void CameraSetOrthographicSize(ScriptingObjectPtr self, float value) { GetNativeCameraOrThrow(self).SetOrthographicSize(value); }
bool CameraGetOrthographic(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetOrthographic(); }
float CameraGetDepth(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetDepth(); }
float CameraGetAspect(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetAspect(); }
// The mask is unsigned natively and a signed int in script. The bits stay the same, so a mask with
// every layer set reads as -1.
int32_t CameraGetCullingMask(ScriptingObjectPtr self) { return int32_t(GetNativeCameraOrThrow(self).GetCullingMask()); }
int32_t CameraGetEventMask(ScriptingObjectPtr self) { return int32_t(GetNativeCameraOrThrow(self).GetEventMask()); }
int32_t CameraGetClearFlags(ScriptingObjectPtr self) { return int32_t(GetNativeCameraOrThrow(self).GetClearFlags()); }
int32_t CameraGetTargetDisplay(ScriptingObjectPtr self) { return GetNativeCameraOrThrow(self).GetTargetDisplay(); }

// Takes the rectangle in normalised viewport units, whereas CameraGetPixelRect reports a screen
// rectangle. Writing one and reading the other is therefore not a round trip.
void CameraSetRect(ScriptingObjectPtr self, Rectf* rect) { GetNativeCameraOrThrow(self).SetNormalizedViewportRect(*rect); }
void CameraGetPixelRect(ScriptingObjectPtr self, Rectf* rect) { *rect = GetNativeCameraOrThrow(self).GetScreenViewportRect(true); }

ScriptingObjectPtr CameraGetTargetTexture(ScriptingObjectPtr self)
{
    // A camera that has no target texture gives null to the script.
    return CameraWrapperOrNull(GetNativeCameraOrThrow(self).GetTargetTexture());
}

// The four point conversions share this form: the camera is resolved, the point is read through
// one pointer and the answer stored through another. A destroyed camera raises before anything is
// stored.
void CameraWorldToScreenPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = GetNativeCameraOrThrow(self).WorldToScreenPoint(*position);
}
void CameraWorldToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = GetNativeCameraOrThrow(self).WorldToViewportPoint(*position);
}
void CameraViewportToWorldPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = GetNativeCameraOrThrow(self).ViewportToWorldPoint(*position);
}
void CameraScreenToViewportPoint(ScriptingObjectPtr self, Vector3f* position, Vector3f* result)
{
    *result = GetNativeCameraOrThrow(self).ScreenToViewportPoint(*position);
}
// Only x and y are used. The points (0.5, 0.5, 0) and (0.5, 0.5, 7) give the same ray.
void CameraViewportPointToRay(ScriptingObjectPtr self, Vector3f* position, Ray* result)
{
    *result = GetNativeCameraOrThrow(self).ViewportPointToRay(position->x, position->y);
}
// As with the viewport form, z has no influence on the ray; x and y are in screen space here.
void CameraScreenPointToRay(ScriptingObjectPtr self, Vector3f* position, Ray* result)
{
    *result = GetNativeCameraOrThrow(self).ScreenPointToRay(position->x, position->y);
}

int32_t CameraGetAllCamerasCount()
{
    // Without a render manager the count is 0, which agrees with what CameraGetAllCameras returns
    // in that state, so a script that sizes its array from this count gets one that fits.
    const RenderManager* manager = GetRenderManager();
    return manager != nullptr ? manager->GetCameraCount() : 0;
}

// Fills from index 0 and nulls the elements past the count, so a longer array holds no
// camera from an earlier call that may since have been destroyed.
int32_t CameraGetAllCameras(ScriptingArrayPtr cameras)
{
    // Comes before the array's length is read, so a null array raises a clear exception.
    CheckArgumentNotNull(cameras);
    const RenderManager* manager = GetRenderManager();
    // Copied into a local list once, so the size test, the filling and the returned count all work
    // from the same set of cameras.
    const std::vector<Camera*> listed = manager != nullptr ? manager->GetAllCameras() : std::vector<Camera*>();
    // Too short an array is refused before the first element is written, so it keeps its old
    // contents: 2 elements for 3 cameras raise and change nothing.
    const uint32_t length = ScriptingArrayLength(cameras);
    if (length < listed.size())
        RaiseArgumentException("Passed in array to fill with cameras is to small to hold the number of cameras. Use Camera.allCamerasCount to get the needed size.");
    // Runs over the whole array, not just the cameras. With 5 elements and 3 cameras, elements 0
    // to 2 get wrappers, 3 and 4 become null, and the call returns 3.
    for (uint32_t i = 0; i < length; ++i)
        ScriptingArraySetObject(cameras, i, i < listed.size() ? CameraWrapperOrNull(listed[i]) : nullptr);
    return int32_t(listed.size());
}

ScriptingObjectPtr CameraGetMain()
{
    // When no main camera is found the script receives null.
    return CameraWrapperOrNull(FindMainCamera());
}

// The ray normalised and the pick mask (culling AND event mask, without layer 2); false when
// the distance or the direction is too short to cast.
bool CameraPrepareRaycast(const Camera& camera, const Ray& ray, float distance, Ray& normalised, int32_t& mask)
{
    // Written as a negated comparison so that NaN is refused too, since any comparison with NaN is
    // false. Zero and negative distances fail as well.
    if (!(distance >= 1.1920929e-7f))
        return false;
    // Measured before dividing: a zero or nearly zero direction has no usable heading and would
    // spoil the division below. The negated test again turns away NaN.
    const float length = Magnitude(ray.direction);
    if (!(length > 0.00001f))
        return false;
    // Only the direction is scaled. A direction of (0, 0, 4) becomes (0, 0, 1) while the distance
    // stays as given, so the length of the script's vector does not stretch the reach of the cast.
    normalised = Ray(ray.origin, ray.direction / length);
    // A layer must be in both masks to be hit, and clearing bit 2 removes layer 2 even when both
    // contain it. Culling 0xFF with event 0x0F leaves 0x0B.
    mask = int32_t(camera.GetCullingMask() & camera.GetEventMask() & ~4u);
    return true;
}

// The layer mask argument of the managed call is not used: the camera's masks decide.
ScriptingObjectPtr CameraRaycastTry(ScriptingObjectPtr self, Ray* ray, float distance, int32_t)
{
    // Resolved before the physics module is considered, so a destroyed camera raises even when
    // there is nothing to cast with.
    const Camera& camera = GetNativeCameraOrThrow(self);
    IRaycast* raycast = GetIRaycast();
    Ray normalised;
    int32_t mask = 0;
    // The module is tested first, and the two locals are filled only when the preparation
    // succeeds. A missing module, too short a distance and a degenerate direction all look like a
    // miss to the script.
    if (raycast == nullptr || !CameraPrepareRaycast(camera, *ray, distance, normalised, mask))
        return nullptr;
    PhysicsRaycastHit hit{};
    // The hit record is meaningful only when this returns true, so it is not read otherwise.
    if (!raycast->Raycast(normalised.origin, normalised.direction, mask, 0, hit, distance))
        return nullptr;
    // The hit may have no game object to report, and that also becomes null.
    return CameraWrapperOrNull(raycast->GetHitGameObject(hit));
}

// Follows the same steps as the 3D version and shares its preparation, so both apply the same
// distance, direction and layer rules. Only the module and the form of the hit record differ.
ScriptingObjectPtr CameraRaycastTry2D(ScriptingObjectPtr self, Ray* ray, float distance, int32_t)
{
    const Camera& camera = GetNativeCameraOrThrow(self);
    IPhysics2D* physics = GetIPhysics2D();
    Ray normalised;
    int32_t mask = 0;
    if (physics == nullptr || !CameraPrepareRaycast(camera, *ray, distance, normalised, mask))
        return nullptr;
    // Room for the module's 40-byte hit record.
    alignas(16) unsigned char hit[64] = {};
    // The record is opaque here: one module call fills it and the next reads it. It stays a raw
    // buffer whose size and alignment must suffice for whatever the module writes.
    if (!physics->GetRayIntersectionIntoBuffer(normalised.origin, normalised.direction, mask, hit, distance))
        return nullptr;
    return CameraWrapperOrNull(physics->GetHitGameObject(hit));
}
} // namespace

// Entries with INTERNAL_ in their name exchange structs through pointers, while the others use
// plain values or object references. The list and main camera entries are static and take no
// camera.
void RegisterCameraBindings(BindingRegistrar& registrar)
{
    registrar.Add("TolvaEngine.Camera::get_nearClipPlane", &CameraGetNearClipPlane);
    registrar.Add("TolvaEngine.Camera::get_farClipPlane", &CameraGetFarClipPlane);
    registrar.Add("TolvaEngine.Camera::get_orthographicSize", &CameraGetOrthographicSize);
    registrar.Add("TolvaEngine.Camera::set_orthographicSize", &CameraSetOrthographicSize);
    registrar.Add("TolvaEngine.Camera::get_orthographic", &CameraGetOrthographic);
    registrar.Add("TolvaEngine.Camera::get_depth", &CameraGetDepth);
    registrar.Add("TolvaEngine.Camera::get_aspect", &CameraGetAspect);
    registrar.Add("TolvaEngine.Camera::get_cullingMask", &CameraGetCullingMask);
    registrar.Add("TolvaEngine.Camera::get_eventMask", &CameraGetEventMask);
    registrar.Add("TolvaEngine.Camera::get_clearFlags", &CameraGetClearFlags);
    registrar.Add("TolvaEngine.Camera::get_targetDisplay", &CameraGetTargetDisplay);
    registrar.Add("TolvaEngine.Camera::get_targetTexture", &CameraGetTargetTexture);
    registrar.Add("TolvaEngine.Camera::INTERNAL_set_rect", &CameraSetRect);
    registrar.Add("TolvaEngine.Camera::INTERNAL_get_pixelRect", &CameraGetPixelRect);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_WorldToScreenPoint", &CameraWorldToScreenPoint);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_WorldToViewportPoint", &CameraWorldToViewportPoint);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint", &CameraViewportToWorldPoint);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint", &CameraScreenToViewportPoint);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_ViewportPointToRay", &CameraViewportPointToRay);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &CameraScreenPointToRay);
    registrar.Add("TolvaEngine.Camera::get_main", &CameraGetMain);
    registrar.Add("TolvaEngine.Camera::get_allCamerasCount", &CameraGetAllCamerasCount);
    registrar.Add("TolvaEngine.Camera::GetAllCameras", &CameraGetAllCameras);
    // Both ray casts keep the managed signature, including the layer mask they ignore; dropping
    // that parameter would put the native function out of step with its caller.
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_RaycastTry", &CameraRaycastTry);
    registrar.Add("TolvaEngine.Camera::INTERNAL_CALL_RaycastTry2D", &CameraRaycastTry2D);
}
