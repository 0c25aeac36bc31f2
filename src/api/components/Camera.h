/*
 * Declares a Behaviour that adds no instance fields of its own: its getters ask the engine again
 * on every call, and nothing is cached on the script side. The accessor methods come first, and
 * the property entries below tie the script-visible names to them. The only state declared here is
 * the three static handler fields, which all cameras share and the Fire entry points read.
 */
#pragma once
// TolvaEngine.Camera: the engine camera's projection settings, conversions between world,
// viewport and screen space, picking, the camera list, and the three hooks the engine fires
// around each camera's culling and rendering.
#include "api/components/Component.h"
#include "api/math/Ray.h"
#include "api/math/Rect.h"
#include "api/rendering/Texture.h"
#include "cilnat/System/Delegate.h"

namespace TolvaEngine
{
// The numbers are part of the contract with the native binding, because get_clearFlags casts its
// int32_t straight to this type. Renumbering an enumerator would change the meaning of what the
// engine returns.
enum class CameraClearFlags : int32_t
{
    Skybox = 1,
    // Color and SolidColor are two names for 2, so they compare equal, and a switch cannot have a
    // case for both.
    Color = 2,
    SolidColor = 2,
    Depth = 3,
    Nothing = 4,
};

class Camera : public Behaviour
{
    CIL_CLASS(Camera, Behaviour)
public:
    // Empty, but the base constructors still run, down to Component's, which makes sure the
    // statics of Object are set up.
    Camera() {}

    // The delegate type of the three hooks: it takes the camera concerned and returns nothing.
    class CameraEventHandler : public cilnat::TypedDelegate<CameraEventHandler, void, cilnat::Ref<Camera>>
    {
        CIL_NAMED_DELEGATE(CameraEventHandler, void, cilnat::Ref<Camera>)
    };
    // Assigned by other parts of the system; read once by the hooks.
    CIL_STATIC_FIELD(public, cilnat::Ref<CameraEventHandler>, preCullHandler);
    CIL_STATIC_FIELD(public, cilnat::Ref<CameraEventHandler>, preRenderHandler);
    CIL_STATIC_FIELD(public, cilnat::Ref<CameraEventHandler>, postRenderHandler);

public:
    CIL_METHOD(public, float, get_nearClipPlane, ());
    CIL_METHOD(public, float, get_farClipPlane, ());
    CIL_METHOD(public, float, get_orthographicSize, ());
    CIL_METHOD(public, void, set_orthographicSize, (float value));
    CIL_METHOD(public, bool, get_orthographic, ());
    CIL_METHOD(public, float, get_depth, ());
    CIL_METHOD(public, float, get_aspect, ());
    CIL_METHOD(public, int32_t, get_cullingMask, ());
    CIL_METHOD(public, int32_t, get_eventMask, ());
    CIL_METHOD(public, cilnat::Ref<RenderTexture>, get_targetTexture, ());
    CIL_METHOD(public, CameraClearFlags, get_clearFlags, ());
    CIL_METHOD(public, int32_t, get_targetDisplay, ());
    // This and the next two members are static, so they need no camera instance.
    CIL_STATIC_METHOD(public, cilnat::Ref<Camera>, get_main, ());
    CIL_STATIC_METHOD(public, int32_t, get_allCamerasCount, ());
    // The caller supplies the array; the binding receives it as it is, and the result is a number,
    // not a new array.
    CIL_STATIC_METHOD(public, int32_t, GetAllCameras, (cilnat::Ref<cilnat::Array<cilnat::Ref<Camera>>> cameras));
    CIL_METHOD(public, void, set_rect, (Rect value));
    CIL_METHOD(public, Rect, get_pixelRect, ());
    CIL_METHOD(public, Vector3, WorldToScreenPoint, (Vector3 position));
    CIL_METHOD(public, Vector3, WorldToViewportPoint, (Vector3 position));
    CIL_METHOD(public, Vector3, ViewportToWorldPoint, (Vector3 position));
    CIL_METHOD(public, Vector3, ScreenToViewportPoint, (Vector3 position));
    CIL_METHOD(public, Ray, ViewportPointToRay, (Vector3 position));
    CIL_METHOD(public, Ray, ScreenPointToRay, (Vector3 position));
    CIL_METHOD(internal, cilnat::Ref<GameObject>, RaycastTry, (Ray ray, float distance, int32_t layerMask));
    CIL_METHOD(internal, cilnat::Ref<GameObject>, RaycastTry2D, (Ray ray, float distance, int32_t layerMask));
    // An empty last argument means the property has no setter, so it is read-only to scripts.
    CIL_PROPERTY(nearClipPlane, get_nearClipPlane, );
    CIL_PROPERTY(farClipPlane, get_farClipPlane, );
    CIL_PROPERTY(orthographicSize, get_orthographicSize, set_orthographicSize);
    CIL_PROPERTY(orthographic, get_orthographic, );
    CIL_PROPERTY(depth, get_depth, );
    CIL_PROPERTY(aspect, get_aspect, );
    CIL_PROPERTY(cullingMask, get_cullingMask, );
    CIL_PROPERTY(eventMask, get_eventMask, );
    CIL_PROPERTY(targetTexture, get_targetTexture, );
    CIL_PROPERTY(clearFlags, get_clearFlags, );
    CIL_PROPERTY(targetDisplay, get_targetDisplay, );
    CIL_PROPERTY(main, get_main, );
    CIL_PROPERTY(allCamerasCount, get_allCamerasCount, );
    // Here the getter is the empty one: rect can be set but not read, while pixelRect below can be
    // read but not set.
    CIL_PROPERTY(rect, , set_rect);
    CIL_PROPERTY(pixelRect, get_pixelRect, );

    // Entry points the engine calls by name: each invokes its handler when one is set.
    CIL_STATIC_METHOD(internal, void, FireOnPreCull, (cilnat::Ref<Camera> cam));
    // The camera is passed as an argument because the method is static and its handler serves all
    // cameras.
    CIL_STATIC_METHOD(internal, void, FireOnPreRender, (cilnat::Ref<Camera> cam));
    CIL_STATIC_METHOD(internal, void, FireOnPostRender, (cilnat::Ref<Camera> cam));
};
} // namespace TolvaEngine
