/*
 * Answers five service interfaces (camera queries, player loop, render texture hooks, camera
 * drawing and grab passes) with one static object each, and installs or removes all five together.
 * The objects keep no fields of their own: calls look up the render manager, current camera,
 * settings, scene or lighting afresh, so nothing here goes stale when the current camera changes.
 * Where there is no manager, camera, settings or scene, a query gives false, zero or null and a
 * command does nothing. A user count keeps the services installed until the last remove, which
 * clears only the slots still holding this file's objects.
 */
#include "camera/rendermanager/CameraLibraryServices.h"

#include <cstring>

#include "camera/camera/Camera.h"
#include "camera/camera/CameraDrawServices.h"
#include "camera/lighting/LightingServices.h"
#include "camera/lod/LODGroupManager.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/settings/GraphicsSettings.h"
#include "camera/camera/ViewportRects.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/geometry/BillboardParams.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/renderer/PerCameraIntermediateRenderers.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "graphics/scene/CameraServices.h"
#include "graphics/scene/RendererScene.h"
#include "objects/transform/Transform.h"
#include "player/services/RenderManagerServices.h"

namespace
{
// Derives from the null services so that a query not overridden here keeps the null answer.
class CameraLibraryServices final : public NullCameraServices
{
public:
    bool GetCurrentCameraRenderingParams(CameraRenderingParams& params, Matrix4x4f& worldToCamera) override
    {
        // The base version runs first, so on a false return worldToCamera still holds whatever
        // that version left there. The extraction may already have touched params by then, so
        // callers must go by the return value.
        NullCameraServices::GetCurrentCameraRenderingParams(params, worldToCamera);
        RenderManager* manager = GetRenderManager();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr || !camera->ExtractCameraRenderingParams(params))
            return false;
        worldToCamera = camera->GetWorldToCameraMatrix();
        return true;
    }
    Vector2f GetCurrentCameraPixelSize() override
    {
        RenderManager* manager = GetRenderManager();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        // A zero size means there is no current camera; the texture hooks'
        // GetCurrentCameraPixelSize turns it into false.
        if (camera == nullptr)
            return Vector2f(0.0f, 0.0f);
        const Rectf rect = camera->GetScreenViewportRect(true);
        return Vector2f(rect.width, rect.height);
    }
    // The graphics settings' sprite material, for sprite renderers made by script.
    int32_t GetSpritesDefaultMaterial() override
    {
        const GraphicsSettings* settings = GetGraphicsSettings();
        return settings != nullptr ? settings->GetSpritesDefaultMaterial(false) : 0;
    }
    float CalculateLODFade(const void* lodData, const SceneNode& node) override
    {
        // lodData arrives untyped and the cast is unchecked, so the caller must pass a
        // LODSelectionResult.
        return CalculateNodeLODFade(static_cast<const LODSelectionResult*>(lodData), node);
    }
    bool AnyEnabledCameraHasFlags(uint32_t flags) override
    {
        // The only camera flag word bit the renderers ask for is the motion-vector request.
        RenderManager* manager = GetRenderManager();
        // Flags without the motion-vector bit give false without the cameras being asked, whatever
        // other bits are set.
        return manager != nullptr && (flags & kDepthTextureMotionVectors) != 0 && manager->AnyCameraUsesMotionVectors();
    }
    // Node probe set-up: the proxy volume and the light probe tetrahedron come from the
    // lighting library's probe volumes and probes, the latter read through a light probe
    // context.
    int16_t GetRendererLightProbeVolumeIndex(const BaseRenderer& renderer) override
    {
        LightingServices& lighting = GetLightingServices();
        // The leading :: reaches the free function of the same name. Unqualified, the name would
        // find this member, which hides it and takes a single parameter. The lighting services go
        // along as the context for the FindRendererLightProbeVolume callback.
        return ::GetRendererLightProbeVolumeIndex(lighting.GetLightProbeVolumeCount(), renderer.GetPackedSettings(), &renderer,
                                                  &FindRendererLightProbeVolume, &lighting);
    }
    bool FindAnchorReflectionProbe(const Transform& anchor, int16_t& dataIndex, int16_t& importance) override
    {
        // The anchor is identified by its game object's instance ID, not by the transform's own.
        return GetLightingServices().FindAnchorReflectionProbe(anchor.GetGameObjectInstanceID(), dataIndex, importance);
    }
    bool FindTetrahedron(const Vector3f& position, int32_t hint, LightProbeSamplingCoordinates& coordinates) override
    {
        LightingServices& lighting = GetLightingServices();
        SphericalHarmonicsL2 ambient;
        float realtimeWeight = 1.0f;
        lighting.GetAmbientProbe(ambient, realtimeWeight);
        // The context is built on the stack for each query from the present probe data and ambient
        // probe, so there is no cached copy to refresh when the lighting changes.
        LightProbeContext context;
        context.Init(lighting.GetLightProbeData(), ambient, realtimeWeight);
        const float at[3] = {position.x, position.y, position.z};
        return context.FindTetrahedron(at, hint, coordinates);
    }
};
// This object and the other service objects below have static storage, because installing hands
// out their addresses and the pointers must stay valid after the install call returns.
CameraLibraryServices gCameraServices;

class RenderManagerPlayerServices final : public RenderManagerServices
{
public:
    // Depth changes take effect when a camera is re-added; nothing is marked for re-sorting.
    void ResortCamerasIfNeeded() override {}
    // Covers the offscreen cameras only; those drawing to a display come through
    // RenderDisplayCameras, one display per call.
    void RenderCameras() override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->RenderOffscreenCameras();
    }
    void RenderDisplayCameras(int32_t display) override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->RenderDisplayCameras(display, nullptr);
    }
    void BeginRendererSceneFrame() override
    {
        RenderManager* manager = GetRenderManager();
        // The previous view projections are renewed at the start of the frame, and only while some
        // camera uses motion vectors; otherwise the old values are left as they are.
        if (manager != nullptr && manager->AnyCameraUsesMotionVectors())
            manager->UpdatePreviousViewProjections();
    }
    void EndRendererSceneFrame() override
    {
        // Only a scene that already exists is updated, so ending a frame does not create one just
        // to find it empty.
        if (RendererScene* scene = GetRendererSceneIfCreated())
            scene->UpdateBecameInvisible();
    }
    void ClearRenderNodeQueues() override
    {
        if (RenderManager* manager = GetRenderManager())
            manager->ClearAllIntermediateRenderers();
    }
    void ClearSceneIntermediateRenderers() override
    {
        // Clears only the scene's own intermediate renderers; ClearRenderNodeQueues above goes
        // through the render manager instead.
        if (RendererScene* scene = GetRendererSceneIfCreated())
            scene->GetIntermediateRenderers().Clear(0);
    }
    void SelectShaderDefinesForPlatform() override
    {
        if (GraphicsSettings* settings = GetGraphicsSettings())
            settings->SelectShaderDefinesForPlatform();
    }
};
RenderManagerPlayerServices gPlayerServices;

// What render textures ask of the cameras: their notices when a target goes away, the
// viewport of the camera being rendered, and its size (the temporary pool sizes
// camera-relative textures by it).
class CameraRenderTextureHooks final : public RenderTextureCameraHooks
{
    // Null covers both a missing manager and a manager with no current camera, so the queries
    // below need a single test.
    static const Camera* CurrentCamera()
    {
        RenderManager* manager = GetRenderManager();
        return manager != nullptr ? manager->GetCurrentCamera() : nullptr;
    }

public:
    void OnRenderSurfaceReleased(RenderSurfaceBase* surface) override { Camera::OnRenderSurfaceDestroyed(surface, nullptr); }
    void OnRenderTextureDestroyed(RenderTexture& texture) override
    {
        Camera::OnRenderTextureDestroyed(texture);
        RenderManager* manager = GetRenderManager();
        // The stack being rendered may hold this texture as its intermediate. Dropping it here
        // keeps the state from handing out, or later releasing, a texture that is gone. Only the
        // manager's current state is looked at.
        if (CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr)
            if (state->GetIntermediateTargetIfMade() == &texture)
                state->SetIntermediateTarget(nullptr);
    }
    bool GetRenderingCameraViewport(bool screenViewport, RenderTexture*, int32_t targetWidth, int32_t targetHeight,
                                    RectInt& out) override
    {
        // Needs a camera that is actually rendering, while the two queries after this one accept
        // any current camera. On false, out is left untouched.
        const Camera* camera = CurrentCamera();
        if (camera == nullptr || !camera->IsRendering())
            return false;
        if (screenViewport)
        {
            // The screen viewport is already in pixels, so the target size plays no part in this
            // branch.
            out = RoundRectfToRectInt(camera->GetScreenViewportRect());
            return true;
        }
        // No VR device gives eye rectangles here: the camera's own normalized rectangle
        // stands for the target texture's.
        const Rectf& rect = camera->GetNormalizedViewportRect();
        // The normalized rectangle is scaled to the target and then rounded. A camera on the right
        // half, (0.5, 0, 0.5, 1), with a 1920 by 1080 target gives x 960, y 0, width 960 and
        // height 1080.
        out = RoundRectfToRectInt(Rectf(rect.x * float(targetWidth), rect.y * float(targetHeight),
                                        rect.width * float(targetWidth), rect.height * float(targetHeight)));
        return true;
    }
    bool GetCurrentCameraNormalizedRect(float out[4]) override
    {
        const Camera* camera = CurrentCamera();
        if (camera == nullptr)
            return false;
        const Rectf& rect = camera->GetNormalizedViewportRect();
        // The order is x, y, width, height, in normalized units rather than pixels.
        out[0] = rect.x, out[1] = rect.y, out[2] = rect.width, out[3] = rect.height;
        return true;
    }
    bool GetCurrentCameraPixelSize(int32_t& width, int32_t& height) override
    {
        // Asks through the installed services rather than gCameraServices, so the answer follows a
        // replacement if another object has been installed.
        const Vector2f size = GetCameraServices().GetCurrentCameraPixelSize();
        if (size.x <= 0.0f && size.y <= 0.0f)
            return false;
        // The conversion drops the fraction instead of rounding: 1279.5 becomes 1279.
        width = int32_t(size.x);
        height = int32_t(size.y);
        return true;
    }
};
CameraRenderTextureHooks gTextureHooks;

// Camera clears through the graphics helpers: the device's clear, or a drawn quad where the
// viewport covers part of the target; the billboard vectors and keyword follow the camera's view.
class CameraGraphicsDrawServices final : public CameraDrawServices
{
public:
    void Clear(uint32_t bits, const ColorRGBAf& color, float depth, uint32_t stencil, ShaderPassContext& context) override
    {
        GraphicsHelper::Clear(bits, color, depth, stencil, context);
    }
    void SetBillboardCameraValues(ShaderPassContext& context, BuiltinShaderParamValues& values, bool faceCameraPosition,
                                  const CameraMatrices& matrices) override
    {
        // Of the camera's matrices, billboards need only the view matrix and the position; the
        // keyword change lands in the pass context that is handed in.
        SetBillboardParams(context.keywords, values, faceCameraPosition, matrices.worldToCamera, matrices.position);
    }
};
CameraGraphicsDrawServices gDrawServices;

// The camera being rendered, as a grab pass measures it.
class CurrentCameraForGrabs final : public GrabPassCamera
{
public:
    bool GetCurrentCamera(GrabCameraState& state) override
    {
        RenderManager* manager = GetRenderManager();
        const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        // The two rectangles come from different queries: pixelRect from the integer screen
        // viewport, renderRect from the camera rectangle rounded here.
        state.pixelRect = camera->GetScreenViewportRectInt(false);
        state.renderRect = RoundRectfToRectInt(camera->GetCameraRect());
        // The device is touched only after IsGfxDevice has said there is one; without a device the
        // format is 0. With one, the camera's HDR setting picks between the device's two default
        // formats.
        state.defaultColorFormat = !IsGfxDevice()     ? 0
                                   : camera->GetHDR() ? GetGfxDevice().GetDefaultHDRRTFormat()
                                                      : GetGfxDevice().GetDefaultRTFormat();
        state.dynamicResolution = camera->GetAllowDynamicResolution();
        // No stereo device exists here, so the stereo target check never holds.
        state.stereoTargetTexture = nullptr;
        return true;
    }
};
CurrentCameraForGrabs gGrabCamera;
// Installs not yet matched by a remove.
int32_t gServiceUsers = 0;
} // namespace

void InstallCameraLibraryServices()
{
    // A further install raises the count and sets the same pointers again, which also takes back a
    // slot that another object has filled in the meantime.
    ++gServiceUsers;
    SetCameraServices(&gCameraServices);
    SetRenderManagerServices(&gPlayerServices);
    SetRenderTextureCameraHooks(&gTextureHooks);
    SetCameraDrawServices(&gDrawServices);
    SetGrabPassCamera(&gGrabCamera);
}

void RemoveCameraLibraryServices()
{
    // With two users the first remove takes the count from 2 to 1 and returns; the second takes it
    // to 0 and goes on to clear. At 0 the first test fails before the decrement, so an extra
    // remove cannot make the count negative.
    if (gServiceUsers > 0 && --gServiceUsers > 0)
        return;
    // Each slot is compared by address before it is cleared, so services that someone else
    // installed over these stay in place.
    if (&GetCameraServices() == &gCameraServices)
        SetCameraServices(nullptr);
    if (&GetRenderManagerServices() == &gPlayerServices)
        SetRenderManagerServices(nullptr);
    if (&GetCameraDrawServices() == &gDrawServices)
        SetCameraDrawServices(nullptr);
    if (&GetRenderTextureCameraHooks() == &gTextureHooks)
        SetRenderTextureCameraHooks(nullptr);
    if (&GetGrabPassCamera() == &gGrabCamera)
        SetGrabPassCamera(nullptr);
}
