/*
 * Draws the opaque objects twice around a lighting step: first normals and specular into a
 * texture, then, with the lights gathered in a light buffer, the final colour. DoPrePassRenderLoop
 * runs the sequence, and one DeferredRenderLoop carries the sorted objects, their order and the
 * light layers through it. The order is fixed, because the lights read the normals and depth of
 * the first pass and the final pass reads the light buffer. Objects that do not fit this path go
 * to the caller's leftovers list. Camera command buffers run in between and may destroy the
 * camera, so it is looked up again by ID after them.
 */
#include "camera/renderloops/PrePassRenderLoop.h"

#include <cmath>
#include <numeric>

#include "camera/camera/Camera.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredDepthTextures.h"
#include "camera/renderloops/DeferredGBuffer.h"
#include "camera/renderloops/DeferredLights.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture2D.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"

namespace
{
// Outlives a single render: GetPrePassLightMaterial hands the same slot to each lookup of the
// material.
BuiltinShaderMaterialSlot gPrePassLightMaterial;

// No device of this system removes hidden surfaces itself.
constexpr bool kPrePassHiddenSurfaceRemoval = false;
constexpr uint32_t kPrePassClearNothing = 4;
// Activation flags: keep the viewport, drop the colour (and the depth) contents.
constexpr uint32_t kPrePassActivateDropColor = 0x1u | 0x4u;
constexpr uint32_t kPrePassActivateDropAll = 0x1u | 0x4u | 0x8u;
constexpr int32_t kPrePassReadWriteLinear = 1;
constexpr int32_t kPrePassFilterPoint = 0;
constexpr int32_t kPrePassDepthFormat = 2;
constexpr int32_t kPrePassDepthBit = 1;
constexpr int32_t kPrePassDepthNormalsBit = 2;

// A null target stands for the back buffer here and in the two helpers below.
RenderSurfaceBase* PrePassTargetColor(GfxDevice& device, RenderTexture* target)
{
    return target != nullptr ? target->GetColorSurface() : device.GetBackBufferColorSurface();
}

RenderSurfaceBase* PrePassTargetDepth(GfxDevice& device, RenderTexture* target)
{
    return target != nullptr ? target->GetDepthSurface() : device.GetBackBufferDepthSurface();
}

void GetPrePassTargetSize(GfxDevice& device, RenderTexture* target, int32_t& width, int32_t& height)
{
    const RenderSurfaceBase* color = PrePassTargetColor(device, target);
    width = target != nullptr ? target->GetWidth() : (color != nullptr ? color->width : 0);
    // With neither a target nor a back buffer colour surface the size comes out as 0 x 0.
    height = target != nullptr ? target->GetHeight() : (color != nullptr ? color->height : 0);
}

void SetPrePassGlobalTexture(ShaderPassContext& context, const char* name, Texture* texture)
{
    ShaderTexturePropertyName property(GetPropertyID(name));
    context.properties.SetTexture(property, texture);
}

// An LDR light buffer starts white (an unlit pixel multiplies by 1), an HDR one black.
ColorRGBAf PrePassLightBufferClear(bool hdr)
{
    return hdr ? ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f) : ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f);
}

// The light buffer for the first light drawn (camera size, the camera target's depth), or the
// 16 x 16 stand-in when no light drew.
RenderTexture* MakePrePassLightBuffer(DeferredRenderLoop& loop, DeferredGBuffer& target, bool fake)
{
    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr)
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    const bool hdr = loop.context->camera->GetHDR();
    const int32_t format = hdr && !fake ? device.GetDefaultHDRRTFormat() : kRTFormatARGB32;
    // It shares the camera target's depth surface, so it takes the target's size.
    int32_t width = kPrePassFakeLightBufferSize, height = kPrePassFakeLightBufferSize;
    if (!fake)
        GetPrePassTargetSize(device, AsRenderTexture(loop.context->camera->GetCurrentTargetTexture()), width, height);
    RenderTexture* buffer =
        state->GetOrCreateBuiltinTexture(kBuiltinRTPrepassLight, width, height, 0, format, 0, kPrePassReadWriteLinear, 1, 0);
    if (buffer == nullptr)
        return nullptr;
    buffer->SetName(fake ? kPrePassFakeLightBufferName : kPrePassLightBufferName);
    if (!fake)
        buffer->SetFilterMode(kPrePassFilterPoint);
    // Must come before GetColorSurface, whose result is bound as the render target below.
    buffer->Create();
    RenderSurfaceBase* color = buffer->GetColorSurface();
    ShaderPassContext& passContext = GetDefaultPassContext();
    if (fake)
    {
        // Made active on its own: its 16 x 16 size does not match the camera target's depth
        // surface.
        RenderTexture::SetActive(buffer);
        GraphicsHelper::Clear(kGfxClearColor, PrePassLightBufferClear(hdr), 1.0f, 0, passContext);
        // No light drew into the camera target's depth; what it holds need not be kept.
        device.ClearSurfacePendingFlag(target.depthSurface);
        return buffer;
    }
    // The old colour is dropped because the next line clears it, while the depth contents are
    // kept: the lights are drawn against what the normals pass left there.
    RenderTexture::SetActiveSurfaces(1, &color, target.depthSurface, &buffer, 0, -1, 0, kPrePassActivateDropColor);
    GraphicsHelper::Clear(kGfxClearColor, PrePassLightBufferClear(hdr), 1.0f, 0, passContext);
    return buffer;
}
} // namespace

// Each level decides only when the two values differ, so two objects equal at every level compare
// false both ways, as a sort needs. The nodes pointer must be set before the first comparison.
bool RenderObjectPrePassLess::operator()(const RenderObjectData& a, const RenderObjectData& b) const
{
    if (a.sortingKey != b.sortingKey)
        return a.sortingKey < b.sortingKey;
    if (a.renderQueue != b.renderQueue)
        return a.renderQueue < b.renderQueue;
    const RenderNode& na = nodes[a.nodeIndex];
    const RenderNode& nb = nodes[b.nodeIndex];
    const bool batchedA = na.staticBatchSubMeshCount != 0;
    const bool batchedB = nb.staticBatchSubMeshCount != 0;
    // Statically batched objects come before all others of the same key and queue, which keeps
    // them from breaking up the runs of the rest.
    if (batchedA != batchedB)
        return batchedA;
    // These objects return from inside this block, so distance plays no part for them. Ordering by
    // batch and then by first sub-mesh puts the pieces of one static batch next to each other.
    if (batchedA)
    {
        if (a.batchKeyWord != b.batchKeyWord)
            return a.batchKeyWord < b.batchKeyWord;
        if (na.staticBatchIndex != nb.staticBatchIndex)
            return na.staticBatchIndex < nb.staticBatchIndex;
        return na.staticBatchFirstSubMesh < nb.staticBatchFirstSubMesh;
    }
    // When on, the coarse distance outranks lightmap and batch key, trading longer batches for
    // depth order. When off, objects with the same state stay together and distance only breaks
    // ties.
    if (distanceFirst)
    {
        const uint32_t da = CoarseSortDistance(a.sortDistance);
        const uint32_t db = CoarseSortDistance(b.sortDistance);
        if (da != db)
            return da < db;
    }
    if (na.GetLightmapWord() != nb.GetLightmapWord())
        return na.GetLightmapWord() < nb.GetLightmapWord();
    if (a.batchKeyWord != b.batchKeyWord)
        return a.batchKeyWord < b.batchKeyWord;
    if (a.batchAndSubMesh != b.batchAndSubMesh)
        return a.batchAndSubMesh > b.batchAndSubMesh;
    if (a.sortDistance != b.sortDistance)
        return a.sortDistance > b.sortDistance;
    return na.sortPriority > nb.sortPriority;
}

int32_t GetPrePassSubShader(const RenderObjectData& object)
{
    return GetDeferredSubShader(object, kShaderPathPrePass);
}

Material* GetPrePassLightMaterial()
{
    return GetBuiltinFeatureMaterial(kBuiltinShaderLegacyDeferredLighting, gPrePassLightMaterial, kPrePassLightMaterialPasses);
}

// Returns null when there is no camera stack state, camera or texture, and the caller then stops
// the whole loop. A texture that is returned does not prove the camera survived: the command
// buffers after the draws may have destroyed it, so the caller checks again.
RenderTexture* RenderPrePassNormalsSpec(DeferredRenderLoop& loop, RenderTexture* cameraTarget, float shadowDistance,
                                        bool& outReceiverBoundsUsed)
{
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    device.SetFrontFaceWinding(false);
    outReceiverBoundsUsed = false;

    // Objects without a pre-pass sub-shader are left over; the receivers among all grow the
    // receiver bounds (the left-over ones also raise the flag). No light bakes here and no
    // shadow mask target exists, so no object is drawn forward for those.
    DeferredPrepareSettings prepare;
    prepare.shadowDistance = shadowDistance;
    // Copied and put back around the preparation, so that whatever it does to loop.lightLayers
    // does not reach the later passes.
    const BitChannelMap layers = loop.lightLayers;
    PrepareDeferredObjects(loop, prepare);
    loop.lightLayers = layers;
    // Valid only after PrepareDeferredObjects, which goes through the objects.
    outReceiverBoundsUsed = loop.forwardReceivers;

    const DeviceStencilState* stencil = CreateGBufferStencilState(device);

    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr || camera == nullptr)
        return nullptr;
    int32_t width = 0, height = 0;
    GetPrePassTargetSize(device, cameraTarget, width, height);
    // Asked for without depth of its own, since the pass draws against the camera target's depth,
    // and at the target's size so that the two can be bound together.
    RenderTexture* normals =
        state->GetOrCreateBuiltinTexture(kBuiltinRTPrepassNormalsSpec, width, height, 0, kRTFormatARGB32, 0, kPrePassReadWriteLinear, 1, 0);
    if (normals == nullptr)
        return nullptr;
    normals->SetName(kPrePassNormalsTextureName);
    normals->SetFilterMode(kPrePassFilterPoint);
    normals->Create();

    // A camera that clears nothing keeps the target's depth: only the colour is cleared.
    RenderSurfaceBase* color = normals->GetColorSurface();
    // A depth buffer set explicitly on the camera wins over the one of its target.
    RenderSurfaceBase* depth = camera->HasExplicitTargetDepth() ? camera->GetTargetDepthBuffer() : PrePassTargetDepth(device, cameraTarget);
    const bool keepDepth = camera->GetClearFlags() == kPrePassClearNothing;
    // The flags and the clear on the next line must agree. With clear flags 4 the depth is neither
    // dropped nor cleared; with others both happen. Dropping the depth without clearing it would
    // leave the draws testing against undefined values.
    RenderTexture::SetActiveSurfaces(1, &color, depth, &normals, 0, -1, 0, keepDepth ? kPrePassActivateDropColor : kPrePassActivateDropAll);
    GraphicsHelper::Clear(keepDepth ? kGfxClearColor : kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0, passContext);
    device.SetViewMatrix(context.worldToCamera);
    camera->NotifyStereoDeviceViewport();

    // Taken while the camera is known to exist. After the command buffers the pointer may dangle,
    // so it is only compared with the result of the ID lookup, not followed.
    const int32_t cameraID = camera->GetInstanceID();
    ExecuteCameraEventCommandBuffers(camera, kCameraEventBeforeGBuffer);
    if (dynamic_instanceID_cast<Camera>(cameraID) != camera)
        return normals;
    // Selects which shader pass the shared draw function uses. The final pass calls it again over
    // the same objects and order with kPassPrepassFinal.
    loop.objectPass = kPassPrepassBase;
    DrawDeferredObjectPasses(loop, passContext, stencil, 0, uint32_t(loop.sortedOrder.size()));
    ExecuteCameraEventCommandBuffers(camera, kCameraEventAfterGBuffer);
    return normals;
}

// Needs the objects, order and depth left by the normals pass, and accepts a null lightBuffer. If
// the camera dies in the first command buffers, nothing is drawn.
void RenderPrePassFinal(DeferredRenderLoop& loop, RenderTexture* cameraTarget, RenderTexture* lightBuffer, bool hdr)
{
    Camera* camera = loop.context->camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    device.SetFrontFaceWinding(false);
    RenderTexture::SetActive(cameraTarget);
    // SetActive has bound the target's own depth, so an explicit depth buffer needs a second
    // binding with the same colour surface. Activation flags of 0 drop nothing.
    if (camera->HasExplicitTargetDepth())
    {
        RenderSurfaceBase* color = PrePassTargetColor(device, cameraTarget);
        RenderTexture::SetActiveSurfaces(1, &color, camera->GetTargetDepthBuffer(), &cameraTarget, 0, -1, 0, 0);
    }
    // The normals pass's depth stays: the final pass draws over it.
    camera->Clear(passContext, true);
    ShaderTexturePropertyName name(GetPropertyID("_LightBuffer"));
    Texture* buffer = lightBuffer;
    // The substitute equals the clear colour of an unlit buffer: black for HDR, white otherwise.
    // Objects then look as if no light reached them.
    if (buffer == nullptr)
        buffer = hdr ? static_cast<Texture*>(GetBlackTexture()) : static_cast<Texture*>(GetWhiteTexture());
    passContext.properties.SetTextureWithScaleOffset(name, buffer, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
    const int32_t cameraID = camera->GetInstanceID();
    ExecuteCameraEventCommandBuffers(camera, kCameraEventBeforeFinalPass);
    if (dynamic_instanceID_cast<Camera>(cameraID) != camera)
        return;
    loop.objectPass = kPassPrepassFinal;
    // No stencil state is passed here, unlike in the normals pass, because the lights have already
    // been drawn.
    DrawDeferredObjectPasses(loop, passContext, nullptr, 0, uint32_t(loop.sortedOrder.size()));
    ExecuteCameraEventCommandBuffers(camera, kCameraEventAfterFinalPass);
}

// Leaves through several early returns, so the three outputs are cleared first and filled as the
// textures come to exist. The opaque list is only read; sorting works on a copy.
void DoPrePassRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque,
                         dynamic_array<RenderObjectData>& leftovers, CullResults& results, RenderTexture*& outDepth,
                         RenderTexture*& outDepthNormals, bool& outDepthMade)
{
    outDepth = nullptr;
    outDepthNormals = nullptr;
    outDepthMade = false;
    Camera* camera = context.camera;
    if (camera == nullptr)
        return;
    const int32_t cameraID = camera->GetInstanceID();
    // Compares the pointer with the object now found under the ID, so a destroyed camera is
    // noticed without touching its memory.
    auto cameraAlive = [&] { return dynamic_instanceID_cast<Camera>(cameraID) == camera; };
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    LightingServices& lighting = GetLightingServices();

    DeferredRenderLoop loop(context);
    loop.shaderPath = kShaderPathPrePass;
    const BuildSettings* build = GetBuildSettings();
    // Missing build settings leave the loop's default flags as they are.
    if (build != nullptr && !build->enableDynamicBatching)
        loop.flags &= uint8_t(~kDeferredLoopDynamicBatching);
    loop.leftovers = &leftovers;
    SphericalHarmonicsL2 ambient;
    float realtimeWeight = 1.0f;
    lighting.GetAmbientProbe(ambient, realtimeWeight);
    loop.probes.Init(lighting.GetLightProbeData(), ambient, realtimeWeight);
    lighting.GetLightProbeVolumes(loop.probes.volumes);

    // The list is sorted in place; the draw order is then the list order.
    loop.objects.assign(opaque.begin(), opaque.end());
    // Both fields must be set before the sort: the comparison reads the render nodes through
    // less.nodes.
    RenderObjectPrePassLess less;
    less.nodes = context.nodes;
    less.distanceFirst = UseCoarseDistanceFirst(context.opaqueSortMode, kPrePassHiddenSurfaceRemoval);
    IntroSort(loop.objects.begin(), loop.objects.end(), less);
    // The drawing code goes through an index array, so the sorted list gets the identity order:
    // three objects give 0, 1, 2. An empty list gives an empty order.
    loop.sortedOrder.resize_uninitialized(loop.objects.size());
    std::iota(loop.sortedOrder.begin(), loop.sortedOrder.end(), 0);

    // Computed once and used twice, for the lightmap fade here and for the light pass further
    // down, so both work with the same shadow values.
    const Vector4f lightShadowData = lighting.ComputeLightShadowData(results);
    SetDeferredBuiltinVector("tolva_LightmapFade", lightShadowData);
    SetDeferredAmbient(lighting);

    RenderTexture* cameraTarget = AsRenderTexture(camera->GetCurrentTargetTexture());
    // The target must exist before its surfaces and size are read by the passes below.
    if (cameraTarget != nullptr)
        cameraTarget->Create();
    const ActiveLightsView lights = lighting.GetActiveLights(results);
    // Has to be ready before the normals pass, which saves these layers and restores them after
    // preparing the objects.
    loop.lightLayers.Init(GetLayersExcludedByLights(lights));
    // Our passes keep the stencil state this loop sets and only pass their reference.
    passContext.applyFlag = false;

    // Without shadow cull data the distance is 0.
    const float shadowDistance = results.shadowCullData != nullptr ? results.shadowCullData->shadowDistance : 0.0f;
    bool receiverBoundsUsed = false;
    RenderTexture* normals = RenderPrePassNormalsSpec(loop, cameraTarget, shadowDistance, receiverBoundsUsed);
    // A first answer that the depth steps below replace when they get a texture. It is set before
    // the check, so the caller sees the normals texture even when the camera is gone.
    outDepth = normals;
    if (!cameraAlive() || normals == nullptr)
    {
        // The default pass context is shared with other rendering, so the flag turned off above
        // must be turned on again on this exit too.
        passContext.applyFlag = true;
        return;
    }
    // The bounds are complete only after the normals pass has gathered the receivers, and the
    // light list built next depends on them.
    GrowReceiverBounds(loop.receiverBounds);
    DeferredLightList lightList;
    BuildDeferredLightList(lightList, lights, results, context.shadowMapCache, loop.receiverBounds);

    // The depth: the renderer that cannot read the depth buffer draws the base passes' depth
    // into a texture of its own.
    DeferredGBuffer target;
    RenderSurfaceBase* explicitDepth = camera->HasExplicitTargetDepth() ? camera->GetTargetDepthBuffer() : nullptr;
    // The same choice as in the normals pass, so the lights are drawn against the depth that the
    // objects wrote.
    target.depthSurface = explicitDepth != nullptr ? explicitDepth : PrePassTargetDepth(device, cameraTarget);
    RenderSurfaceBase* depthColor = PrePassTargetColor(device, cameraTarget);
    RenderTexture* depthTexture = nullptr;
    int32_t width = 0, height = 0;
    GetPrePassTargetSize(device, cameraTarget, width, height);
    const bool basePassDepth = device.GetRenderer() == kGfxRendererOpenGLES20;
    if (basePassDepth)
    {
        depthTexture = RenderDeferredBasePassDepth(context, loop.objects, loop.sortedOrder, width, height, passContext);
        // On success the later steps switch to this texture's surfaces. On null they stay with
        // those of the camera target.
        if (depthTexture != nullptr)
        {
            outDepth = depthTexture;
            outDepthMade = true;
            depthColor = depthTexture->GetColorSurface();
            target.depthSurface = depthTexture->GetDepthSurface();
        }
    }
    const ActiveLight* main = lights.GetMainLight();
    const bool depthTextures = GetGraphicsCaps().hasDepthTexture;
    const bool wantsDepth = (camera->GetDepthTextureMode() & kPrePassDepthBit) != 0;
    // Runs for a camera that asks for depth, or for a shadowed main light of type 1 even if the
    // camera does not. In the second case wantsDepth is passed as false.
    if (depthTextures && (wantsDepth || (main != nullptr && main->type == 1 && main->shadowType != 0)))
        RenderDeferredDepthTexture(context, leftovers, depthColor, target.depthSurface, wantsDepth);
    // Comes after the leftovers' depth has been drawn, so the copy contains it. outDepthMade
    // follows resolved, so a copy can be returned and still be reported as not made.
    if (!basePassDepth)
    {
        bool resolved = false;
        if (RenderTexture* copy = ResolveDeferredDepth(width, height, kPrePassDepthFormat, depthColor, target.depthSurface, resolved))
        {
            outDepth = copy;
            depthTexture = copy;
            outDepthMade = resolved;
        }
    }

    // The light buffer pass reads depth, normals and stencil.
    Material* lightMaterial = GetPrePassLightMaterial();
    // Stays null without a light material, and the final pass then uses its plain substitute
    // texture.
    RenderTexture* lightBuffer = nullptr;
    if (lightMaterial != nullptr)
    {
        // Both names are set before the lights are drawn, since the light shaders look the depth
        // up by name.
        if (depthTextures && depthTexture != nullptr)
        {
            SetPrePassGlobalTexture(passContext, "_CameraDepthTexture", depthTexture);
            SetPrePassGlobalTexture(passContext, "_LastCameraDepthTexture", depthTexture);
        }
        // The normals take slot 2 of the record, which is how they reach RenderDeferredLights.
        target.targets[2] = normals;
        DeferredLightPassSettings settings;
        settings.legacy = true;
        // The light pass calls this when it needs the buffer and leaves the result in
        // target.lightBuffer, which is read back after the call.
        settings.makeLightBuffer = &MakePrePassLightBuffer;
        RenderDeferredLights(loop, lightList, *lightMaterial, target, lightShadowData, settings);
        lightBuffer = target.lightBuffer;
    }
    // Restored before the camera check, so the early return below also leaves the shared context
    // as other rendering expects it.
    passContext.applyFlag = true;
    if (!cameraAlive())
        return;
    // Waits until the lights are done, because they read the stencil written by the normals pass.
    if (camera->GetClearStencilAfterLightingPass())
        device.Clear(kGfxClearStencil, ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f), 1.0f, 0);

    RenderPrePassFinal(loop, cameraTarget, lightBuffer, camera->GetHDR());
    if (!cameraAlive())
        return;
    // Checked after the final pass, so command buffers that changed the camera's depth mode on the
    // way are taken into account.
    if ((camera->GetDepthTextureMode() & kPrePassDepthNormalsBit) != 0)
    {
        outDepthNormals = RenderCombinedDepthNormals(width, height);
        // Building the combined texture moves the active render target, so the camera's own is put
        // back for what follows.
        RenderTexture::SetActive(cameraTarget);
    }
    // The passes above may have changed the view matrix and winding; the code that runs next gets
    // the camera's own view again.
    device.SetViewMatrix(context.worldToCamera);
    device.SetFrontFaceWinding(false);
    lightList.Release();
}
