/*
 * Runs deferred shading for one camera. The copied opaque list is sorted, then split into objects
 * for the G-buffer and left-overs for the caller, and the same walk collects the shadow receiver
 * bounds and light layers that later steps use. DeferredRenderLoop carries these results from step
 * to step: the G-buffer is drawn first, then come light shadows, depth textures, reflections,
 * lights and, without HDR, a final pass into the camera target. The order matters, since the
 * shadows need the receiver bounds and the lighting reads G-buffer textures published as global
 * shader properties. Camera callbacks run in between, so the camera is checked again before it is
 * used further.
 */
#include "camera/renderloops/DeferredShading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/imagefilters/Blit.h"
#include "camera/renderloops/DeferredDepthTextures.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredLights.h"
#include "camera/renderloops/DeferredReflections.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/shader/Shader.h"

namespace
{
BuiltinShaderMaterialSlot gDeferredShadingMaterial;
BuiltinShaderMaterialSlot gDeferredReflectionsMaterial;

// No device of this system removes hidden surfaces itself.
constexpr bool kDeferredHiddenSurfaceRemoval = false;
// These two are bits tested with & against the camera's depth texture mode, so a camera can ask
// for both at once.
constexpr int32_t kDepthTextureModeDepth = 1;
constexpr int32_t kDepthTextureModeDepthNormals = 2;
constexpr int32_t kFullDepthFormat = 2;

// Gives the pass context back as the loop found it (its keywords, pass stencil on) on every
// way out of the loop.
class ScopedDeferredPassContext
{
public:
    // Copies the keyword set but keeps a reference to the context, so the context must outlive
    // this object.
    explicit ScopedDeferredPassContext(ShaderPassContext& context) : m_Context(context), m_Keywords(context.keywords) {}
    ~ScopedDeferredPassContext()
    {
        // Set to true outright, not to a saved value, because the loop turns it off for its own
        // passes and may return before turning it on again.
        m_Context.applyFlag = true;
        m_Context.keywords = m_Keywords;
    }
    ScopedDeferredPassContext(const ScopedDeferredPassContext&) = delete;
    ScopedDeferredPassContext& operator=(const ScopedDeferredPassContext&) = delete;

private:
    ShaderPassContext& m_Context;
    ShaderKeywordSet m_Keywords;
};

// Writes into the pass context's shared properties. ScopedDeferredPassContext puts back only
// keywords and the stencil flag, so a texture set here stays bound by name after the loop has
// ended.
void SetDeferredGlobalTexture(ShaderPassContext& context, const char* name, Texture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    context.properties.SetTexture(property, texture);
}

// Null means reflections are not drawn here: DoDeferredRenderLoop then leaves
// kDeferredLoopReflections unset and skips both reflection steps.
Material* GetDeferredReflectionsMaterial()
{
    GraphicsSettings* settings = GetGraphicsSettings();
    if (settings == nullptr || settings->GetBuiltinShaderSettings(kBuiltinShaderDeferredReflections).m_Mode == 0)
        return nullptr;
    return GetBuiltinFeatureMaterial(kBuiltinShaderDeferredReflections, gDeferredReflectionsMaterial, 1);
}

// The LDR camera's last step: the light buffer resolved into the camera target with pass 1 of
// the deferred shading material, between the final-pass events.
void RenderDeferredFinalPass(Camera& camera, Material& material, RenderTexture* cameraTarget, RenderTexture* lightBuffer,
                             RenderSurfaceBase* explicitDepth)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    device.SetFrontFaceWinding(false);
    // A camera without a target texture draws to the back buffer. An explicit depth surface wins
    // over both the target's own depth and the back buffer's.
    RenderSurfaceBase* color = cameraTarget != nullptr ? cameraTarget->GetColorSurface() : device.GetBackBufferColorSurface();
    RenderSurfaceBase* depth = explicitDepth != nullptr
                                   ? explicitDepth
                                   : (cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface());
    RenderTexture::SetActiveSurfaces(1, &color, depth, &cameraTarget, 0, -1, 0, 0);
    // Wireframe would reduce the full-screen blit to triangle edges, so it is switched off here
    // and the saved state is put back at the end.
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    passContext.properties.SetFloat(GetPropertyID("_StencilNonBackground"), 128.0f);
    // The clear has to come after the camera target is bound and before the blit; later it would
    // wipe the lit image.
    camera.Clear(passContext, false);
    ShaderTexturePropertyName lightBufferName(GetPropertyID("_LightBuffer"));
    if (lightBuffer != nullptr)
        passContext.properties.SetTexture(lightBufferName, lightBuffer);
    else
        passContext.properties.SetTextureWithScaleOffset(lightBufferName, GetWhiteTexture(), Vector2f(1, 1), Vector2f(0, 0));
    ExecuteCameraEventCommandBuffers(&camera, kCameraEventBeforeFinalPass);
    ImageEffects_BlitMaterial(passContext, nullptr, cameraTarget, 0, material, 1, 0, -1, Vector2f(1, 1), Vector2f(0, 0));
    ExecuteCameraEventCommandBuffers(&camera, kCameraEventAfterFinalPass);
    device.SetWireframe(wireframe);
}
} // namespace

DeferredRenderLoop::DeferredRenderLoop(RenderLoopContext& context_) : context(&context_)
{
    // Holds a reference on the context for the loop's lifetime; the destructor's Release is its
    // counterpart, which is also why the struct cannot be copied.
    context_.AddRef();
    lightLayers.Init(0);
}

DeferredRenderLoop::~DeferredRenderLoop()
{
    context->Release();
}

void SetDeferredBuiltinVector(const char* name, const Vector4f& value)
{
    WriteBuiltinVector(GetGfxDevice().GetBuiltinParamValues(), GetBuiltinVectorIndex(name), value);
}

void SetDeferredAmbient(LightingServices& lighting)
{
    // The conversion works on a local copy, so the lighting settings keep their gamma-space
    // colour.
    ColorRGBAf sky = lighting.GetAmbientSkyColor();
    if (IsShaderLinearColorSpace())
        sky = ColorRGBAf(ShaderGammaToLinear(sky.r), ShaderGammaToLinear(sky.g), ShaderGammaToLinear(sky.b), sky.a);
    SetDeferredBuiltinVector("tolva_Ambient", Vector4f(sky.r, sky.g, sky.b, sky.a));
}

int32_t GetDeferredSubShader(const RenderObjectData& object, int32_t shaderPath)
{
    // An index already stored in the object is taken as it is, without asking the shader whether
    // that sub-shader has deferred passes.
    if (object.subShaderIndex != -1)
        return object.subShaderIndex;
    const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
    // Only the sub-shader that has deferred passes: a forward-only shader's objects would
    // draw nothing into the G-buffer and be lost.
    return runtime != nullptr ? runtime->GetSubShaderForRenderPath(shaderPath) : -1;
}

void SortDeferredObjects(DeferredRenderLoop& loop)
{
    RenderObjectSortData data;
    data.objects = loop.objects.data();
    data.nodes = loop.context->nodes;
    data.coarseDistanceFirst = UseCoarseDistanceFirst(loop.context->opaqueSortMode, kDeferredHiddenSurfaceRemoval);
    // The objects are sorted in place on a worker; the preparation right after reads them.
    JobWaitHandle fence;
    ScheduleSortRenderObjects(fence, data, loop.objects.begin(), loop.objects.end());
    WaitForJobCompletion(fence);
    loop.sortedOrder.resize_uninitialized(loop.objects.size());
    // The objects themselves were moved into order, so the index list is simply 0, 1, 2 and so on.
    // An index from it is valid for both objects and objectFlags, which must keep the same length.
    std::iota(loop.sortedOrder.begin(), loop.sortedOrder.end(), 0);
}

// Needs loop.leftovers, sortedOrder, mainLightBakes and shadowMaskMode set beforehand. Walking in
// sorted order gives the left-over list that same order; objects are appended, so entries already
// in the list stay.
void PrepareDeferredObjects(DeferredRenderLoop& loop, const DeferredPrepareSettings& settings)
{
    dynamic_array<RenderObjectData>& leftovers = *loop.leftovers;
    leftovers.reserve(loop.objects.size());
    loop.forwardReceivers = false;
    loop.objectFlags.clear();
    loop.objectFlags.resize_initialized(loop.objects.size(), 0);
    LightingServices& lighting = GetLightingServices();
    const Matrix4x4f& view = loop.context->worldToCamera;
    uint32_t layers = 0;
    for (int32_t index : loop.sortedOrder)
    {
        const RenderObjectData& object = loop.objects[size_t(index)];
        const RenderNode& node = loop.context->nodes[object.nodeIndex];
        const int32_t subShader = GetDeferredSubShader(object, loop.shaderPath);
        const Vector3f extent = node.worldBounds.extent;
        // Half the world box's size along the view's depth axis: the absolute values of the view
        // matrix's third row weighted by the extents. With a row of (0.6, 0, 0.8) and extents (1,
        // 2, 3) it is 0.6 + 0 + 2.4 = 3.
        const float reach = std::fabs(view.Get(2, 0)) * extent.x + std::fabs(view.Get(2, 1)) * extent.y + std::fabs(view.Get(2, 2)) * extent.z;
        // Tests the near side of the box, not its centre. At view depth 52 with reach 3 and shadow
        // distance 50, 49 <= 50 keeps the object in range although its centre lies beyond it.
        const bool inShadowRange = object.viewDepth - reach <= settings.shadowDistance;
        const bool receives = inShadowRange && (node.packedSettings & kRendererReceiveShadows) != 0;
        // Done before the split, so left-over receivers widen the bounds too; shadows fitted to
        // the G-buffer objects alone could miss them.
        if (receives)
        {
            loop.receiverBounds.Encapsulate(node.worldBounds.GetMin());
            loop.receiverBounds.Encapsulate(node.worldBounds.GetMax());
        }
        if (subShader == -1)
        {
            leftovers.push_back(object);
            loop.forwardReceivers = loop.forwardReceivers || receives;
            continue;
        }
        // Index 3 is a real lightmap. 0xFFFE is not, yet it differs from kNoLightmapIndex, so such
        // an object still goes forward below when the shadow mask mode is 2.
        const bool realLightmap = node.lightmapIndex < kLightmapIndexReal;
        const int32_t mode = lighting.GetNodeProbeMode(node, realLightmap);
        // Two cases go forward although a deferred sub-shader exists: objects with baked lighting
        // while the main light bakes, and objects with any lightmap index while there is no render
        // target left for the shadow mask.
        const bool forwardOnly = ((realLightmap || mode >= kProbeModeBaked) && loop.mainLightBakes) ||
                                 (node.lightmapIndex != kNoLightmapIndex && loop.shadowMaskMode == 2);
        if (forwardOnly)
        {
            loop.forwardReceivers = loop.forwardReceivers || receives;
            leftovers.push_back(object);
            loop.objectFlags[size_t(index)] |= kDeferredObjectLeftover;
            continue;
        }
        // Shifting a 32-bit value by 32 or more is undefined, so a layer outside the mask adds
        // nothing. Left-overs have already left the iteration, so only G-buffer objects count.
        layers |= node.layer < 32 ? (1u << node.layer) : 0u;
    }
    // Keeps just the layers that some light leaves out and that a G-buffer object uses. With used
    // layers 0x21 and excluded layers 0x20 the map gets 0x20, so scarce stencil bits are not spent
    // on layers nobody needs.
    loop.lightLayers.Init(layers & settings.excludedLayers);
}

uint32_t GetLayersExcludedByLights(const ActiveLightsView& lights)
{
    if (lights.count == 0)
        return 0;
    uint32_t kept = 0xFFFFFFFFu;
    // A zero mask is skipped, since ANDing it in would mark every layer as excluded. Masks
    // 0xFFFFFFFF and 0xFFFFFFDF leave 0xFFFFFFDF, whose complement 0x20 is layer 5. If all masks
    // are zero the result is 0.
    for (int32_t i = 0; i < lights.count; ++i)
        if (lights.lights[i].cullingMask != 0)
            kept &= lights.lights[i].cullingMask;
    return ~kept;
}

int32_t GetDeferredShadowMaskMode(const ActiveLightsView& lights, int32_t maxRenderTargets)
{
    if (!lights.directionalShadowMask && !lights.localShadowMask)
        return 0;
    return maxRenderTargets <= 4 ? 2 : 1;
}

// The entries point into lights.lights, so that array must outlive the list. Pass an empty or
// released list: clearing the entries here does not give their shadow handles back.
void BuildDeferredLightList(DeferredLightList& list, const ActiveLightsView& lights, const CullResults& results,
                            ShadowMapCache* cache, const MinMaxAABB& receiverBounds)
{
    LightingServices& lighting = GetLightingServices();
    const ActiveLight* main = lights.GetMainLight();
    list.entries.clear();
    // The max keeps a count below zero from becoming a huge size in the cast.
    list.entries.reserve(size_t(std::max(0, lights.count - (main != nullptr ? 1 : 0))));
    list.mainLight = DeferredLightEntry();
    for (int32_t i = 0; i < lights.count; ++i)
    {
        const ActiveLight& light = lights.lights[i];
        DeferredLightEntry entry;
        entry.light = &light;
        // The main light is recognised by address, so GetMainLight must return a pointer into this
        // same array. It is handled before the on-screen test and therefore gets its shadows even
        // when it is off screen.
        if (&light == main)
        {
            entry.shadows = lighting.AcquireLightShadows(results, light, cache, receiverBounds);
            list.mainLight = entry;
            continue;
        }
        // Skipped before any shadows are acquired, so an off-screen light leaves no handle to
        // release.
        if (!light.onScreen)
            continue;
        entry.shadows = lighting.AcquireLightShadows(results, light, cache, receiverBounds);
        list.entries.push_back(entry);
    }
}

DeferredLightList::~DeferredLightList()
{
    Release();
}

// Can be called repeatedly: the entries are emptied and the main light reset, so the destructor
// finds nothing left to release a second time.
void DeferredLightList::Release()
{
    LightingServices& lighting = GetLightingServices();
    for (DeferredLightEntry& entry : entries)
        if (entry.shadows != nullptr)
            lighting.ReleaseLightShadows(entry.shadows);
    if (mainLight.shadows != nullptr)
        lighting.ReleaseLightShadows(mainLight.shadows);
    entries.clear();
    mainLight = DeferredLightEntry();
}

Material* GetDeferredShadingMaterial()
{
    // Asks for two passes because the final pass draws with pass 1.
    return GetBuiltinFeatureMaterial(kBuiltinShaderDeferredShading, gDeferredShadingMaterial, 2);
}

void DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque,
                          dynamic_array<RenderObjectData>& leftovers, CullResults& results, RenderTexture*& outDepth,
                          RenderTexture*& outDepthNormals, bool& outDepthResolved)
{
    ShaderPassContext& passContext = GetDefaultPassContext();
    // Declared ahead of the early returns below, so each of them restores the context.
    ScopedDeferredPassContext restore(passContext);
    outDepth = nullptr;
    outDepthNormals = nullptr;
    outDepthResolved = false;
    Camera* camera = context.camera;
    if (camera == nullptr)
        return;
    Material* material = GetDeferredShadingMaterial();
    if (material == nullptr)
        return;
    // Command buffers and event callbacks may destroy the camera.
    const int32_t cameraID = camera->GetInstanceID();
    // Looks the camera up by ID and only compares pointers, so a destroyed camera is never
    // dereferenced. Call it after each step that can run callbacks, before touching camera again.
    auto cameraAlive = [&] { return dynamic_instanceID_cast<Camera>(cameraID) == camera; };
    GfxDevice& device = GetGfxDevice();
    LightingServices& lighting = GetLightingServices();

    DeferredRenderLoop loop(context);
    const BuildSettings* build = GetBuildSettings();
    if (build != nullptr && !build->enableDynamicBatching)
        loop.flags &= uint8_t(~kDeferredLoopDynamicBatching);
    // The sort reorders in place, so it works on a copy and the caller's list keeps its order.
    loop.objects.assign(opaque.begin(), opaque.end());
    loop.leftovers = &leftovers;
    SortDeferredObjects(loop);

    SphericalHarmonicsL2 ambient;
    float realtimeWeight = 1.0f;
    lighting.GetAmbientProbe(ambient, realtimeWeight);
    loop.probes.Init(lighting.GetLightProbeData(), ambient, realtimeWeight);
    lighting.GetLightProbeVolumes(loop.probes.volumes);

    const ActiveLightsView lights = lighting.GetActiveLights(results);
    const ActiveLight* main = lights.GetMainLight();
    // This and the shadow mask mode decide which objects go forward, so both must be set before
    // PrepareDeferredObjects runs.
    loop.mainLightBakes = main != nullptr && main->bakeMode == 1;
    loop.shadowMaskMode = GetDeferredShadowMaskMode(lights, GetGraphicsCaps().maxRenderTargets);
    DeferredPrepareSettings prepare;
    prepare.excludedLayers = GetLayersExcludedByLights(lights);
    // With no shadow culling data the distance is 0, and only boxes reaching the camera plane or
    // behind it still count as in shadow range.
    prepare.shadowDistance = results.shadowCullData != nullptr ? results.shadowCullData->shadowDistance : 0.0f;
    PrepareDeferredObjects(loop, prepare);

    // The ambient and shadow values of the render settings, and the light shadow data the
    // lights are drawn with.
    lighting.ApplyRenderSettingsShaderValues(passContext);
    const Vector4f lightShadowData = lighting.ComputeLightShadowData(results);
    SetDeferredAmbient(lighting);

    RenderTexture* cameraTarget = AsRenderTexture(camera->GetCurrentTargetTexture());
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    Material* reflectionsMaterial = GetDeferredReflectionsMaterial();
    if (reflectionsMaterial != nullptr)
        loop.flags |= kDeferredLoopReflections;
    // Our passes keep the stencil state this loop sets and only pass their reference.
    passContext.applyFlag = false;
    // The last two components are held at 1 while the G-buffer and reflections are drawn; the full
    // shadow data replaces them just before the lights.
    SetDeferredBuiltinVector("tolva_LightmapFade", Vector4f(lightShadowData.x, lightShadowData.y, 1.0f, 1.0f));

    RenderSurfaceBase* explicitDepth = camera->HasExplicitTargetDepth() ? camera->GetTargetDepthBuffer() : nullptr;
    const bool hdr = camera->GetHDR();
    DeferredGBuffer gbuffer;
    RenderDeferredGBuffer(loop, cameraTarget, hdr, explicitDepth, gbuffer);
    // Set before the camera check, so the caller gets the G-buffer depth even when the loop stops
    // there.
    outDepth = gbuffer.targets[0];
    if (!cameraAlive())
        return;

    // The bounds must be final here, because the light list passes them on when it acquires the
    // shadows.
    GrowReceiverBounds(loop.receiverBounds);
    // Its destructor gives the shadows back on every later return, including those for a destroyed
    // camera.
    DeferredLightList lightList;
    BuildDeferredLightList(lightList, lights, results, context.shadowMapCache, loop.receiverBounds);

    // The depth the G-buffer lacks: the left-over objects (all of them when the camera asks
    // for depth, else the shadow receivers a shadowed main directional light needs).
    const bool depthTextures = GetGraphicsCaps().hasDepthTexture;
    if (depthTextures && outDepth != nullptr)
    {
        const bool wantsDepth = (camera->GetDepthTextureMode() & kDepthTextureModeDepth) != 0;
        const bool shadowedDirectional = main != nullptr && main->type == 1 && main->shadowType != 0;
        if (wantsDepth || shadowedDirectional)
        {
            RenderDeferredDepthTexture(context, leftovers, outDepth->GetColorSurface(), gbuffer.depthSurface, wantsDepth);
            if (hdr)
            {
                RenderSurfaceBase* color = cameraTarget != nullptr ? cameraTarget->GetColorSurface() : device.GetBackBufferColorSurface();
                RenderTexture::SetActiveSurfaces(1, &color, gbuffer.depthSurface, &cameraTarget, 0, -1, 0, 0);
            }
        }
        // A null result keeps the first G-buffer target as the depth texture, so outDepth stays
        // usable either way.
        if (RenderTexture* resolved = ResolveDeferredDepth(outDepth->GetWidth(), outDepth->GetHeight(), kFullDepthFormat,
                                                           outDepth->GetColorSurface(), gbuffer.depthSurface, outDepthResolved))
            outDepth = resolved;
    }
    if (depthTextures && outDepth != nullptr)
    {
        // Published after the resolve, so the reflection and light passes sample the texture that
        // is also handed to the caller.
        SetDeferredGlobalTexture(passContext, "_CameraDepthTexture", outDepth);
        SetDeferredGlobalTexture(passContext, "_LastCameraDepthTexture", outDepth);
    }
    static const char* const kGBufferNames[kGBufferMaxTargets] = {"_CameraGBufferTexture0", "_CameraGBufferTexture1",
                                                                  "_CameraGBufferTexture2", "_CameraGBufferTexture3",
                                                                  "_CameraGBufferTexture4"};
    for (int32_t i = 0; i < gbuffer.count; ++i)
    {
        // The light buffer's slot is taken from its own field instead of the targets array. The
        // count must not exceed kGBufferMaxTargets, the length of the name table.
        RenderTexture* texture = i == kGBufferLightBuffer ? gbuffer.lightBuffer : gbuffer.targets[i];
        SetDeferredGlobalTexture(passContext, kGBufferNames[i], texture);
    }

    if ((loop.flags & kDeferredLoopReflections) != 0)
    {
        // The material can be dereferenced because the flag tested above is set only when it is
        // not null.
        RenderTexture* reflections = RenderDeferredReflections(loop, results, *reflectionsMaterial, cameraTarget, hdr);
        if (!cameraAlive())
            return;
        CopyDeferredReflectionsToTarget(loop, *reflectionsMaterial, reflections, gbuffer.lightBuffer, hdr);
    }

    // Must come before the lights, which would otherwise be drawn with the 1, 1 put in for the
    // G-buffer.
    SetDeferredBuiltinVector("tolva_LightmapFade", lightShadowData);
    RenderDeferredLights(loop, lightList, *material, gbuffer, lightShadowData);
    passContext.applyFlag = true;
    if (!cameraAlive())
        return;

    // An HDR camera has no final blit, but both events still fire, so command buffers attached to
    // them run in either mode.
    if (hdr)
    {
        ExecuteCameraEventCommandBuffers(camera, kCameraEventBeforeFinalPass);
        ExecuteCameraEventCommandBuffers(camera, kCameraEventAfterFinalPass);
    }
    else
    {
        RenderDeferredFinalPass(*camera, *material, cameraTarget, gbuffer.lightBuffer, explicitDepth);
    }
    if (!cameraAlive())
        return;
    if ((camera->GetDepthTextureMode() & kDepthTextureModeDepthNormals) != 0 && outDepth != nullptr)
        outDepthNormals = RenderCombinedDepthNormals(outDepth->GetWidth(), outDepth->GetHeight());

    {
        // Binds the camera's own colour and depth again, with the same choice as in the final
        // pass, so later drawing such as the forward left-overs lands in the camera target and not
        // in an intermediate one.
        RenderSurfaceBase* color = cameraTarget != nullptr ? cameraTarget->GetColorSurface() : device.GetBackBufferColorSurface();
        RenderSurfaceBase* depth = explicitDepth != nullptr
                                       ? explicitDepth
                                       : (cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface());
        RenderTexture::SetActiveSurfaces(1, &color, depth, &cameraTarget, 0, -1, 0, 0);
    }
    if (camera->GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);
    // The next drawing starts from the camera's view matrix, normal winding and an unflipped
    // transform sign, whatever the passes above left in the device.
    device.SetViewMatrix(context.worldToCamera);
    device.SetFrontFaceWinding(false);
    RenderNodeBatcher::SetWorldTransformSign(device.GetBuiltinParamValues(), false);
}
