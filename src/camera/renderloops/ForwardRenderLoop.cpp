/*
 * Draws one list of objects with forward lighting, from choosing their shader passes to issuing
 * the draws on device jobs. DoForwardShaderRenderLoop drives it in a fixed order: the constructor
 * copies the objects, PrepareObjects computes lights and builds the pass list, SortPasses starts
 * sorting that list, and PerformRendering draws shadow maps and then the passes. Per-object
 * results sit in arrays parallel to m_Objects, and pass entries point back to them by object
 * index, so sorting the passes leaves those arrays valid. The sort may still run while shadow maps
 * are drawn, so code that reads the sorted list first waits on m_SortFence. RenderJob runs once
 * per range of sorted passes, with its own pass context, batcher and caches, while the loop's
 * arrays are shared between jobs.
 */
#include "camera/renderloops/ForwardRenderLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>
#include <cstring>
#include <optional>

#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventCommandBuffers.h"
#include "camera/commandbuffers/RenderEventCommandBuffers.h"
#include "camera/culling/CullResults.h"
#include "camera/lighting/ShadowKeywords.h"
#include "camera/renderloops/PerObjectCaches.h"
#include "camera/renderloops/RenderNodeBatcher.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "gfx/caps/GraphicsCaps.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/RenderNode.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/scene/SetupObjectMatrix.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"
#include "shaders/runtime/SubShader.h"
#include "shaders/tags/ShaderTags.h"

namespace
{
// Render paths of a shader's sub-shader table.
constexpr int32_t kShaderPathVertexLit = 0;
constexpr int32_t kShaderPathVertexLitLightmapped = 1;
constexpr int32_t kShaderPathForward = 2;
// The camera type whose draws are never instanced.
constexpr int32_t kCameraTypeNoInstancing = 4;
// No device of this system removes hidden surfaces itself, so opaque objects go front to back.
constexpr bool kDeviceHasHiddenSurfaceRemoval = false;
// Lightmap indices below this name a lightmap.
constexpr uint16_t kNoLightmap = 0xFFFE;

int32_t InstancingKeyword()
{
    // A function-local static is initialised once even when several jobs arrive here together, so
    // the name is looked up a single time.
    static const int32_t keyword = ShaderKeywordMap::GetOrCreateKeyword("INSTANCING_ON");
    return keyword;
}

// Whether a light block lights the same way as another (same main light, counts and lights,
// fades within 1e-6).
bool SameLighting(const ForwardLightsBlock& a, const ForwardLightsBlock& b)
{
    // A NaN fade compares as different even from itself, so it starts a new batch instead of
    // joining one. Fades of 0.5 and 0.5000005 count as equal; 0.5 and 0.50001 do not.
    auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-6f; };
    return a.mainLight == b.mainLight && a.additiveLightCount == b.additiveLightCount && a.vertexLightCount == b.vertexLightCount &&
           a.lightsKey == b.lightsKey &&
           near(a.mainLightFade, b.mainLightFade) && near(a.lastAdditiveFade, b.lastAdditiveFade) &&
           near(a.lastVertexFade, b.lastVertexFade);
}

// 0 when the draw state and the lights equal the last drawn ones; else the key's break
// reason, or 7 when only the lighting differs (or the last object had no lights block).
int32_t ForwardLightingDiffers(const RenderNodeBatchKey& key, const RenderNodeBatchKey& lastKey, const ForwardLightsBlock& block,
                               const ForwardLightsBlock* lastBlock)
{
    // The key is compared first, so its break reason wins over the lighting's 7 when both differ.
    const int32_t differs = CompareBatchKeys(key, lastKey);
    if (differs != kBatchBreakNone)
        return differs;
    // The null test comes first because SameLighting dereferences the last block.
    return lastBlock == nullptr || !SameLighting(block, *lastBlock) ? 7 : kBatchBreakNone;
}

// A device job's record: its range and its own copy of the pass context.
class ForwardShaderRenderLoopScratch final : public GfxDeviceJobRecord
{
public:
    // Which sorted passes this job draws, and the queue and custom-draw position it starts from.
    ForwardShaderRenderLoop::JobRange range;
    // Drawing changes keywords and values in the context, so jobs sharing one would overwrite each
    // other's state.
    ShaderPassContext passContext;
    void Complete(void*) override {}
};

// The bridge from the device's job callback to RenderJob. The user data is the loop itself, shared
// by the jobs of one ExecuteJobs call; the record is what differs between them.
void* RenderForwardObjectsJob(GfxDeviceJobRecord* record, void* userData)
{
    ForwardShaderRenderLoopScratch& job = static_cast<ForwardShaderRenderLoopScratch&>(*record);
    static_cast<ForwardShaderRenderLoop*>(userData)->RenderJob(job.range, job.passContext);
    return nullptr;
}
} // namespace

// Decides whether a pass takes part in drawing an object, by quality setting, light mode and the
// material's own list of disabled passes. PrepareObjects calls it twice per pass, to count and to
// collect, and both calls must get the same arguments or the flags put on the entries would not
// match the list.
bool IsForwardPassUsable(bool softVegetation, uint32_t passFlags, int32_t lightMode, bool lightmapped, bool vertexLit,
                         bool hasAdditiveLights, const SharedMaterialData* material)
{
    if ((passFlags & kPassFlagSoftVegetation) != 0 && !softVegetation)
        return false;
    // A vertex-lit object draws one of the two vertex modes: kPassVertex without a lightmap,
    // kPassVertexLM with one. Modes numbered above kPassVertexLM are refused, while the remaining
    // lower ones pass.
    if (vertexLit)
    {
        if (lightMode == kPassVertex && lightmapped)
            return false;
        if (lightMode == kPassVertexLM && !lightmapped)
            return false;
        if (lightMode > kPassVertexLM)
            return false;
    }
    else
    {
        // The range test must come before the shift, since shifting a 32-bit value by a negative
        // amount or by 32 or more is undefined. The mask then lets through three modes: always,
        // forward base and forward add.
        if (lightMode < 0 || lightMode >= 32 || ((1u << lightMode) & ((1u << kPassAlways) | (1u << kPassForwardBase) | (1u << kPassForwardAdd))) == 0)
            return false;
        // An additive pass is drawn once per additive light, so without such lights its entry
        // would draw nothing.
        if (lightMode == kPassForwardAdd && !hasAdditiveLights)
            return false;
    }
    // A null material disables nothing here, and an empty list skips the tag lookup.
    if (material != nullptr && !material->disabledPasses.empty())
    {
        const ShaderTagID name = GetShaderPassTypeTagID(ShaderPassType(lightMode));
        for (int32_t disabled : material->disabledPasses)
            if (disabled == name)
                return false;
    }
    return true;
}

// Splits the passes into ranges of equal size, the last one possibly shorter. With 100 passes, 4
// parallel jobs and a minimum of 10, a job takes max(10, 100 / 4 + 1) = 26 passes, and (100 + 25)
// / 26 gives 4 jobs. With 5 passes the minimum wins: 10 per job and 1 job.
int32_t ComputeForwardJobCount(int32_t passCount, int32_t parallelJobs, int32_t minimumPerJob, bool single, int32_t& passesPerJob)
{
    const int32_t jobs = single ? 1 : std::max(1, parallelJobs);
    // Adding 1 to the rounded-down quotient keeps the job count from exceeding the number of
    // parallel jobs, and keeps the divisor below at 1 or more when there are passes.
    passesPerJob = single ? std::max(passCount, 1) : std::max(minimumPerJob, passCount / jobs + 1);
    // An empty list still gets one job, because the last job also runs the custom-draw nodes that
    // remain after the passes.
    if (passCount <= 0)
        return 1;
    return (passCount + passesPerJob - 1) / passesPerJob;
}

// Copies the objects instead of referring to the caller's array, since PrepareObjects writes the
// chosen sub-shader index into them.
ForwardShaderRenderLoop::ForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects,
                                                 bool opaque)
    : m_Context(&context), m_Opaque(opaque), m_Objects(kMemTempJobAlloc), m_Blocks(kMemTempJobAlloc),
      m_ObjectFlags(kMemTempJobAlloc), m_Passes(kMemTempJobAlloc), m_GrabNames(kMemTempJobAlloc)
{
    // Paired with the Release in the destructor, so the context outlives the loop.
    context.AddRef();
    m_Objects.assign(objects.begin(), objects.end());
    SphericalHarmonicsL2 ambient;
    float realtimeWeight = 1.0f;
    LightingServices& lighting = GetLightingServices();
    lighting.GetAmbientProbe(ambient, realtimeWeight);
    // The ambient probe and its weight must be fetched before this call, which takes them.
    // RenderJob later uses m_Probes for ambient light and probe volumes.
    m_Probes.Init(lighting.GetLightProbeData(), ambient, realtimeWeight);
    lighting.GetLightProbeVolumes(m_Probes.volumes);
}

ForwardShaderRenderLoop::~ForwardShaderRenderLoop()
{
    // A sort still running writes into the pass list.
    WaitForJobCompletion(m_SortFence);
    // Shadow maps are held until here because the jobs sample them through the entries'
    // shadowTexture.
    ReleaseShadowData();
    m_Context->Release();
}

// Gives back the shadows of the main entry and of the list. Pointers are set to null as they are
// released, so a second call releases nothing twice.
void ForwardShaderRenderLoop::ReleaseShadowData()
{
    LightingServices& lighting = GetLightingServices();
    if (m_MainShadow.shadows != nullptr)
        lighting.ReleaseLightShadows(m_MainShadow.shadows);
    m_MainShadow.shadows = nullptr;
    for (ForwardShadowLight& entry : m_ShadowLights)
    {
        if (entry.shadows != nullptr)
            lighting.ReleaseLightShadows(entry.shadows);
        entry.shadows = nullptr;
    }
}

// Fetches the shadows for the lights gathered by PrepareObjects. It must run after the object loop
// there, when the receiver bounds have taken in the last object.
void ForwardShaderRenderLoop::PrepareShadowLights(const CullResults& results)
{
    // The main light is dropped when it has neither cached shadows nor casters.
    PrepareForwardShadowLight(m_MainShadow, results, m_Context->shadowMapCache);
    // A null light makes FindShadowLight and RenderLightShadowMap pass over the main entry from
    // here on.
    if (m_MainShadow.shadows == nullptr)
        m_MainShadow.light = nullptr;
    // The main light can also be in the list: an earlier object may have added it as an additive
    // light before a later object made it the main one. Skipping that entry avoids preparing the
    // same light's shadows twice. If the main light was dropped just above, its list entry is
    // prepared on its own.
    for (ForwardShadowLight& entry : m_ShadowLights)
        if (entry.light != m_MainShadow.light)
            PrepareForwardShadowLight(entry, results, m_Context->shadowMapCache);
}

// Draws or fetches the map of each gathered light, then puts the camera's setup back. The
// soft-shadow and receiver flags and m_ShadowFade set here are read later by RenderJob, so this
// must finish before the jobs start.
void ForwardShaderRenderLoop::RenderShadowMaps(uint32_t renderFlags)
{
    LightingServices& lighting = GetLightingServices();
    ShaderPassContext& passContext = GetDefaultPassContext();
    ClearShadowKeywords(passContext.keywords);
    const bool soft = lighting.AreSoftShadowsEnabled();
    // The bit is cleared and then set again, so a value left from before cannot survive.
    m_Flags = uint8_t((m_Flags & ~kForwardLoopSoftShadows) | (soft ? kForwardLoopSoftShadows : 0));
    // After PrepareShadowLights a main light that is not null has shadows, so testing the light is
    // enough; list entries may lack shadows and are tested for them.
    bool any = m_MainShadow.light != nullptr;
    for (const ForwardShadowLight& entry : m_ShadowLights)
        any = any || entry.shadows != nullptr;
    // RenderJob treats no node as a receiver without this flag, whatever the node's own flags say.
    if (any)
        m_Flags |= kForwardLoopShadowReceivers;
    if (m_Results != nullptr)
        m_ShadowFade = lighting.ComputeLightShadowData(*m_Results);
    const GraphicsSettings* settings = GetGraphicsSettings();
    // Without graphics settings, screen-space shadows stay off and receivers sample the lights'
    // maps directly.
    const bool screenSpace =
        settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().shaderHardwareTier).useCascadedShadowMaps;
    RenderLightShadowMap(m_MainShadow, soft, screenSpace);
    for (ForwardShadowLight& entry : m_ShadowLights)
        RenderLightShadowMap(entry, soft, screenSpace);
    if (any)
    {
        // Shadow drawing changes the view matrix and the pass context, so the camera is set up
        // again before the objects are drawn.
        if (m_Context->camera != nullptr)
            m_Context->camera->SetupRender(passContext, renderFlags | 4u);
        // The keywords of the last light would otherwise stay on for draws that receive no
        // shadows.
        ClearShadowKeywords(passContext.keywords);
    }
}

// Gets one light's map and receiver matrix, and for the light type that supports it also collects
// the shadows in screen space. Some paths return with the light's keywords still on;
// RenderShadowMaps clears them after the last light.
void ForwardShaderRenderLoop::RenderLightShadowMap(ForwardShadowLight& entry, bool soft, bool screenSpace)
{
    if (entry.light == nullptr || entry.shadows == nullptr)
        return;
    LightingServices& lighting = GetLightingServices();
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    const ActiveLight& light = *entry.light;
    SetLightShadowKeywords(passContext.keywords, light.type, light.shadowType, m_ShadowProjection, false, soft);
    device.SetViewMatrix(m_Context->worldToCamera);
    {
        // A map drawn now serves both stereo eyes.
        std::optional<MonoCameraMatricesScope> mono;
        // The optional is filled only for a map that must be drawn, and the scope ends before the
        // collecting step, which needs the normal camera matrices again.
        if (!entry.cached)
            mono.emplace(*m_Context);
        entry.shadowTexture = lighting.PrepareLightShadows(entry.shadows, light, passContext, true);
    }
    entry.worldToShadow = lighting.GetLightShadowMatrix(entry.shadows);
    // Lights that are not collected keep the map from PrepareLightShadows as their receiver
    // texture.
    if (!screenSpace || entry.shadowTexture == nullptr || light.type != 1)
    {
        ClearShadowKeywords(passContext.keywords);
        return;
    }
    // A mono camera's cached map was collected when it was drawn.
    const bool stereo = m_Context->camera != nullptr && m_Context->camera->RendersBothStereoEyes();
    if (entry.cached && !stereo)
        return;
    // The same keywords as above but with the collecting argument set to true, so they must be set
    // again after the map is drawn.
    SetLightShadowKeywords(passContext.keywords, light.type, light.shadowType, m_ShadowProjection, true, soft);
    // In mono the collected map replaces the light's map, which the pass gave back (without
    // a collected map the receivers draw unshadowed). In stereo the receivers keep the
    // cascaded map; the lighting library holds the collected one until the light's shadows
    // are released.
    Texture* collected = lighting.RenderScreenSpaceShadows(entry.shadows, light, entry.shadowTexture, passContext);
    if (!stereo)
        entry.shadowTexture = collected;
}

// Picks each object's sub-shader, computes its lights, marks shadow receivers and appends its
// usable passes to m_Passes. The order inside the loop matters: the sub-shader sets flags that the
// light computation reads, and the light counts then decide whether an additive pass is usable.
void ForwardShaderRenderLoop::PrepareObjects(const CullResults* results)
{
    const QualitySettings* quality = GetQualitySettings();
    int32_t pixelLightLimit = quality != nullptr ? quality->GetCurrent().pixelLightCount : 0;
    m_SoftVegetation = GetSoftVegetation();
    // Rendering path 0 draws the whole list vertex lit, so the pixel light limit drops to 0 and
    // shadows stay off.
    m_VertexLitOnly = results != nullptr && results->sceneCullingParameters.renderingPath == 0;
    if (m_VertexLitOnly)
        pixelLightLimit = 0;
    m_PixelLightLimit = pixelLightLimit;
    // Kept as a plain pointer and read again by the jobs, so the cull results must outlive the
    // rendering.
    m_Results = results;

    LightingServices& lighting = GetLightingServices();
    // Shadows only for the opaque list, when the build, device and quality level allow them.
    m_ShadowsEnabled = m_Opaque && !m_VertexLitOnly && results != nullptr && results->shadowCullData != nullptr &&
                       lighting.AreShadowsEnabled();
    m_ShadowProjection = quality != nullptr ? quality->GetCurrent().shadowProjection : 1;
    const float shadowDistance = m_ShadowsEnabled ? results->shadowCullData->shadowDistance : 0.0f;
    // These arrays are sized in step with m_Objects and indexed by object, so skipped objects keep
    // their defaults.
    m_Blocks.resize_initialized(m_Objects.size());
    m_ObjectFlags.resize_initialized(m_Objects.size(), 0);
    // -1 marks an object whose additive lights were not collected; SetupAdditiveLightShadows then
    // gives it no shadows.
    m_AdditiveFirst.resize_initialized(m_Objects.size(), -1);
    m_AdditiveLights.clear();
    // Additive lights cast shadows only when the build has local light shadows.
    const BuildSettings* build = GetBuildSettings();
    const bool localShadows = build == nullptr || build->hasLocalLightShadows;
    m_Passes.clear();
    m_Passes.reserve(m_Objects.size());
    // The camera being rendered, asked once the first grab pass needs it.
    GrabCameraState grabCamera;
    // Three states: -1 not asked yet, 0 no current camera, 1 grabCamera is filled.
    int32_t grabCameraKnown = -1;
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        RenderObjectData& object = m_Objects[i];
        const RenderNode& node = m_Context->nodes[object.nodeIndex];
        // Index 0 names a lightmap, while 0xFFFE and 0xFFFF do not.
        const bool lightmapped = node.lightmapIndex < kNoLightmap;
        uint32_t flags = lightmapped ? kForwardObjectLightmapped : 0u;
        flags |= uint32_t(lighting.GetNodeProbeMode(node, lightmapped) & 7) << kForwardObjectProbeModeShift;

        const RuntimeShader* runtime = object.shader != nullptr ? object.shader->GetRuntimeShader() : nullptr;
        // Without a runtime shader the object adds no pass entries and so is never drawn, but it
        // keeps its place so that indices stay in step.
        if (runtime == nullptr)
        {
            object.subShaderIndex = -1;
            continue;
        }
        int32_t subShader = object.subShaderIndex;
        // An index already set on the object is kept, and the object then counts as forward lit.
        // For -1 the forward path is tried first; if it is missing or the list is vertex lit only,
        // the lightmapped or plain vertex-lit path is taken and the flag records it.
        if (subShader == -1)
        {
            subShader = m_VertexLitOnly ? -1 : runtime->GetSubShaderForRenderPath(kShaderPathForward);
            if (subShader == -1)
            {
                subShader = runtime->GetSubShaderForRenderPath(lightmapped ? kShaderPathVertexLitLightmapped : kShaderPathVertexLit);
                flags |= kForwardObjectVertexLit;
            }
        }
        object.subShaderIndex = int16_t(subShader);
        // This also catches a shader that has none of the paths: its index is still -1 and the
        // object adds no passes.
        if (subShader < 0 || subShader >= runtime->GetSubShaderCount())
            continue;
        const SubShader& sub = const_cast<RuntimeShader*>(runtime)->GetSubShader(subShader);
        const bool vertexLit = (flags & kForwardObjectVertexLit) != 0;
        if (!vertexLit)
        {
            // Both flags must be set before ComputeForwardObjectLights, which receives them, so
            // that lights fit the passes this sub-shader has.
            if (sub.IsForwardBaseOnlyDirectional())
                flags |= kForwardObjectOnlyDirectional;
            if (!sub.HasForwardAdd())
                flags |= kForwardObjectNoAdditivePass;
        }
        lighting.ComputeForwardObjectLights(node, results, flags, pixelLightLimit, m_Blocks[i]);
        // The distance is the depth of the bounds' centre along the view direction, not the length
        // of the line to it. With the camera at the origin looking along +z and a shadow distance
        // of 50, a centre at (40, 0, 45) receives shadows and one at (0, 0, 60) does not, even if
        // its bounds reach closer than 50.
        if (m_ShadowsEnabled && (node.packedSettings & kRendererReceiveShadows) != 0 &&
            Dot(node.worldBounds.center - results->shadowCullData->cameraPosition, results->shadowCullData->viewDirection) <=
                shadowDistance)
        {
            flags |= kForwardObjectShadowReceiver;
            const ActiveLight* main = lighting.GetForwardLightRecord(m_Results, m_Blocks[i].mainLight);
            if (main != nullptr && main->shadowType != 0)
            {
                // The first shadow-casting main light found becomes the main shadow light for the
                // whole list. Objects with another main light put theirs into m_ShadowLights.
                if (m_MainShadow.light == nullptr)
                    m_MainShadow.light = main;
                if (main == m_MainShadow.light)
                {
                    // Taking in both corners grows the bounds over the full box of this receiver.
                    m_MainShadow.receiverBounds.Encapsulate(node.worldBounds.GetMin());
                    m_MainShadow.receiverBounds.Encapsulate(node.worldBounds.GetMax());
                }
                else
                {
                    AddShadowReceiverBounds(m_ShadowLights, node.worldBounds, *main, m_Context->worldToCamera, shadowDistance);
                }
            }
            // The lights are recorded for every receiver that has some, but shadow entries are
            // made only when both the build and the sub-shader support them.
            if (m_Blocks[i].additiveLightCount > 0)
                CollectAdditiveShadowLights(i, node, flags, localShadows && sub.HasForwardAddShadows(), shadowDistance);
        }
        m_ObjectFlags[i] = uint8_t(flags);

        // Which passes draw; counting stops once more than one does.
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedData;
        const bool additive = m_Blocks[i].additiveLightCount > 0;
        int32_t usable = 0;
        // Only "none", "one" and "several" matter here, so the walk can stop at two.
        for (int32_t p = 0; p < sub.GetPassCount() && usable < 2; ++p)
        {
            const ShaderPass& pass = sub.GetPass(p);
            if (IsForwardPassUsable(m_SoftVegetation, pass.GetPassFlags(), pass.GetPassType(), lightmapped, vertexLit, additive, material))
                ++usable;
        }
        bool first = true;
        for (int32_t p = 0; p < sub.GetPassCount(); ++p)
        {
            ShaderPass& pass = const_cast<SubShader&>(sub).GetPass(p);
            if (!IsForwardPassUsable(m_SoftVegetation, pass.GetPassFlags(), pass.GetPassType(), lightmapped, vertexLit, additive, material))
                continue;
            ForwardPassEntry entry;
            entry.pass = &pass;
            entry.objectIndex = int32_t(i);
            // Packs the pass index into the low byte and the light mode above it, each cut to 8
            // bits. RenderJob unpacks both.
            entry.flags = uint32_t(p & 0xFF) | (uint32_t(pass.GetPassType() & 0xFF) << kForwardPassLightModeShift);
            if (first)
                entry.flags |= kForwardPassFirst;
            // Tells the batcher in ApplyShaderPass that the node is drawn by more than one pass.
            // It has to be known before the first entry is written, hence the counting walk above.
            if (usable > 1)
                entry.flags |= kForwardPassSeveral;
            if ((flags & (kForwardObjectLightmapped | (0x3u << 3))) != 0)
                entry.flags |= kForwardPassLightmappedOrProbes;
            if (pass.GetKind() == kShaderPassGrab)
            {
                // Only the first grab pass of a texture copies the target.
                if (std::find(m_GrabNames.begin(), m_GrabNames.end(), pass.GetGrabTextureName()) == m_GrabNames.end())
                {
                    m_GrabNames.push_back(pass.GetGrabTextureName());
                    entry.flags |= kForwardPassGrabCopy;
                    // Makes ExecuteJobs use a single job, so the copy and the draws around it stay
                    // in list order.
                    m_Flags |= kForwardLoopGrabCopy;
                }
                if (grabCameraKnown == -1)
                    grabCameraKnown = GetGrabPassCamera().GetCurrentCamera(grabCamera) ? 1 : 0;
                // Without a camera, or a texture, the pass binds nothing when drawn.
                if (grabCameraKnown == 1)
                    GrabPass::Prepare(m_GrabTextures, pass, grabCamera, GetDefaultPassContext());
            }
            m_Passes.push_back(entry);
            first = false;
        }
    }
    // Waits for the end of the loop because the receiver bounds keep growing until the last
    // object.
    if (m_ShadowsEnabled)
        PrepareShadowLights(*results);
}

// Stores one object's additive lights as a run in m_AdditiveLights. If 4 slots are taken and the
// object has 3 lights, its run starts at 4 and light 2 is in slot 6. SetupAdditiveLightShadows
// looks lights up by the same position, so the flags and the limit given here must match those
// RenderJob passes to SetupForwardAddLight.
void ForwardShaderRenderLoop::CollectAdditiveShadowLights(size_t object, const RenderNode& node, uint32_t flags, bool collect,
                                                          float shadowDistance)
{
    LightingServices& lighting = GetLightingServices();
    const int32_t count = m_Blocks[object].additiveLightCount;
    const size_t first = m_AdditiveLights.size();
    m_AdditiveLights.resize_initialized(first + size_t(count), nullptr);
    m_AdditiveFirst[object] = int32_t(first);
    // The pointer is taken after the resize, which may move the array. Slots the call leaves
    // unfilled stay null.
    lighting.GetForwardAddLights(node, m_Results, flags, m_PixelLightLimit, m_AdditiveLights.data() + first, count);
    if (!collect)
        return;
    for (int32_t j = 0; j < count; ++j)
    {
        const ActiveLight* light = lighting.GetForwardLightRecord(m_Results, m_AdditiveLights[first + size_t(j)]);
        // The main shadow light already has an entry of its own, and a light without a shadow
        // culling index gets none.
        if (light != nullptr && light->shadowType != 0 && light->shadowCullingIndex >= 0 && light != m_MainShadow.light)
            AddShadowReceiverBounds(m_ShadowLights, node.worldBounds, *light, m_Context->worldToCamera, shadowDistance);
    }
}

// Matches by address, so the light must come from the same cull results as the entries. A dropped
// main light is null and cannot match a reference.
const ForwardShadowLight* ForwardShaderRenderLoop::FindShadowLight(const ActiveLight& light) const
{
    if (&light == m_MainShadow.light)
        return &m_MainShadow;
    for (const ForwardShadowLight& entry : m_ShadowLights)
        if (entry.light == &light)
            return &entry;
    return nullptr;
}

// Finds the entry for the main light of a node's own block, which need not be the list's main
// shadow light.
const ForwardShadowLight* ForwardShaderRenderLoop::FindMainLightShadows(const ForwardLightsBlock& block) const
{
    const ActiveLight* main = GetLightingServices().GetForwardLightRecord(m_Results, block.mainLight);
    // This test must precede the comparison below: m_MainShadow.light may be null too, and two
    // nulls would wrongly match.
    if (main == nullptr)
        return nullptr;
    if (main == m_MainShadow.light)
        return &m_MainShadow;
    if (main->shadowType == 0)
        return nullptr;
    for (const ForwardShadowLight& entry : m_ShadowLights)
        if (entry.light == main && entry.shadowTexture != nullptr)
            return &entry;
    return nullptr;
}

// Returns true only when shadow state was set, and the caller must then clear the keywords after
// that light's draw. The light argument counts within the object's own additive lights.
bool ForwardShaderRenderLoop::SetupAdditiveLightShadows(int32_t object, int32_t light, ShaderPassContext& passContext) const
{
    const int32_t first = m_AdditiveFirst[size_t(object)];
    if (first < 0)
        return false;
    const ActiveLight* record = GetLightingServices().GetForwardLightRecord(m_Results, m_AdditiveLights[size_t(first + light)]);
    if (record == nullptr || record->shadowType == 0)
        return false;
    const ForwardShadowLight* entry = FindShadowLight(*record);
    if (entry == nullptr || entry->shadowTexture == nullptr)
    {
        // The light casts shadows but has no map to sample, so this draw must not use a shadowed
        // variant.
        ClearShadowKeywords(passContext.keywords);
        return false;
    }
    SetupShadowReceiverState(*entry, m_ShadowFade, m_ShadowProjection, (m_Flags & kForwardLoopSoftShadows) != 0, passContext);
    return true;
}

// Only schedules the sort and returns. Until m_SortFence is done, m_Passes must not be read or
// changed, nor may m_Objects, whose data the sort compares.
void ForwardShaderRenderLoop::SortPasses()
{
    RenderObjectSortData data;
    data.objects = m_Objects.data();
    data.nodes = m_Context->nodes;
    data.coarseDistanceFirst = m_Opaque && UseCoarseDistanceFirst(m_Context->opaqueSortMode, kDeviceHasHiddenSurfaceRemoval);
    if (m_Opaque)
        ScheduleSortForwardOpaquePasses(m_SortFence, data, m_Passes.begin(), m_Passes.end());
    else
        ScheduleSortForwardTransparentPasses(m_SortFence, data, m_Passes.begin(), m_Passes.end());
}

// Waits first, so the caller sees the sorted list and not one half rearranged.
const dynamic_array<ForwardPassEntry>& ForwardShaderRenderLoop::GetPassEntries() const
{
    WaitForJobCompletion(m_SortFence);
    return m_Passes;
}

// Draws the prepared list: shadow maps, clear, the event buffers before it, the jobs, then the
// event buffers after it. The batching and instancing flags must be set before ExecuteJobs, as the
// jobs read them when they create their batchers.
void ForwardShaderRenderLoop::PerformRendering(bool disableDynamicBatching, bool clearFirst, uint32_t renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    ShaderPassContext& passContext = GetDefaultPassContext();
    if (m_ShadowsEnabled)
        RenderShadowMaps(renderFlags);
    GetLightingServices().SetLightmapDecodeValues(passContext);
    Camera* camera = m_Context->camera;
    // Read while the camera is known to exist. After the callbacks the ID can be looked up without
    // touching a pointer that may have gone stale.
    const int32_t cameraID = camera != nullptr ? camera->GetInstanceID() : 0;
    // Shadow drawing sets view matrices of its own, so the camera's is put back before the clear
    // and the event buffers.
    device.SetViewMatrix(m_Context->worldToCamera);
    if (camera != nullptr && clearFirst)
        camera->Clear(passContext, false);
    else
        device.KeepActiveSurfaceContents();
    GetLightingServices().ApplyRenderSettingsShaderValues(passContext);
    if (camera != nullptr)
        ExecuteCameraEventCommandBuffers(camera, m_Opaque ? kCameraEventBeforeForwardOpaque : kCameraEventBeforeForwardAlpha);
    // A callback may have destroyed the camera.
    if (camera != nullptr && dynamic_instanceID_cast<Camera>(cameraID) != camera)
        camera = m_Context->camera = nullptr;

    const BuildSettings* build = GetBuildSettings();
    // Both the caller and the build can turn dynamic batching off; without build settings it
    // counts as on.
    const bool dynamicBatching = !disableDynamicBatching && (build == nullptr || build->enableDynamicBatching);
    m_Flags = uint8_t((m_Flags & ~kForwardLoopDynamicBatching) | (dynamicBatching ? kForwardLoopDynamicBatching : 0));
    if (m_Context->cameraType != kCameraTypeNoInstancing)
        m_Flags |= kForwardLoopInstancing;
    ExecuteJobs();
    // The after-event buffers start from the camera's view whatever the jobs left set.
    device.SetViewMatrix(m_Context->worldToCamera);
    if (camera != nullptr)
        ExecuteCameraEventCommandBuffers(camera, m_Opaque ? kCameraEventAfterForwardOpaque : kCameraEventAfterForwardAlpha);
}

// Both the passes and the custom-draw nodes must be in rising queue order. Take custom queues 1000
// and 2450, pass queues 2000, 2000, 2450, and a second job starting at pass 2. The first job's
// passes move past node 0 and reach queue 2000, so the second job starts with node 1 and queue
// 2000, and draws node 1 itself before its first pass.
void ForwardShaderRenderLoop::ComputeJobStarts(dynamic_array<JobRange>& ranges) const
{
    // Walk the sorted passes as the jobs before would, so each job starts at the custom-draw
    // node and queue the previous one stopped at.
    int32_t next = 0;
    int32_t queue = ranges.empty() ? 0 : ranges[0].startQueue;
    while (next < int32_t(m_Context->customDrawNodes.size()) && m_Context->customDrawNodes[size_t(next)].renderQueue < queue)
        ++next;
    size_t job = 0;
    for (int32_t p = 0; p < int32_t(m_Passes.size()); ++p)
    {
        // Done before the pass at p is counted, so the job that owns that pass still sees the
        // queue rise and runs the custom nodes due there.
        while (job < ranges.size() && ranges[job].firstPass == p)
        {
            ranges[job].nextCustomDraw = next;
            ranges[job].startQueue = queue;
            ++job;
        }
        const int32_t objectQueue = m_Objects[size_t(m_Passes[size_t(p)].objectIndex)].renderQueue;
        // The same test and the same inclusive limit as in RenderJob; if they differed, nodes at a
        // job boundary would be drawn twice or not at all.
        if (objectQueue > queue)
        {
            if (!m_Context->customDrawNodesDisabled)
                while (next < int32_t(m_Context->customDrawNodes.size()) &&
                       m_Context->customDrawNodes[size_t(next)].renderQueue <= objectQueue)
                    ++next;
            queue = objectQueue;
        }
    }
    // Ranges that begin at the end of the list are not met in the walk. With no passes at all,
    // this is where the single job gets its start.
    for (; job < ranges.size(); ++job)
    {
        ranges[job].nextCustomDraw = next;
        ranges[job].startQueue = queue;
    }
}

// Cuts the sorted list into ranges, gives each a copy of the pass context, and hands them to the
// device.
void ForwardShaderRenderLoop::ExecuteJobs()
{
    // The shadow maps and the camera events above ran while the passes were sorted.
    WaitForJobCompletion(m_SortFence);
    int32_t perJob = 0;
    const int32_t passCount = int32_t(m_Passes.size());
    const int32_t jobs = ComputeForwardJobCount(passCount, m_ParallelJobs, kForwardMinimumPassesPerJob,
                                                (m_Flags & kForwardLoopGrabCopy) != 0, perJob);
    m_LastJobCount = jobs;
    dynamic_array<JobRange> ranges(kMemTempJobAlloc);
    for (int32_t j = 0; j < jobs; ++j)
    {
        JobRange range;
        // The clamps shorten the last range: with 100 passes at 26 per job, job 3 covers 78 up to
        // but not including 100.
        range.firstPass = std::min(passCount, j * perJob);
        range.lastPass = std::min(passCount, range.firstPass + perJob);
        range.startQueue = m_Opaque ? 0 : kFirstTransparentRenderQueue;
        // The limit for the custom-draw nodes that the last job runs after its passes.
        range.endQueue = m_Opaque ? kFirstTransparentRenderQueue : kCustomDrawRenderQueueEnd;
        range.lastJob = j == jobs - 1;
        ranges.push_back(range);
    }
    ComputeJobStarts(ranges);

    const ShaderPassContext& source = GetDefaultPassContext();
    // Sized once and never grown, so the addresses stored in pointers stay valid.
    std::vector<ForwardShaderRenderLoopScratch> records(static_cast<size_t>(jobs));
    std::vector<GfxDeviceJobRecord*> pointers(static_cast<size_t>(jobs), nullptr);
    for (int32_t j = 0; j < jobs; ++j)
    {
        records[size_t(j)].range = ranges[size_t(j)];
        // Copied after the clear and the event buffers, so each job starts with the values and
        // keywords they left.
        records[size_t(j)].passContext.CopyFrom(source);
        pointers[size_t(j)] = &records[size_t(j)];
    }
    // The records and pointers are locals, so this relies on the device having finished with them
    // when the call returns.
    GetGfxDevice().ExecuteJobs(uint32_t(jobs), &RenderForwardObjectsJob, pointers.data(), this, JobWaitHandle());
}

// Draws custom nodes from next on until the queue limit, and moves next past them so that later
// calls do not repeat them. With a limit of 2450, a node in queue 2450 is drawn when inclusive and
// left when not. The list must be sorted by queue, as the loop stops at the first node beyond the
// limit.
void ForwardShaderRenderLoop::RunCustomDrawNodes(int32_t& next, int32_t upToQueue, bool inclusive, ShaderPassContext& passContext) const
{
    if (m_Context->customDrawNodesDisabled)
        return;
    const dynamic_array<CustomDrawNodeEntry>& custom = m_Context->customDrawNodes;
    while (next < int32_t(custom.size()))
    {
        const CustomDrawNodeEntry& entry = custom[size_t(next)];
        if (inclusive ? entry.renderQueue > upToQueue : entry.renderQueue >= upToQueue)
            break;
        ++next;
        const RenderNode& node = m_Context->nodes[entry.nodeIndex];
        // An instanced batch before this may have left the keyword on, and the callback draws a
        // single node.
        passContext.keywords.Disable(InstancingKeyword());
        SetupObjectMatrix(node.objectToWorld, node.transformType);
        node.customDrawCallback(m_Context->nodes, uint32_t(entry.nodeIndex), 0, RenderNodeBatcher::kCustomDrawFlag, &passContext);
    }
}

// Walks its range in order and gathers nodes into batches, setting up lights and pass only when
// something shared changes. Nodes whose state matches the last one just join the batcher; any
// difference flushes it first.
void ForwardShaderRenderLoop::RenderJob(const JobRange& range, ShaderPassContext& passContext)
{
    GfxDevice& device = GetGfxDevice();
    // Additive lights may narrow the scissor, so the state found here is what they and the end of
    // the job restore.
    const bool scissorEnabled = device.IsScissorEnabled();
    const RectInt scissor = device.GetScissorRect();
    RenderNodeBatcher batcher(device, &passContext, m_Context->nodes, (m_Flags & kForwardLoopDynamicBatching) != 0,
                              (m_Flags & kForwardLoopInstancing) != 0);
    LightingServices& lighting = GetLightingServices();
    const LightmapSetupContext lightmaps = lighting.MakeLightmapSetupContext();
    AmbientSHState ambient;
    ambient.Init(batcher, passContext.keywords);
    LightProbeVolumeState probeVolume;
    ResetLightProbeVolumeState(probeVolume, batcher);
    LightmapScaleOffsetState lightmapST;
    lightmapST.Init(batcher);
    LODFadeCache lodFade(batcher);
    ReflectionProbeSampleCache reflections;
    reflections.Init(batcher);
    ReflectionProbeSample defaultReflection;
    lighting.GetDefaultReflectionProbeSample(defaultReflection);
    // What the current batch was set up with. lastBlock points into m_Blocks, which must therefore
    // not be resized while jobs run.
    RenderNodeBatchKey lastKey;
    const ForwardLightsBlock* lastBlock = nullptr;
    bool hasLastKey = false;
    bool lastWasAdditive = false;

    int32_t next = range.nextCustomDraw;
    int32_t queue = range.startQueue;
    const dynamic_array<CustomDrawNodeEntry>& custom = m_Context->customDrawNodes;
    while (next < int32_t(custom.size()) && custom[size_t(next)].renderQueue < queue)
        ++next;

    for (int32_t p = range.firstPass; p < range.lastPass; ++p)
    {
        const ForwardPassEntry& entry = m_Passes[size_t(p)];
        const RenderObjectData& object = m_Objects[size_t(entry.objectIndex)];
        const RenderNode& node = m_Context->nodes[object.nodeIndex];
        const ForwardLightsBlock& block = m_Blocks[size_t(entry.objectIndex)];
        if (object.renderQueue > queue)
        {
            // Nodes of the lower queue must reach the device before custom nodes or objects of a
            // higher one.
            batcher.Flush();
            if (!m_Context->customDrawNodesDisabled && next < int32_t(custom.size()) && custom[size_t(next)].renderQueue <= object.renderQueue)
            {
                // A custom callback can leave any state behind, so the next node is set up in full
                // even if its key equals the last.
                hasLastKey = false;
                RunCustomDrawNodes(next, object.renderQueue, true, passContext);
            }
            queue = object.renderQueue;
        }
        const SharedMaterialData* material = node.materials[object.materialIndex].sharedData;
        if (material == nullptr)
            continue;
        const int32_t lightMode = int32_t((entry.flags >> kForwardPassLightModeShift) & 0xFFu);

        RenderNodeBatchKey key;
        key.material = material;
        key.shader = object.shader;
        key.pass = entry.pass;
        key.keyWord = uint32_t(object.subShaderIndex) & kBatchKeySubShaderMask;
        if (node.HasOddNegativeScale())
            key.keyWord |= kBatchKeyOddNegativeScale;
        // A fade of -0.25 sets both bits, 0.25 only the first and 0 neither, so nodes fading in
        // opposite directions do not share a batch.
        if (node.lodFade != 0.0f)
            key.keyWord |= kBatchKeyLODFade | (node.lodFade < 0.0f ? kBatchKeyLODFadeNegative : 0u);
        key.lightmapWord = node.GetLightmapWord();
        const bool receiver = (m_Flags & kForwardLoopShadowReceivers) != 0 &&
                              (m_ObjectFlags[size_t(entry.objectIndex)] & kForwardObjectShadowReceiver) != 0;
        // Receivers and other nodes need different shadow keywords and so must not share a batch.
        if (receiver)
            key.keyWord |= kBatchKeyBit18;

        const int32_t differs = hasLastKey ? ForwardLightingDiffers(key, lastKey, block, lastBlock) : kBatchBreakOther;
        // An additive pass always starts afresh, and so does the pass after one, because the
        // additive lights have replaced the light setup in the context. This also means the
        // batcher has been flushed before an additive pass draws directly.
        bool relight = lightMode == kPassForwardAdd || lastWasAdditive || differs != kBatchBreakNone;
        if (!relight &&
            batcher.CanAddInstanced(node, GetInstancingCheckFlags(node, (entry.flags & kForwardPassLightmappedOrProbes) != 0)) !=
                kBatchBreakNone)
            relight = true;
        if (relight)
        {
            // Waiting nodes must be drawn with the old keywords and values, so the flush comes
            // before any of them change.
            batcher.Flush();
            lastKey = key;
            hasLastKey = true;
            lastBlock = &block;
            SetLODFadeKeywords(passContext.keywords, node.lodFade == 0.0f ? 0 : (node.lodFade < 0.0f ? -1 : 1));
            RenderNodeBatcher::SetWorldTransformSign(batcher.GetBuiltinValues(), node.HasOddNegativeScale());
        }

        // From here to the reflection sample, values are applied per node, also for nodes that
        // join a running batch.
        lightmapST.Apply(node);
        if (lightMode == kPassVertexLM)
            SetLightmapMatrix(node, batcher.GetBuiltinValues());
        lodFade.ApplyValue(node.lodFade);
        if (lightMode == kPassForwardBase)
        {
            const int32_t probeFlag = block.probeMode != 0 ? 1 : 0;
            // Skips the update when the coefficients and the mode are those already set. The cache
            // starts fresh in each job, so it never reflects what another job set.
            if (!SameSphericalHarmonics(ambient.cachedSH, block.sh) || ambient.cachedMode != probeFlag)
            {
                ambient.cachedSH = block.sh;
                ambient.cachedMode = probeFlag;
                ambient.Apply(block.sh, probeFlag);
            }
        }
        else if (ambient.cachedMode != kProbeModeAmbient || !SameSphericalHarmonics(ambient.cachedSH, m_Probes.ambientProbe))
        {
            ambient.cachedSH = m_Probes.ambientProbe;
            ambient.cachedMode = kProbeModeAmbient;
            ambient.Apply(m_Probes.ambientProbe, 0);
        }
        SetupRenderNodeProbeVolume(probeVolume, m_Probes, node, block.probeMode);
        reflections.SetNodeSample(node, defaultReflection);

        if (lightMode == kPassForwardAdd)
        {
            // Each additive light draws the node at once with its own values; the node does
            // not join the batch. A local light's scissor is put back after its draw.
            lastWasAdditive = true;
            const uint32_t objectFlags = m_ObjectFlags[size_t(entry.objectIndex)];
            for (int32_t light = 0; light < block.additiveLightCount; ++light)
            {
                // Lights are asked for by position until the library reports none, which can end
                // the loop before the block's count.
                const int32_t setup =
                    lighting.SetupForwardAddLight(lightmaps, node, m_Results, objectFlags, m_PixelLightLimit, light, passContext);
                if (setup == LightingServices::kForwardAddNone)
                    break;
                // A receiver takes the light's shadows for this light's draw only.
                const bool shadowed = receiver && SetupAdditiveLightShadows(entry.objectIndex, light, passContext);
                batcher.ApplyPassAndDrawNode(passContext, *material, object.shader, *entry.pass, int32_t(entry.flags & kForwardPassIndexMask),
                                             &m_GrabTextures, uint32_t(object.nodeIndex), object.subMesh, nullptr);
                if (shadowed)
                    ClearShadowKeywords(passContext.keywords);
                if (setup == LightingServices::kForwardAddLightWithScissor)
                    SetOrDisableScissor(scissorEnabled, scissor, device);
            }
            continue;
        }
        lastWasAdditive = false;
        if (relight)
        {
            // A batch shares its lightmaps and lights (both are in its key), so its first node
            // sets them up for all.
            lighting.SetupObjectLightmaps(lightmaps, node, block, passContext);
            if (lightMode == kPassForwardBase)
            {
                lighting.SetupForwardBaseLights(node, m_Results, m_ObjectFlags[size_t(entry.objectIndex)], m_PixelLightLimit, passContext);
                // A receiver takes the shadows of its own main light: the pass's main shadow
                // light, or a shadow-casting main light of another layer that got an entry of
                // its own; any other node none.
                const ForwardShadowLight* shadows = receiver ? FindMainLightShadows(block) : nullptr;
                if (shadows != nullptr)
                    SetupShadowReceiverState(*shadows, m_ShadowFade, m_ShadowProjection, (m_Flags & kForwardLoopSoftShadows) != 0,
                                             passContext);
                else if ((m_Flags & kForwardLoopShadowReceivers) != 0)
                    ClearShadowKeywords(passContext.keywords);
            }
            if (lightMode == kPassVertex || lightMode == kPassVertexLM)
            {
                device.SetWorldMatrix(Matrix4x4f());
                lighting.SetupForwardVertexLights(&node, m_Results, m_ObjectFlags[size_t(entry.objectIndex)], m_PixelLightLimit,
                                                  passContext);
            }
            else if (lightMode == kPassAlways)
            {
                // With no node, no flags and a limit of 0, the setup does not depend on the object
                // being drawn.
                lighting.SetupForwardVertexLights(nullptr, m_Results, 0, 0, passContext);
            }
            // Must follow the light and shadow setup, since it takes the keywords and values those
            // steps put into the context.
            batcher.ApplyShaderPass(passContext, *material, object.shader, *entry.pass, int32_t(entry.flags & kForwardPassIndexMask),
                                    node.GetBatchingFlags(), (entry.flags & kForwardPassSeveral) != 0, &m_GrabTextures);
        }
        // Only queues the node; it is drawn at the next flush.
        batcher.Add(RenderNodeReference{uint32_t(object.nodeIndex), object.subMesh});
    }
    // The last batch has no following node to trigger its flush.
    batcher.Flush();
    passContext.keywords.Disable(InstancingKeyword());
    if ((m_Flags & kForwardLoopShadowReceivers) != 0)
        ClearShadowKeywords(passContext.keywords);
    SetOrDisableScissor(scissorEnabled, scissor, device);
    // Custom nodes left over belong to the end of the whole list, so only the last job draws them.
    // The end queue is exclusive: a node in the first transparent queue is left by the opaque list
    // to the transparent one, which starts there.
    if (range.lastJob)
        RunCustomDrawNodes(next, range.endQueue, false, passContext);
}

void DoForwardShaderRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& objects, const CullResults* results,
                               bool opaque, bool disableDynamicBatching, bool clearFirst, uint32_t flags)
{
    // Lives until the drawing is done; its destructor then gives back the shadows and the
    // reference to the context. Results may be null, which turns shadows off.
    ForwardShaderRenderLoop loop(context, objects, opaque);
    loop.PrepareObjects(results);
    loop.SortPasses();
    loop.PerformRendering(disableDynamicBatching, clearFirst, flags);
}
