#include "lighting/services/LightingLibraryServices.h"

#include <cmath>

#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/LightProbeContext.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "lighting/culling/CullingGroup.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/ForwardLights.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/probes/ProbeVolumes.h"
#include "lighting/probes/SceneLightProbes.h"
#include "lighting/reflections/ReflectionProbes.h"
#include "lighting/skybox/Skybox.h"
#include "lighting/projectors/Projector.h"
#include "lighting/settings/LightmapSettings.h"
#include "lighting/settings/RenderSettings.h"
#include "lighting/setup/LightmapSetup.h"
#include "lighting/shadows/ShadowMapCache.h"
#include "shaders/material/Material.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/shader/Shader.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

namespace
{
// The geometry queue, for a projector whose shader has no run-time form.
constexpr int32_t kDefaultProjectorQueue = 2000;
// The forward loop's object flag bit 0 says lightmapped; the light block's bit 0 drops the
// lights that are not per-pixel, which the loop never asks for.
constexpr uint32_t kForwardLoopLightmappedFlag = 1u;

// The camera's view from its culling planes: the near plane's normal is the view direction,
// and the near and far distances are the camera's distances to those planes.
void MakeLightCullingInput(const SceneCullingParameters& parameters, const ShadowCullData* shadows, LightCullingInput& input)
{
    input.cullingPlanes = parameters.cullingPlanes;
    input.cullingPlaneCount = parameters.cullingPlaneCount;
    input.lightMask = parameters.cullingMask;
    input.sceneMask = ~0ull;
    input.cameraPosition = parameters.position;
    input.viewProjection[0] = input.viewProjection[1] = parameters.cullingMatrix;
    input.stereo = parameters.stereo;
    if (parameters.cullingPlaneCount >= 6)
    {
        const Plane& nearPlane = parameters.cullingPlanes[4];
        input.viewDirection = nearPlane.normal;
        input.nearDistance = -nearPlane.GetDistanceToPoint(parameters.position);
        input.farDistance = parameters.cullingPlanes[5].GetDistanceToPoint(parameters.position);
    }
    input.shadowDistance = 0.0f;
    if (shadows != nullptr)
    {
        input.viewDirection = shadows->viewDirection;
        input.shadowDistance = shadows->shadowDistance;
        input.hasReceiverSphere = shadows->useFadeSphere;
        input.receiverSphere = Sphere(shadows->fadeCenter, shadows->fadeRadius);
        input.receiverRadiusSquared = shadows->fadeRadiusSquared;
    }
}

// The node's index in the pass's queue when it has a light list, else -1.
int32_t FindListedNode(const RenderNode& node, const CullResults* results)
{
    if (results == nullptr || results->activeLights == nullptr || results->objectLightLists == nullptr ||
        results->renderNodeQueueData == nullptr)
        return -1;
    const RenderNodeQueue& queue = results->renderNodeQueueData->queue;
    const RenderNode* first = queue.GetNodes();
    if (&node < first || &node >= first + queue.GetNodeCount())
        return -1;
    const int32_t index = int32_t(&node - first);
    return index + 1 < int32_t(results->objectLightLists->offsets.size()) ? index : -1;
}

// The scene's lightmap data, or an empty table without lightmap settings (every index then
// binds texture 0, and unlit nodes still clear the previous node's keywords).
const LightmapSettingsSharedData& CurrentLightmapData()
{
    if (LightmapSettings* settings = GetLightmapSettings())
        return settings->GetSharedData();
    static const LightmapSettingsSharedData* const empty = TOLVA_NEW(LightmapSettingsSharedData, kMemDefault)(kMemDefault);
    return *empty;
}

// What the shadow-mask steps need of a culled light, from its baking output.
ShadowMaskLight MakeShadowMaskLight(const SharedLightData& light)
{
    ShadowMaskLight out;
    GetLightBakingOutput(light, out.bakeType, out.mixedLightingMode);
    out.occlusionMaskChannel = light.bakingOutput.isBakedValid ? light.bakingOutput.occlusionMaskChannel : -1;
    out.lightBakeMode = GetLightBakeMode(light);
    return out;
}

class LightingLibraryServices : public NullLightingServices
{
public:
    ShadowMapCache* CreateShadowMapCache(MemLabelId label) override { return TOLVA_NEW(LightShadowMapCache, label)(); }
    // No skybox component class is registered: cameras clear with the render settings' sky,
    // when its shader can draw (a sky that draws nothing would leave the colour uncleared).
    Material* GetSkyboxMaterial(const Camera&) override
    {
        const RenderSettings* settings = GetRenderSettings();
        Material* material = settings != nullptr ? settings->GetSkyboxMaterial() : nullptr;
        const Shader* shader = material != nullptr ? material->GetShader() : nullptr;
        return shader != nullptr && shader->GetRuntimeShader() != nullptr ? material : nullptr;
    }
    void DrawSkybox(Material& material, Camera& camera) override { RenderSkybox(material, camera); }

    void GetAmbientProbe(SphericalHarmonicsL2& out, float& realtimeProbeWeight) override
    {
        realtimeProbeWeight = 1.0f;
        if (const RenderSettings* settings = GetRenderSettings())
            out = settings->GetEffectiveAmbientProbe();
        else
            out.Clear();
    }

    // Every-frame probes are requested, the frame data rebuilt and the due steps run.
    void UpdateReflectionProbes() override
    {
        if (ReflectionProbes* probes = ::GetReflectionProbes())
        {
            probes->RequestEveryFrameProbes();
            probes->RebuildFrameData();
            probes->ProcessUpdates();
        }
    }

    ColorRGBAf GetAmbientSkyColor() override
    {
        const RenderSettings* settings = GetRenderSettings();
        return settings != nullptr ? settings->GetAmbientSkyColor() : ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f);
    }
    bool SetFogEnabled(bool on) override
    {
        RenderSettings* settings = GetRenderSettings();
        if (settings == nullptr)
            return false;
        const bool was = settings->GetUseFog();
        if (was != on)
            settings->SetUseFog(on);
        return was;
    }

    void UpdateProbeVolumes() override
    {
        if (ProbeVolumeManager* volumes = ProbeVolumeManager::Get())
            volumes->Update();
    }

    // The active scene's light probes, as the render loops read them.
    const LightProbeData* GetLightProbeData() override { return GetSceneLightProbeView(); }

    // Real-time lightmapped nodes take no probe lighting; others blend the baked and real-time
    // probe coefficients when probes can reach them, else the ambient probe. The loops pass
    // no realtime-only request, so level-of-detail nodes follow the same rule.
    int32_t GetNodeProbeMode(const RenderNode& node, bool) override
    {
        constexpr uint16_t kFirstMarker = 0xFFFE;
        if (node.realtimeLightmapIndex < kFirstMarker)
            return 0;
        const LightProbeData* probes = GetSceneLightProbeView();
        const bool hasPositions = probes != nullptr && probes->hasPositions;
        const bool hasCells = hasPositions && probes->tetrahedronCount > 0;
        const uint32_t usage = (node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
        const bool probeLit = (usage != 0 && hasCells) || ((node.packedSettings & kRendererFixedLightProbeHint) != 0 && hasPositions);
        if (node.lightmapIndex < kFirstMarker)
            return 0;
        return probeLit ? 6 : 1;
    }

    // No occlusion system exists: groups test their spheres against the culling planes.
    void CullCullingGroups(const SceneCullingParameters& parameters, int32_t cameraInstanceID) override
    {
        ::CullCullingGroups(parameters, cameraInstanceID, nullptr);
    }

    // Each projector sorts with its shader's render queue.
    void AddProjectorNodes(RenderNodeQueue& queue, const CullResults& results) override
    {
        const std::vector<const Projector*>& projectors = GetProjectorList();
        if (projectors.empty())
            return;
        ProjectorCamera camera;
        camera.cullingMask = results.sceneCullingParameters.cullingMask;
        camera.sceneMask = results.sceneCullingParameters.sceneMask;
        camera.replacementShader = results.replacementShader != nullptr;
        for (const Projector* projector : projectors)
        {
            const RuntimeShader* runtime = projector->shader != nullptr ? projector->shader->GetRuntimeShader() : nullptr;
            const int32_t sortValue = runtime != nullptr ? runtime->GetRenderQueue() : kDefaultProjectorQueue;
            const int32_t slot = queue.ReserveNextNode();
            if (AddProjectorToQueue(*projector, camera, sortValue, slot, queue, queue.GetMainThreadScratch()))
                queue.CommitNextNode();
        }
    }

    int32_t GetLightCount() override { return LightRegistry::Get().GetCount(); }

    void ScheduleLightCulling(const SceneCullingParameters& parameters, CullResults& results) override
    {
        if (results.activeLights == nullptr)
            results.activeLights = TOLVA_NEW(CulledLightList, kMemTempJobAlloc)();
        LightCullingInput input;
        MakeLightCullingInput(parameters, results.shadowCullData, input);
        CulledLightList& lights = *results.activeLights;
        CullLights(input, lights);
        results.hasLights = lights.GetCount() > 0;
        results.hasShadowCastingMainLight =
            lights.hasMainLight && lights[0].light->shadowType != kLightShadowsNone && lights[0].mayCastVisibleShadows;
    }

    void PrepareObjectLightLists(RenderNodeQueue& queue, CullResults& results) override
    {
        if (results.activeLights == nullptr || results.activeLights->GetCount() == 0 || queue.GetNodeCount() == 0)
            return;
        if (results.objectLightLists == nullptr)
            results.objectLightLists = TOLVA_NEW(ObjectLightLists, kMemTempJobAlloc)();
        ObjectLightListSettings settings;
        settings.renderingPath = results.sceneCullingParameters.renderingPath;
        JobWaitHandle fence;
        ::PrepareObjectLightLists(settings, queue.GetNodes(), queue.GetNodeCount(), *results.activeLights,
                                  *results.objectLightLists, fence);
        WaitForJobCompletion(fence);
    }

    void ComputeForwardObjectLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t pixelLightLimit,
                                    ForwardLightsBlock& block) override
    {
        ForwardLightsBuffer buffer;
        const int32_t offset = BuildNodeBlock(buffer, node, results, flags, pixelLightLimit);
        if (offset < 0)
        {
            NullLightingServices::ComputeForwardObjectLights(node, results, flags, pixelLightLimit, block);
            return;
        }
        block = buffer.GetBlock(offset);
    }

    void SetupObjectLightmaps(const RenderNode& node, const ForwardLightsBlock& block, ShaderPassContext& context) override
    {
        const LightmapSettingsSharedData& data = CurrentLightmapData();
        SetupLightmaps(data, node.lightmapIndex, node.realtimeLightmapIndex, context);
        const CulledLight* main = static_cast<const CulledLight*>(block.mainLight);
        if (main != nullptr && main->light != nullptr)
            SetupShadowMaskForLight(IsLightmapIndex(node.lightmapIndex), MakeShadowMaskLight(*main->light), data, node.lightmapIndex,
                                    context);
        else
            BindShadowMaskTexture(false, data, node.lightmapIndex, context);
    }

    // The light pointers of a block live in the buffer it was built in, so the block is built
    // again here; a node without a light list gets the lightless block, which clears the
    // previous node's main and vertex lights.
    void SetupForwardBaseLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t pixelLightLimit,
                                ShaderPassContext& context) override
    {
        ForwardLightsBuffer buffer;
        int32_t offset = BuildNodeBlock(buffer, node, results, flags, pixelLightLimit);
        if (offset < 0)
        {
            const CulledLight* noLight = nullptr;
            const float noOcclusion = 1.0f;
            offset = buffer.Append(ForwardLightsBlock(), &noLight, &noOcclusion);
        }
        const RenderSettings* settings = GetRenderSettings();
        const ShaderTextureSource* spot = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        ::SetupForwardBaseLights(buffer, offset, context, spot, nullptr);
    }

    void ReleaseLightRecords(CullResults& results) override
    {
        if (results.objectLightLists != nullptr)
            TOLVA_DELETE(results.objectLightLists, kMemTempJobAlloc);
        if (results.activeLights != nullptr)
            TOLVA_DELETE(results.activeLights, kMemTempJobAlloc);
    }

    void ApplyRenderSettingsShaderValues(ShaderPassContext&) override
    {
        if (const RenderSettings* settings = GetRenderSettings())
            settings->SetupAmbient();
    }

    float GetFlareFogDensity() override
    {
        const RenderSettings* settings = GetRenderSettings();
        return settings != nullptr && settings->GetUseFog() ? settings->GetFogDensity() : 0.0f;
    }

private:
    // Appends the node's block from its light list and returns its offset; -1 when the node
    // has no list in the results.
    int32_t BuildNodeBlock(ForwardLightsBuffer& buffer, const RenderNode& node, const CullResults* results, uint32_t flags,
                           int32_t pixelLightLimit)
    {
        const int32_t index = FindListedNode(node, results);
        if (index < 0)
            return -1;
        const ObjectLightLists& lists = *results->objectLightLists;
        ForwardLightSettings settings;
        settings.flags = uint8_t(flags & ~kForwardLoopLightmappedFlag);
        settings.pixelLightLimit = pixelLightLimit;
        float realtimeWeight = 1.0f;
        GetAmbientProbe(settings.ambientSH, realtimeWeight);
        return BuildForwardLightsBlock(buffer, lists.entries.data() + lists.GetFirst(index), lists.GetCount(index), *results->activeLights,
                                       node, false, settings, 0.0f);
    }
};

LightingLibraryServices gServices;
} // namespace

void InstallLightingLibraryServices()
{
    InitializeSceneLightProbeView();
    InitializeProbeVolumeManager();
    InitializeReflectionProbes();
    SetLightingServices(&gServices);
}

void RemoveLightingLibraryServices()
{
    if (&GetLightingServices() == &gServices)
        SetLightingServices(nullptr);
    CleanupReflectionProbes();
    ReleaseSkyboxGeometry();
    CleanupProbeVolumeManager();
    CleanupSceneLightProbeView();
}

LightingServices& GetLightingLibraryServices() { return gServices; }
