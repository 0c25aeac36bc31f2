/*
 * Forwards the script camera's members to native bindings and passes the engine's camera events on
 * to script handlers. A forwarding member holds its own InternalCall slot and hands over the
 * camera first, or no camera when it is static, then its arguments. Numbers and booleans come back
 * directly, objects come back as a System::Object* wrapped in a typed Ref, and Rect, Vector3 and
 * Ray results are written into a zeroed local. The Fire functions run the other way, from engine
 * to script, through the static handler fields.
 */
#include "api/components/Camera.h"

#include "api/bindings/InternalCall.h"

namespace TolvaEngine
{
using cilnat::Ref;

namespace
{
using FloatGetter = api::InternalCall<float(System::Object*)>;
using IntGetter = api::InternalCall<int32_t(System::Object*)>;
using PointCall = api::InternalCall<void(System::Object*, Vector3*, Vector3*)>;
using RayCall = api::InternalCall<void(System::Object*, Vector3*, Ray*)>;
using PickCall = api::InternalCall<System::Object*(System::Object*, Ray*, float, int32_t)>;

// Value arguments go by address of a local, the result through a zeroed local.
template<class R, class Call>
R Convert(Call& call, Camera* camera, Vector3 position)
{
    // The position was taken by value, so the address passed is that of a copy and the caller's
    // vector stays as it was whatever the binding does. The result's address follows it, which is
    // the order PointCall and RayCall declare.
    return api::ResultThroughLocal<R>(call, camera, &position);
}

} // namespace

float Camera::get_nearClipPlane()
{
    // The string is the lookup key, so it has to match the registered name; a changed spelling
    // still compiles and shows up only when the member is called.
    static constinit FloatGetter get("TolvaEngine.Camera::get_nearClipPlane()");
    return get(this);
}
float Camera::get_farClipPlane()
{
    static constinit FloatGetter get("TolvaEngine.Camera::get_farClipPlane()");
    return get(this);
}
float Camera::get_orthographicSize()
{
    static constinit FloatGetter get("TolvaEngine.Camera::get_orthographicSize()");
    return get(this);
}
void Camera::set_orthographicSize(float value)
{
    static constinit api::InternalCall<void(System::Object*, float)> set("TolvaEngine.Camera::set_orthographicSize(System.Single)");
    set(this, value);
}
bool Camera::get_orthographic()
{
    static constinit api::InternalCall<bool(System::Object*)> get("TolvaEngine.Camera::get_orthographic()");
    return get(this);
}
float Camera::get_depth()
{
    static constinit FloatGetter get("TolvaEngine.Camera::get_depth()");
    return get(this);
}
float Camera::get_aspect()
{
    static constinit FloatGetter get("TolvaEngine.Camera::get_aspect()");
    return get(this);
}
int32_t Camera::get_cullingMask()
{
    static constinit IntGetter get("TolvaEngine.Camera::get_cullingMask()");
    return get(this);
}
int32_t Camera::get_eventMask()
{
    static constinit IntGetter get("TolvaEngine.Camera::get_eventMask()");
    return get(this);
}
Ref<RenderTexture> Camera::get_targetTexture()
{
    static constinit api::InternalCall<System::Object*(System::Object*)> get("TolvaEngine.Camera::get_targetTexture()");
    // The binding returns an untyped object pointer, and the Ref gives it its script type.
    return Ref<RenderTexture>::FromObject(get(this));
}
CameraClearFlags Camera::get_clearFlags()
{
    static constinit IntGetter get("TolvaEngine.Camera::get_clearFlags()");
    // The enumeration crosses as a plain int32_t. The cast does no range check, so a number
    // without an enumerator is kept as it is.
    return CameraClearFlags(get(this));
}
int32_t Camera::get_targetDisplay()
{
    static constinit IntGetter get("TolvaEngine.Camera::get_targetDisplay()");
    return get(this);
}
Ref<Camera> Camera::get_main()
{
    // A static member has no camera to pass, so the function type has an empty parameter list.
    static constinit api::InternalCall<System::Object*()> get("TolvaEngine.Camera::get_main()");
    return Ref<Camera>::FromObject(get());
}
int32_t Camera::get_allCamerasCount()
{
    static constinit api::InternalCall<int32_t()> get("TolvaEngine.Camera::get_allCamerasCount()");
    return get();
}
int32_t Camera::GetAllCameras(Ref<cilnat::Array<Ref<Camera>>> cameras)
{
    // The array crosses as one object reference, not as a pointer and a length. The returned
    // number is the binding's own and is passed on unchanged.
    static constinit api::InternalCall<int32_t(System::Object*)> get("TolvaEngine.Camera::GetAllCameras(TolvaEngine.Camera[])");
    return get(cameras.Object());
}
void Camera::set_rect(Rect value)
{
    // Rect has several fields and crosses by address; the parameter is already a private copy, so
    // its own address serves.
    static constinit api::InternalCall<void(System::Object*, Rect*)> set("TolvaEngine.Camera::INTERNAL_set_rect(TolvaEngine.Rect&)");
    set(this, &value);
}
Rect Camera::get_pixelRect()
{
    static constinit api::InternalCall<void(System::Object*, Rect*)> get("TolvaEngine.Camera::INTERNAL_get_pixelRect(TolvaEngine.Rect&)");
    // There are no arguments besides the camera, so the address of the result comes second.
    return api::ResultThroughLocal<Rect>(get, this);
}
Vector3 Camera::WorldToScreenPoint(Vector3 position)
{
    // The key lists the camera as its first parameter and the result as its last, unlike the plain
    // getters above, whose keys leave the camera out. The parameters in the key follow the order
    // of PointCall.
    static constinit PointCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_WorldToScreenPoint(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert<Vector3>(call, this, position);
}
Vector3 Camera::WorldToViewportPoint(Vector3 position)
{
    static constinit PointCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_WorldToViewportPoint(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert<Vector3>(call, this, position);
}
Vector3 Camera::ViewportToWorldPoint(Vector3 position)
{
    static constinit PointCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_ViewportToWorldPoint(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert<Vector3>(call, this, position);
}
Vector3 Camera::ScreenToViewportPoint(Vector3 position)
{
    static constinit PointCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_ScreenToViewportPoint(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Vector3&)");
    return Convert<Vector3>(call, this, position);
}
Ray Camera::ViewportPointToRay(Vector3 position)
{
    // RayCall differs from PointCall in the result type alone, so Convert is told to return a Ray
    // and zeroes a Ray local.
    static constinit RayCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_ViewportPointToRay(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Ray&)");
    return Convert<Ray>(call, this, position);
}
Ray Camera::ScreenPointToRay(Vector3 position)
{
    static constinit RayCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_ScreenPointToRay(TolvaEngine.Camera,TolvaEngine.Vector3&,TolvaEngine.Ray&)");
    return Convert<Ray>(call, this, position);
}
Ref<GameObject> Camera::RaycastTry(Ray ray, float distance, int32_t layerMask)
{
    // The picked object is the return value here, so no result local is needed. The ray goes by
    // address, while distance and layer mask go by value and are not checked.
    static constinit PickCall call("TolvaEngine.Camera::INTERNAL_CALL_RaycastTry(TolvaEngine.Camera,TolvaEngine.Ray&,System.Single,System.Int32)");
    return Ref<GameObject>::FromObject(call(this, &ray, distance, layerMask));
}
Ref<GameObject> Camera::RaycastTry2D(Ray ray, float distance, int32_t layerMask)
{
    static constinit PickCall call(
        "TolvaEngine.Camera::INTERNAL_CALL_RaycastTry2D(TolvaEngine.Camera,TolvaEngine.Ray&,System.Single,System.Int32)");
    return Ref<GameObject>::FromObject(call(this, &ray, distance, layerMask));
}

void Camera::FireOnPreCull(Ref<Camera> cam)
{
    // The field is read once into a local, so the null test and the call see the same delegate
    // even if a handler is assigned or cleared in between. With no handler set, nothing happens.
    Ref<CameraEventHandler> handler = preCullHandler.Get();
    if (handler.Get() != nullptr)
        handler->Invoke(cam);
}
void Camera::FireOnPreRender(Ref<Camera> cam)
{
    // The same single read as in FireOnPreCull, on the field for the moment before rendering.
    Ref<CameraEventHandler> handler = preRenderHandler.Get();
    if (handler.Get() != nullptr)
        handler->Invoke(cam);
}
void Camera::FireOnPostRender(Ref<Camera> cam)
{
    // A handler that replaces this field while it runs affects the next call, not the current one,
    // because the local already holds the delegate.
    Ref<CameraEventHandler> handler = postRenderHandler.Get();
    if (handler.Get() != nullptr)
        handler->Invoke(cam);
}
} // namespace TolvaEngine
