/*
 * Sets up the G-buffer targets and draws the opaque objects into them through jobs.
 * RenderDeferredGBuffer takes the targets from the camera stack, clears them, runs the before
 * event, splits the sorted order into ranges and hands each range to DrawDeferredObjectPasses with
 * a private pass context. That function is also written for the two object passes of the light
 * pre-pass, chosen by the loop's objectPass. The loop is shared by all jobs and only read by them,
 * while what a job changes sits in its own record. The targets and the depth surface must be bound
 * and cleared before the jobs start.
 */
#include "camera/renderloops/DeferredGBuffer.h"

#include <algorithm>
#include <vector>

#include "camera/camera/Camera.h"
#include "camera/lighting/LightingServices.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/rendermanager/RenderManager.h"
#include "camera/renderloops/DeferredShading.h"
#include "camera/renderloops/LightProbeContext.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "core/logging/Log.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/device/GfxStates.h"
#include "gfx/device/RenderSurface.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/helpers/GraphicsHelper.h"
#include "graphics/image/PixelAccess.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/textures/BuiltinTextures.h"
#include "player/settings/PlayerSettings.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Compared with the camera's clear flags below; a camera with this value keeps the existing depth
// and stencil.
constexpr uint32_t kClearFlagsNothing = 4;
// Activation flags: keep the viewport, drop the colour (and depth) contents.
constexpr uint32_t kGBufferActivateColorOnly = 0x1u | 0x4u;
constexpr uint32_t kGBufferActivateAll = 0x1u | 0x4u | 0x8u;
constexpr int32_t kReadWriteDefault = 0;
constexpr int32_t kReadWriteLinear = 1;
constexpr int32_t kFilterPointGBuffer = 0;

// The keyword is looked up by name on the first call only; later calls reuse the stored index.
int32_t GBufferInstancingKeyword()
{
    static const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON");
    return keyword;
}

// One drawing job: a range of the sorted order, its own copy of the pass context.
class DeferredRenderLoopScratch final : public GfxDeviceJobRecord
{
public:
    // Copied from the default context before the jobs start, so keywords and properties changed by
    // one job cannot reach another.
    ShaderPassContext passContext;
    const DeviceStencilState* stencil = nullptr;
    uint32_t first = 0;
    uint32_t last = 0;
    // Nothing to release: the record belongs to the vector in RenderDeferredGBuffer, not to the
    // device.
    void Complete(void*) override {}
};

// Both probes the built-in black cubemap, decoded as a plain texture.
ReflectionProbeSample MakeBlackReflectionProbeSample()
{
    const TextureDecodeValues decode = GetTextureDecodeValues(0, GetActiveColorSpace() == 1);
    ReflectionProbeSample sample;
    for (ReflectionProbeSample::Probe& probe : sample.probes)
    {
        probe.textureID = GetBlackCubeTextureID().m_ID;
        probe.hdrDecode = Vector4f(decode.x, decode.y, decode.z, decode.w);
    }
    return sample;
}

// A material lists its disabled passes as tag IDs, so the pass type is turned into its tag before
// the search. The empty list is tested first to spare the usual material that lookup.
bool MaterialDisablesPass(const SharedMaterialData& material, ShaderPassType type)
{
    if (material.disabledPasses.empty())
        return false;
    const ShaderTagID name = GetShaderPassTypeTagID(type);
    return std::find(material.disabledPasses.begin(), material.disabledPasses.end(), int32_t(name)) != material.disabledPasses.end();
}

// Runs one range. userData is the DeferredRenderLoop common to all jobs and is taken as const,
// since several jobs may read it at once.
void* RenderDeferredGBufferJob(GfxDeviceJobRecord* record, void* userData)
{
    DeferredRenderLoopScratch& job = static_cast<DeferredRenderLoopScratch&>(*record);
    DrawDeferredObjectPasses(*static_cast<const DeferredRenderLoop*>(userData), job.passContext, job.stencil, job.first, job.last);
    return nullptr;
}

struct GBufferSize
{
    int32_t width = 0;
    int32_t height = 0;
};

// The camera target's size: its texture's, else the back buffer's.
GBufferSize GetCameraTargetSize(GfxDevice& device, RenderTexture* cameraTarget)
{
    if (cameraTarget != nullptr)
        return GBufferSize{cameraTarget->GetWidth(), cameraTarget->GetHeight()};
    const RenderSurfaceBase* color = device.GetBackBufferColorSurface();
    // Without a back buffer surface the size is 0 by 0.
    return color != nullptr ? GBufferSize{color->width, color->height} : GBufferSize{};
}

// Returns null when the stack supplies no texture, and the caller stores that null as the target.
// No depth is requested here because all targets share one depth surface.
RenderTexture* MakeGBufferTarget(CameraStackRenderingState& state, const GBufferSize& size, int32_t type, int32_t colorFormat,
                                 int32_t readWrite)
{
    // The stack adds the dynamic-scaling flag itself when its target scales.
    RenderTexture* texture = state.GetOrCreateBuiltinTexture(type, size.width, size.height, 0, colorFormat, 0, readWrite, 1, 0);
    if (texture == nullptr)
        return nullptr;
    texture->SetName(kGBufferTextureName);
    texture->SetFilterMode(kFilterPointGBuffer);
    texture->Create();
    return texture;
}

// A null texture stands for the back buffer, which is how an HDR camera without a target texture
// gets its light buffer surface.
RenderSurfaceBase* ColorSurfaceOf(GfxDevice& device, RenderTexture* texture)
{
    return texture != nullptr ? texture->GetColorSurface() : device.GetBackBufferColorSurface();
}
} // namespace

const DeviceStencilState* CreateGBufferStencilState(GfxDevice& device)
{
    GfxStencilState desc;
    desc.stencilEnable = true;
    desc.readMask = 0xFF;
    desc.writeMask = uint8_t(kGBufferStencilWriteMask);
    desc.front = GfxStencilFace{8, 2, 0, 0};
    // Both faces share one setup, so the stencil result does not depend on the winding of a
    // triangle.
    desc.back = desc.front;
    return device.CreateStencilState(desc);
}

// Combines the object bit, the not-lightmapped bit and at most one layer bit. An object with
// lightmap index 3 and no layer bit gives 0x80; one with index 0xFFFF, a probe mode below baked
// and layer bit 2 gives 0x80 | 0x40 | 0x04 = 0xC4.
uint32_t GetGBufferStencilReference(const RenderNode& node, int32_t probeMode, int32_t layerStencilBit)
{
    uint32_t reference = kGBufferStencilObject;
    if (node.lightmapIndex > 0xFFFDu && probeMode < kProbeModeBaked)
        reference |= kGBufferStencilDynamic;
    // A negative bit means the object's layer has no light-layer slot, and shifting by it would be
    // undefined.
    if (layerStencilBit >= 0)
        reference |= 1u << layerStencilBit;
    return reference;
}

// Walks the range, keeps the per-object values up to date through small caches, and opens a new
// batch whenever the key or the instancing check says the next object cannot join. Several calls
// may run at once on different ranges as long as each has its own passContext.
void DrawDeferredObjectPasses(const DeferredRenderLoop& loop, ShaderPassContext& passContext, const DeviceStencilState* stencil,
                              uint32_t first, uint32_t last)
{
    const RenderLoopContext& context = *loop.context;
    GfxDevice& device = GetGfxDevice();
    // The loop's values stand while no lightmap settings are active; the lighting services
    // write the active settings' decode values over them.
    passContext.properties.SetVector(GetPropertyID("tolva_Lightmap_HDR"), loop.lightmapDecode);
    passContext.properties.SetVector(GetPropertyID("tolva_DynamicLightmap_HDR"), loop.realtimeLightmapDecode);
    GetLightingServices().SetLightmapDecodeValues(passContext);

    // The batcher keeps a pointer to this pass context, and the caches below write their values
    // through the batcher, so all of them have to be set up on the same one.
    RenderNodeBatcher batcher(device, &passContext, context.nodes, (loop.flags & kDeferredLoopDynamicBatching) != 0, true);
    AmbientSHState ambient;
    ambient.Init(batcher, passContext.keywords);
    LightProbeVolumeState probeVolume;
    ResetLightProbeVolumeState(probeVolume, batcher);
    LightmapScaleOffsetState lightmapST;
    lightmapST.Init(batcher);
    LODFadeCache lodFade(batcher);
    ProbesOcclusionCache occlusion;
    ResetProbesOcclusionCache(occlusion, batcher);
    LightingServices& lighting = GetLightingServices();
    const LightmapSetupContext lightmaps = lighting.MakeLightmapSetupContext();
    // With deferred reflections the objects reflect nothing here (the reflections pass adds
    // it): both probes are the black cubemap. Otherwise each node samples its probes.
    const bool reflectionsPass = (loop.flags & kDeferredLoopReflections) != 0;
    ReflectionProbeSampleCache reflections;
    reflections.Init(batcher);
    ReflectionProbeSample defaultReflection;
    // The black sample is applied once for the whole range; the per-node call in the loop is
    // skipped under the same flag, so nothing replaces it.
    if (reflectionsPass)
        reflections.Apply(MakeBlackReflectionProbeSample());
    else
        lighting.GetDefaultReflectionProbeSample(defaultReflection);

    // What each pass sets per object: the G-buffer all of it; the light pre-pass's normals pass
    // only the LOD fade and the reflection probes, its final pass the lighting without probe
    // occlusion or reflection probes (and no stencil).
    const bool normalsPass = loop.objectPass == kPassPrepassBase;
    const bool finalPass = loop.objectPass == kPassPrepassFinal;
    RenderNodeBatchKey lastKey;
    // lastKey means nothing until the first batch is opened, so this flag forces the first drawn
    // pass to set its state.
    bool hasLastKey = false;
    for (uint32_t i = first; i < last; ++i)
    {
        const int32_t index = loop.sortedOrder[i];
        const RenderObjectData& object = loop.objects[size_t(index)];
        const int32_t subShaderIndex = GetDeferredSubShader(object, loop.shaderPath);
        // Leftover objects are excluded here although they remain in the sorted order, so a range
        // may draw fewer objects than it spans.
        if (subShaderIndex < 0 || (loop.objectFlags[size_t(index)] & kDeferredObjectLeftover) != 0)
            continue;
        const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || subShaderIndex >= runtime->GetSubShaderCount())
            continue;
        const RenderNode& node = context.nodes[object.nodeIndex];
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedData;
        if (material == nullptr)
            continue;

        // Holds what must be equal for two objects to share applied state. Scale sign and fade
        // direction belong in it because winding and fade keywords are set only when a batch
        // opens; without them an object would inherit the previous one's.
        RenderNodeBatchKey key;
        key.material = material;
        key.shader = object.shader;
        key.keyWord = uint32_t(subShaderIndex) & kBatchKeySubShaderMask;
        if (node.HasOddNegativeScale())
            key.keyWord |= kBatchKeyOddNegativeScale;
        // A fade of 0.25 sets only the fade bit, -0.25 sets the fade and negative bits, and 0 sets
        // neither.
        if (node.lodFade != 0.0f)
            key.keyWord |= kBatchKeyLODFade | (node.lodFade < 0.0f ? kBatchKeyLODFadeNegative : 0u);
        key.lightmapWord = node.GetLightmapWord();

        const bool realLightmap = node.lightmapIndex < kLightmapIndexReal;
        const int32_t probeMode = lighting.GetNodeProbeMode(node, realLightmap);
        // The normals pass outputs no lighting, so lightmap offsets, ambient probes and probe
        // volumes are left alone.
        if (!normalsPass)
        {
            lightmapST.Apply(node);
            SetupRenderNodeSH(ambient, loop.probes, node, probeMode);
            SetupRenderNodeProbeVolume(probeVolume, loop.probes, node, probeMode);
        }
        lodFade.ApplyValue(node.lodFade);
        // Probe occlusion is requested only for a node without any lightmap, with a probe mode
        // above 1, and only in shadow mask mode 1.
        if (!normalsPass && !finalPass)
            SetupProbeOcclusion(occlusion, loop.probes, node,
                                node.lightmapIndex == kNoLightmapIndex && probeMode > 1 && loop.shadowMaskMode == 1);
        if (!reflectionsPass && !finalPass)
            reflections.SetNodeSample(node, defaultReflection);

        // Objects lit per object (lightmaps, baked or realtime probes) never join an instanced
        // batch. The G-buffer applies its passes with the node's own flags; the light pre-pass
        // applies them with the masked flags, and its final pass masks only for probe lighting.
        const uint32_t instancingFlags =
            GetInstancingCheckFlags(node, probeMode >= kProbeModeBaked || (realLightmap && !finalPass));
        const uint32_t applyFlags = normalsPass || finalPass ? instancingFlags : node.GetBatchingFlags();
        // Layers from 32 up have no slot; -1 makes the stencil reference leave out the layer bit.
        const int32_t layerBit = node.layer < 32 ? loop.lightLayers.slots[node.layer] : -1;
        SubShader& subShader = const_cast<RuntimeShader*>(runtime)->GetSubShader(subShaderIndex);
        if (MaterialDisablesPass(*material, loop.objectPass))
            continue;
        // All passes of the wanted type are drawn, not just the first.
        for (int32_t p = 0; p < subShader.GetPassCount(); ++p)
        {
            ShaderPass& pass = subShader.GetPass(p);
            if (pass.GetPassType() != loop.objectPass)
                continue;
            // The pass is part of the key, so a sub-shader with two matching passes opens a new
            // batch for each of them.
            key.pass = &pass;
            // The light pre-pass's normals also carry the stencil bits the device keeps.
            key.stencilReference = finalPass ? 0u
                                             : GetGBufferStencilReference(node, probeMode, layerBit) |
                                                   (normalsPass ? uint32_t(device.GetExtraStencilRefBits()) : 0u);
            // The order matters: the first object never reads lastKey, and the batcher is asked
            // about instancing only when the keys already match.
            const bool changed = !hasLastKey || CompareBatchKeysWithLightmap(key, lastKey) != kBatchBreakNone ||
                                 batcher.CanAddInstanced(node, instancingFlags) != kBatchBreakNone;
            if (changed)
            {
                // The queued objects must be drawn before anything below changes, or they would be
                // drawn with the next batch's state.
                batcher.Flush();
                lastKey = key;
                hasLastKey = true;
                // Passes the direction of the fade only: 0 for none, -1 or 1 for its sign. The
                // amount itself went through lodFade above.
                SetLODFadeKeywords(passContext.keywords, node.lodFade == 0.0f ? 0 : (node.lodFade < 0.0f ? -1 : 1));
                RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), node.HasOddNegativeScale());
                if (!normalsPass)
                    lighting.SetupDeferredObjectLightmaps(lightmaps, node, loop.shadowMaskMode == 1, passContext);
                // Cleared before the apply, so the value OR'ed into the reference below cannot be
                // left over from an earlier pass.
                passContext.passStencilReference = 0;
                batcher.ApplyShaderPass(passContext, *material, object.shader, pass, p, applyFlags, false);
                // With no stencil state given, the device keeps the one it has and the computed
                // reference is not sent.
                if (stencil != nullptr)
                    device.SetStencilState(stencil, int32_t(key.stencilReference | uint32_t(passContext.passStencilReference)));
            }
            // Runs for each matching pass, whether or not a new batch was opened; the draw itself
            // may wait until the next flush.
            batcher.Add(RenderNodeReference{uint32_t(object.nodeIndex), object.subMesh});
        }
    }
    // The last batch has no successor to flush it, so its objects would be missing without this
    // call.
    batcher.Flush();
    // Leaves the context with instancing off, so that whoever uses it next does not pick up the
    // variant of the last batch.
    passContext.keywords.Disable(GBufferInstancingKeyword());
}


// Needs a current camera stack state and a camera in the loop's context; without either it logs an
// error and leaves out empty. Its steps depend on each other: create targets, clear them, bind the
// full list, run the before event, draw, run the after event.
void RenderDeferredGBuffer(DeferredRenderLoop& loop, RenderTexture* cameraTarget, bool hdr, RenderSurfaceBase* explicitDepth,
                           DeferredGBuffer& out)
{
    // Reset first, so no targets of an earlier frame survive an early return.
    out = DeferredGBuffer();
    RenderLoopContext& context = *loop.context;
    Camera* camera = context.camera;
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    device.SetFrontFaceWinding(false);

    const DeviceStencilState* stencil = CreateGBufferStencilState(device);

    RenderManager* manager = GetRenderManager();
    CameraStackRenderingState* state = manager != nullptr ? manager->GetCurrentCameraStackState() : nullptr;
    if (state == nullptr || camera == nullptr)
    {
        ErrorString("The deferred G-buffer needs a camera render in progress");
        return;
    }
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GBufferSize size = GetCameraTargetSize(device, cameraTarget);
    // Falls back to ARGB32 where the 10-bit format is not supported. The same choice serves target
    // 2 and the separate light buffer.
    const int32_t wideFormat = caps.renderTextureFormatSupported[kRTFormatA2R10G10B10] ? kRTFormatA2R10G10B10 : kRTFormatARGB32;
    out.targets[0] = MakeGBufferTarget(*state, size, kBuiltinRTGBuffer0, kRTFormatARGB32, kReadWriteDefault);
    out.targets[1] = MakeGBufferTarget(*state, size, kBuiltinRTGBuffer1, kRTFormatARGB32, kReadWriteDefault);
    out.targets[2] = MakeGBufferTarget(*state, size, kBuiltinRTGBuffer2, wideFormat, kReadWriteLinear);
    out.targets[3] = hdr ? nullptr : MakeGBufferTarget(*state, size, kBuiltinRTGBuffer3, wideFormat, kReadWriteLinear);
    // An HDR camera lights straight into its own target, so target 3 stays null and this field is
    // the one to read for the light buffer.
    out.lightBuffer = hdr ? cameraTarget : out.targets[3];
    if (loop.shadowMaskMode == 1)
        out.targets[4] = MakeGBufferTarget(*state, size, kBuiltinRTGBuffer4, kRTFormatARGB32, kReadWriteLinear);
    out.count = out.targets[4] != nullptr ? 5 : 4;

    RenderSurfaceBase* colors[kGBufferMaxTargets] = {};
    RenderTexture* textures[kGBufferMaxTargets] = {};
    // Fills all five slots, even those without a texture. A missing shadow mask resolves to the
    // back buffer surface, but count is then 4 and that slot is never bound.
    for (int32_t i = 0; i < kGBufferMaxTargets; ++i)
    {
        textures[i] = i == kGBufferLightBuffer ? out.lightBuffer : out.targets[i];
        colors[i] = ColorSurfaceOf(device, textures[i]);
    }
    // An HDR light buffer is left out of the shared clear, because the camera has drawn its
    // background there and clearing to zero would wipe it.
    const int32_t clearCount = hdr ? 3 : 4;
    out.depthSurface = explicitDepth != nullptr ? explicitDepth
                                                : (cameraTarget != nullptr ? cameraTarget->GetDepthSurface() : device.GetBackBufferDepthSurface());
    if (hdr)
    {
        // Only the background: depth and stencil are cleared with the G-buffer below.
        RenderTexture::SetActiveSurfaces(1, &colors[kGBufferLightBuffer], out.depthSurface, &textures[kGBufferLightBuffer], 0, -1, 0, 0);
        camera->Clear(passContext, true);
    }
    // Depth then survives both the activation, which does not discard it, and the clear, which
    // covers colour only.
    const bool keepDepth = camera->GetClearFlags() == kClearFlagsNothing;
    const uint32_t clearKind = keepDepth ? kGfxClearColor : kGfxClearAll;
    const uint32_t activation = keepDepth ? kGBufferActivateColorOnly : kGBufferActivateAll;
    // The mask is cleared separately because it starts at white while the other targets start at
    // zero. Bit 0x8 is taken out of the activation so that this extra bind does not discard the
    // depth.
    if (out.targets[kGBufferShadowMask] != nullptr)
    {
        RenderTexture::SetActiveSurfaces(1, &colors[kGBufferShadowMask], out.depthSurface, &textures[kGBufferShadowMask], 0, -1, 0,
                                         activation & ~0x8u);
        GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f), 1.0f, 0, passContext);
    }
    const ColorRGBAf clearColor(0.0f, 0.0f, 0.0f, 0.0f);
    if (device.GetStereoImpl().GetSinglePassStereo() == 1)
    {
        // Side-by-side stereo clears each target bound alone, then binds the list.
        for (int32_t i = 0; i < clearCount; ++i)
        {
            RenderTexture::SetActiveSurfaces(1, &colors[i], out.depthSurface, &textures[i], 0, -1, 0, activation);
            GraphicsHelper::Clear(clearKind, clearColor, 1.0f, 0, passContext);
        }
        // Binds with the viewport flag alone: the contents were just cleared one by one and must
        // not be dropped.
        RenderTexture::SetActiveSurfaces(clearCount, colors, out.depthSurface, textures, 0, -1, 0, 0x1u);
    }
    else
    {
        RenderTexture::SetActiveSurfaces(clearCount, colors, out.depthSurface, textures, 0, -1, 0, activation);
        GraphicsHelper::Clear(clearKind, clearColor, 1.0f, 0, passContext);
    }
    // Adds the targets that the shared clear left out. HDR goes from 3 to 4 or 5, non-HDR with a
    // shadow mask from 4 to 5, and non-HDR without one is already fully bound.
    if (clearCount < out.count)
        RenderTexture::SetActiveSurfaces(out.count, colors, out.depthSurface, textures, 0, -1, 0, 0x1u);

    device.SetViewMatrix(context.worldToCamera);
    camera->NotifyStereoDeviceViewport();
    // The ID is read before the event because its command buffers may lead to the camera being
    // destroyed. The lookup afterwards compares pointers without dereferencing the old one, and on
    // a mismatch drawing and the after event are skipped.
    const int32_t cameraID = camera->GetInstanceID();
    ExecuteCameraEventCommandBuffers(camera, kCameraEventBeforeGBuffer);
    if (dynamic_instanceID_cast<Camera>(cameraID) != camera)
        return;

    // One job per range of the sorted objects; even an empty list runs one.
    const int32_t objectCount = int32_t(loop.sortedOrder.size());
    const int32_t parallel = std::max(1, device.GetRenderJobCount());
    // With 100 objects, 4 render jobs and a batch size of 10, perJob is max(10, 100 / 4 + 1) = 26
    // and jobs is 125 / 26 = 4, giving the ranges 0-26, 26-52, 52-78 and 78-100. The batch size
    // keeps short lists from being split into tiny jobs.
    const int32_t perJob = std::max(device.GetRenderJobBatchSize(), objectCount / parallel + 1);
    const int32_t jobs = std::max(1, (objectCount + perJob - 1) / perJob);
    // Copied after the before event, so anything that event left in the default context is seen by
    // the jobs too.
    const ShaderPassContext& source = GetDefaultPassContext();
    // Sized once and never grown, which keeps the addresses stored in pointers valid.
    std::vector<DeferredRenderLoopScratch> records(static_cast<size_t>(jobs));
    std::vector<GfxDeviceJobRecord*> pointers(static_cast<size_t>(jobs), nullptr);
    for (int32_t j = 0; j < jobs; ++j)
    {
        DeferredRenderLoopScratch& record = records[size_t(j)];
        record.passContext.CopyFrom(source);
        record.stencil = stencil;
        // Clamped to the object count, so an empty list gives the single job the range 0 to 0.
        record.first = uint32_t(std::min(objectCount, j * perJob));
        record.last = uint32_t(j == jobs - 1 ? objectCount : std::min(objectCount, (j + 1) * perJob));
        pointers[size_t(j)] = &record;
    }
    // The loop is passed by address, so it must not be changed while jobs are running.
    device.ExecuteJobs(uint32_t(jobs), &RenderDeferredGBufferJob, pointers.data(), &loop, JobWaitHandle());
    ExecuteCameraEventCommandBuffers(camera, kCameraEventAfterGBuffer);
}
