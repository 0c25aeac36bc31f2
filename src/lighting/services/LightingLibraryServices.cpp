#include "lighting/services/LightingLibraryServices.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "camera/culling/CullResults.h"
#include "camera/lighting/LightingServices.h"
#include "camera/renderloops/LightProbeContext.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/BuiltinShaderValues.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderPassContext.h"
#include "gfx/shaderprops/ShaderPropertySheet.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "graphics/quality/QualitySettings.h"
#include "graphics/textures/BuiltinTextures.h"
#include "graphics/textures/Texture.h"
#include "graphics/textures/Texture2D.h"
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
#include "lighting/shadows/ShadowMapJob.h"
#include "lighting/shadows/ShadowMapRendering.h"
#include "lighting/shadows/ScreenSpaceShadows.h"
#include "lighting/shadows/ShadowedLights.h"
#include "camera/camera/Camera.h"
#include "camera/rendermanager/RenderManager.h"
#include "graphics/rendertextures/RenderTexture.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "objects/gameobject/GameObject.h"
#include "objects/modules/ModuleInterfaces.h"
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

// A node's blend of two probes as the render loops bind it.
void ToReflectionProbeSample(const ProbeBlendData& blend, ReflectionProbeSample& out)
{
    for (int p = 0; p < 2; ++p)
    {
        const ProbeBlendSlot& slot = blend.slots[p];
        ReflectionProbeSample::Probe& probe = out.probes[p];
        probe.boxCenter = slot.center;
        probe.boxExtent = slot.extents;
        probe.textureID = slot.textureID;
        probe.hdrDecode = slot.decodeValues;
        probe.position = Vector4f(slot.position.x, slot.position.y, slot.position.z, slot.boxProjection);
    }
    out.blendWeight = blend.weight;
}

// What the deferred loop reads of a culled light.
ActiveLight ToActiveLightRecord(const CulledLightList& lights, int32_t index)
{
    const CulledLight& culled = lights[index];
    const SharedLightData& light = *culled.light;
    ActiveLight record;
    record.type = culled.type;
    record.instanceID = light.ownerInstanceID;
    record.shadowCullingIndex = FindShadowedLight(lights, index);
    record.shadowType = light.shadowType;
    record.onScreen = culled.onScreen;
    record.bakeMode = culled.bakeMode;
    record.cullingMask = culled.cullingMask;
    record.cameraInside = culled.nearPlaneCrossing;
    record.farClipped = culled.farPlaneCrossing;
    record.screenRects[0] = culled.screenRects[0];
    record.screenRects[1] = culled.screenRects[1];
    record.position = culled.position;
    record.range = light.range;
    record.spotAngle = light.spotAngle;
    record.cookieSize = light.cookieSize;
    const Object* cookie = light.hasCookie ? dynamic_cast<const Object*>(light.cookie) : nullptr;
    record.cookieID = cookie != nullptr ? cookie->GetInstanceID() : 0;
    record.localToWorld = light.localToWorld;
    record.worldToLocal = light.worldToLocal;
    record.finalColor = Vector4f(light.finalColor.r, light.finalColor.g, light.finalColor.b, light.finalColor.a);
    record.shadowStrength = light.shadowStrength;
    record.shadowBias = light.shadowBias;
    record.shadowNearPlane = light.shadowNearPlane;
    const ShadowMaskLight mask = MakeShadowMaskLight(light);
    record.shadowMaskLight = mask.IsShadowMaskLight();
    record.occlusionMaskChannel = mask.occlusionMaskChannel;
    return record;
}

// "_LightShadowData" of a light of the strength, with the camera's shadow fade.
Vector4f LightShadowDataOf(const ShadowCullData& cull, float strength)
{
    float shadowDistance = 0.0f, fadeDistance = 0.0f;
    GetShadowFadeCenterAndType(cull, shadowDistance, fadeDistance);
    return CalculateLightShadowData(cull.farClip, strength, shadowDistance, fadeDistance);
}
} // namespace

float DistanceShadowmaskFade(const RenderNode& node, const CullResults* results)
{
    const LightmapSettings* lightmaps = GetLightmapSettings();
    const QualitySettings* quality = GetQualitySettings();
    if (results == nullptr || results->shadowCullData == nullptr || lightmaps == nullptr || !lightmaps->GetUseShadowmask() ||
        quality == nullptr || quality->GetCurrent().shadowmaskMode != 1)
        return 0.0f;
    if ((node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift == kLightProbeUsageProxyVolume)
        return 1.0f;
    const ShadowCullData& cull = *results->shadowCullData;
    const Vector4f fade = LightShadowDataOf(cull, 1.0f);
    const float f = Magnitude(node.worldBounds.center - cull.cameraPosition) * fade.z + fade.w;
    return f < 0.0f ? 1.0f : 1.0f - std::min(f, 1.0f);
}

namespace
{
// A light's shadows as the render loops hold them between acquiring and releasing: the
// camera's cached map, or the set-up job whose map is drawn when the light is prepared.
struct LightShadows
{
    ShadowMapJobHeader* header = nullptr;
    bool cached = false;
    LightShadowMapCache* cache = nullptr;
    int32_t key = 0;
    // The cached entry's values, or the drawn map's once prepared.
    CachedShadowData data;
    // A drawn map the cache did not take; given back on release.
    RenderTexture* ownedMap = nullptr;
    // The screen-space map collected for a camera that renders both stereo eyes: drawn with,
    // then given back on release (the shadow data keeps the drawn map for the other loops).
    RenderTexture* stereoScreenSpaceMap = nullptr;
};

// The cached values of a drawn map.
CachedShadowData MakeCachedShadowData(const ShadowMapJobHeader& header, RenderTexture* map, const Vector4f& lightShadowData)
{
    CachedShadowData data;
    data.shadowMap = map;
    std::copy(header.worldToShadow, header.worldToShadow + 4, data.worldToShadow);
    std::copy(header.splitDistances, header.splitDistances + 5, data.splitDistances);
    std::copy(header.splitSpheres, header.splitSpheres + 4, data.splitSpheres);
    data.cascadeCount = header.cascadeCount;
    data.lightShadowData = lightShadowData;
    data.shadowType = header.shadowType;
    return data;
}

// What the screen-space pass reads of the camera being rendered: for a camera that renders
// both stereo eyes, the eyes' projections and the eye texture's part under its viewport.
ScreenSpaceShadowCamera MakeScreenSpaceShadowCamera(const Camera& camera)
{
    ScreenSpaceShadowCamera out;
    out.farClip = camera.GetFar();
    out.fieldOfView = camera.GetFov();
    out.aspect = camera.GetAspect();
    out.implicitProjection = camera.IsImplicitProjection();
    out.projection = camera.GetProjectionMatrix();
    const RectInt viewport = camera.GetScreenViewportRectInt();
    out.width = viewport.width;
    out.height = viewport.height;
    IVRDevice* device = GetIVRDevice();
    if (device == nullptr || !camera.RendersBothStereoEyes())
        return out;
    out.stereo = true;
    out.stereoMode = IsGfxDevice() ? GetGfxDevice().GetStereoImpl().GetSinglePassStereo() : 0;
    for (int32_t eye = 0; eye < 2; ++eye)
        out.eyeProjection[eye] = camera.GetStereoProjectionMatrix(eye);
    const Rectf rect = camera.GetNormalizedViewportRect();
    out.width = int32_t(std::floor(rect.width * float(device->GetEyeTextureWidth()) + 0.5f));
    out.height = int32_t(std::floor(rect.height * float(device->GetEyeTextureHeight()) + 0.5f));
    out.eyeTextureIsArray = device->GetEyeTextureDimension() == 5;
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
    Texture* GetDefaultSpotCookie() override
    {
        const RenderSettings* settings = GetRenderSettings();
        return settings != nullptr ? settings->GetSpotCookie() : nullptr;
    }
    // The samples come from the manager's frame data, which is rebuilt only between camera
    // renders (and, for a capture that must see the other probes black, just before it).
    void GetDefaultReflectionProbeSample(ReflectionProbeSample& out) override
    {
        if (const ReflectionProbes* probes = ::GetReflectionProbes())
            ToReflectionProbeSample(probes->GetFrameData().defaultBlend, out);
        else
            out.Clear();
    }
    void GetNodeReflectionProbeSample(const RenderNode& node, const ReflectionProbeSample& start, ReflectionProbeSample& out) override
    {
        const uint32_t usage = (node.packedSettings & kRendererReflectionProbeUsageMask) >> kRendererReflectionProbeUsageShift;
        const ReflectionProbes* probes = ::GetReflectionProbes();
        if (usage == 0 || probes == nullptr)
        {
            out = start;
            return;
        }
        ToReflectionProbeSample(SelectReflectionProbes(probes->GetFrameData(), int32_t(usage), node.reflectionProbeBlendBox,
                                                       node.reflectionProbeIndex, node.reflectionProbeImportance),
                                out);
    }

    // The default reflection and the cube probes of the frame data that pass the camera's
    // scene mask and culling planes (their world boxes, as the reflections pass draws them).
    ReflectionProbesView GetReflectionProbes(const CullResults& results) override
    {
        ReflectionProbesView view;
        m_VisibleProbes.clear();
        const ReflectionProbes* probes = ::GetReflectionProbes();
        if (probes == nullptr)
            return view;
        const ReflectionProbesFrameData& frame = probes->GetFrameData();
        view.defaultCubemap = probes->GetDefaultReflection();
        view.defaultDecode = frame.defaultBlend.slots[0].decodeValues;
        const SceneCullingParameters& culling = results.sceneCullingParameters;
        for (size_t i = 0; i < frame.records.size() && i < frame.boxes.size(); ++i)
        {
            const ReflectionProbeData& data = frame.records[i];
            const AABB& box = frame.boxes[i];
            if ((data.sceneCullingMask & culling.sceneMask) == 0 ||
                !IntersectAABBPlaneBounds(box, culling.cullingPlanes, culling.cullingPlaneCount))
                continue;
            ReflectionProbeRecord record;
            record.importance = data.importance;
            record.blendDistance = data.blendDistance;
            record.boxCenter = box.center;
            record.boxSize = box.extent * 2.0f;
            record.position = data.worldMatrix.GetPosition();
            record.boxProjection = data.boxProjection;
            record.texture = ReflectionProbes::ResolveTextureOrDefault(Texture::FindTextureByID(TextureID(data.textureID))).first;
            record.hdrDecode = data.decodeValues;
            m_VisibleProbes.push_back(record);
        }
        view.probes = m_VisibleProbes.data();
        view.count = int32_t(m_VisibleProbes.size());
        return view;
    }

    ActiveLightsView GetActiveLights(const CullResults& results) override
    {
        ActiveLightsView view;
        CulledLightList* lights = results.activeLights;
        if (lights == nullptr || lights->GetCount() == 0)
            return view;
        if (int32_t(lights->activeLightRecords.size()) != lights->GetCount())
        {
            lights->activeLightRecords.clear();
            for (int32_t i = 0; i < lights->GetCount(); ++i)
                lights->activeLightRecords.push_back(ToActiveLightRecord(*lights, i));
        }
        view.lights = lights->activeLightRecords.data();
        view.count = lights->GetCount();
        view.hasMainLight = lights->hasMainLight;
        view.directionalShadowMask = lights->directionalShadowMask;
        view.localShadowMask = lights->localShadowMask;
        return view;
    }

    // A block names its lights by their culled records, which lie in the results' list.
    const ActiveLight* GetForwardLightRecord(const CullResults* results, const void* light) override
    {
        const CulledLightList* lights = results != nullptr ? results->activeLights : nullptr;
        if (lights == nullptr || light == nullptr)
            return nullptr;
        const CulledLight* culled = static_cast<const CulledLight*>(light);
        const CulledLight* first = lights->GetLights();
        if (std::less<const CulledLight*>()(culled, first) || !std::less<const CulledLight*>()(culled, first + lights->GetCount()))
            return nullptr;
        const ptrdiff_t index = culled - first;
        const ActiveLightsView view = GetActiveLights(*results);
        return view.lights + index;
    }

    // The fade centre and type go to the device; the light shadow data for strength 1.
    Vector4f ComputeLightShadowData(const CullResults& results) override
    {
        const ShadowCullData* cull = results.shadowCullData;
        if (cull == nullptr)
            return Vector4f(0, 0, 0, 0);
        float shadowDistance = 0.0f, fadeDistance = 0.0f;
        const Vector4f centre = GetShadowFadeCenterAndType(*cull, shadowDistance, fadeDistance);
        int32_t index = -1;
        if (IsGfxDevice() && FindBuiltinVectorParam("tolva_ShadowFadeCenterAndType", &index))
        {
            BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
            values.vectors[index] = centre;
            values.stateDirty = true;
        }
        return LightShadowDataOf(*cull, 1.0f);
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

    void GetLightProbeVolumes(dynamic_array<LightProbeVolumeShaderData>& out) override
    {
        ProbeVolumeManager* volumes = ProbeVolumeManager::Get();
        if (volumes == nullptr)
            return;
        for (const ProbeVolumeGpuData& gpu : volumes->GetGpuData())
        {
            LightProbeVolumeShaderData& record = out.emplace_back();
            record.textureIDs[0] = gpu.combinedTextureID;
            record.textureIDs[1] = gpu.realtimeTextureID;
            record.texelSize = gpu.texelWidth;
            record.center = gpu.center;
            record.extent = gpu.extents;
            record.worldToObject = gpu.worldToVolume;
            record.worldSpace = !gpu.localSpace;
        }
    }

    int32_t GetLightProbeVolumeCount() override
    {
        const ProbeVolumeManager* volumes = ProbeVolumeManager::Get();
        return volumes != nullptr ? int32_t(volumes->GetGpuData().size()) : 0;
    }

    bool FindAnchorReflectionProbe(int32_t gameObjectInstanceID, int16_t& dataIndex, int16_t& importance) override
    {
        const ReflectionProbes* probes = ::GetReflectionProbes();
        const ReflectionProbe* probe = probes != nullptr ? probes->FindCubeProbeWithData(gameObjectInstanceID) : nullptr;
        if (probe == nullptr)
            return false;
        dataIndex = int16_t(probe->dataIndex);
        importance = probe->importance;
        return true;
    }

    int16_t GetLightProbeVolumeIndex(int32_t gameObjectInstanceID) override
    {
        const ProbeVolumeManager* volumes = ProbeVolumeManager::Get();
        if (volumes == nullptr || gameObjectInstanceID == 0)
            return -1;
        for (const ProbeVolume* volume : volumes->GetVolumes())
            if (volume->gameObject != nullptr && volume->gameObject->GetInstanceID() == gameObjectInstanceID)
                return volume->volumeIndex;
        return -1;
    }

    // The active scene's light probes, as the render loops read them.
    const LightProbeData* GetLightProbeData() override { return GetSceneLightProbeView(); }

    // Real-time lightmapped nodes take no probe lighting; others blend the baked and real-time
    // probe coefficients when probes can reach them, else the ambient probe. The loops pass
    // no realtime-only request, so level-of-detail nodes follow the same rule.
    int32_t GetNodeProbeMode(const RenderNode& node, bool flag) override
    {
        constexpr uint16_t kFirstMarker = 0xFFFE;
        if (node.realtimeLightmapIndex < kFirstMarker)
            return 0;
        const LightProbeData* probes = GetSceneLightProbeView();
        const bool hasPositions = probes != nullptr && probes->hasPositions;
        const bool hasCells = hasPositions && probes->tetrahedronCount > 0;
        const uint32_t usage = (node.packedSettings & kRendererLightProbeUsageMask) >> kRendererLightProbeUsageShift;
        const bool probeLit = (usage != 0 && hasCells) || ((node.packedSettings & kRendererFixedLightProbeHint) != 0 && hasPositions);
        // The further LOD levels of an object take probe lighting even where level 0 is
        // lightmapped: real-time probes over the baked lighting.
        if (node.lodMask > 1 && probeLit && flag)
            return node.lightmapIndex < kFirstMarker ? 4 : 6;
        if (node.lightmapIndex < kFirstMarker)
            return 0;
        return probeLit ? 6 : 1;
    }

    // No occlusion system exists: groups test their spheres against the culling planes.
    void CullCullingGroups(const SceneCullingParameters& parameters, int32_t cameraInstanceID) override
    {
        ::CullCullingGroups(parameters, cameraInstanceID, nullptr);
    }

    bool UsesShadowmaskLightmaps() override
    {
        const LightmapSettings* lightmaps = GetLightmapSettings();
        return lightmaps != nullptr && lightmaps->GetUseShadowmask();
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
            if (Projector::AddToQueue(*projector, camera, sortValue, slot, queue, queue.GetMainThreadScratch()))
                queue.CommitNextNode();
        }
    }

    void RefreshAllLights() override { LightRegistry::Get().RefreshAllLights(); }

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
        // The casters of each shadowed light are culled over the pass's own parameters, which
        // live as long as the results.
        if (results.shadowCullData != nullptr)
            ScheduleShadowedLights(results.sceneCullingParameters, *results.shadowCullData, lights, results.shadowCasterFence);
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
        block.lightsKey = ForwardLightsKey(buffer, offset);
    }

    LightmapSetupContext MakeLightmapSetupContext() override
    {
        LightmapSetupContext setup = ::MakeLightmapSetupContext(CurrentLightmapData());
        const QualitySettings* quality = GetQualitySettings();
        setup.shadowmaskModeOff = quality == nullptr || quality->GetCurrent().shadowmaskMode != 1;
        return setup;
    }

    void SetupObjectLightmaps(const LightmapSetupContext& setup, const RenderNode& node, const ForwardLightsBlock& block,
                              ShaderPassContext& context) override
    {
        // A context this library did not make (a caller's default) names no device values.
        if (setup.builtins == nullptr)
            return;
        SetupLightmaps(setup, node.lightmapIndex, node.realtimeLightmapIndex, context);
        const CulledLight* main = static_cast<const CulledLight*>(block.mainLight);
        if (main != nullptr && main->light != nullptr)
            SetupShadowMaskForLight(setup, setup.shadowmaskModeOff, MakeShadowMaskLight(*main->light), node.lightmapIndex,
                                    context);
        else
            BindShadowMaskTexture(setup, false, node.lightmapIndex, context);
    }

    void SetLightBakingKeywords(bool plainShadowMask, const ActiveLight& light, ShaderPassContext& context) override
    {
        ShadowMaskLight mask;
        if (light.shadowMaskLight)
        {
            mask.bakeType = 1;
            mask.mixedLightingMode = 2;
        }
        mask.occlusionMaskChannel = light.occlusionMaskChannel;
        mask.lightBakeMode = light.bakeMode;
        SetupOcclusionMaskSelector(::MakeLightmapSetupContext(CurrentLightmapData()), plainShadowMask, mask, context);
    }

    void SetupDeferredObjectLightmaps(const LightmapSetupContext& setup, const RenderNode& node, bool maskTarget,
                                      ShaderPassContext& context) override
    {
        if (setup.builtins == nullptr)
            return;
        SetupLightmaps(setup, node.lightmapIndex, node.realtimeLightmapIndex, context);
        BindShadowMaskTexture(setup, maskTarget, node.lightmapIndex, context);
    }

    // The light pointers of a block live in the buffer it was built in, so the block is built
    // again here; a node without a light list gets the lightless block, which clears the
    // previous node's main and vertex lights.
    void SetupForwardBaseLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t pixelLightLimit,
                                ShaderPassContext& context) override
    {
        ForwardLightsBuffer buffer;
        const int32_t offset = BuildNodeBlockOrEmpty(buffer, &node, results, flags, pixelLightLimit);
        const RenderSettings* settings = GetRenderSettings();
        const ShaderTextureSource* spot = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        ::SetupForwardBaseLights(buffer, offset, context, spot, nullptr);
    }

    int32_t SetupForwardAddLight(const LightmapSetupContext& setup, const RenderNode& node, const CullResults* results, uint32_t flags,
                                 int32_t pixelLightLimit, int32_t light, ShaderPassContext& context) override
    {
        ForwardLightsBuffer buffer;
        const int32_t offset = BuildNodeBlock(buffer, node, results, flags, pixelLightLimit);
        if (offset < 0)
            return kForwardAddNone;
        const ForwardLightsBlock& block = buffer.GetBlock(offset);
        if (light < 0 || light >= block.additiveLightCount)
            return kForwardAddNone;
        const CulledLight& culled = *buffer.GetLights(offset)[light];
        // The last additive light fades towards its vertex or SH form.
        float fade = buffer.GetOcclusion(offset)[light];
        if (light == block.additiveLightCount - 1)
            fade *= block.lastAdditiveFade;
        const RenderSettings* settings = GetRenderSettings();
        const ShaderTextureSource* spot = settings != nullptr ? settings->GetSpotCookie() : nullptr;
        const ShaderTextureSource* cookie = culled.hasCookie ? culled.light->cookie : nullptr;
        SetupLightPass(culled, context, cookie, spot, GetAttenuationTexture(), fade);
        if (setup.builtins != nullptr)
            SetupShadowMaskForLight(setup, setup.shadowmaskModeOff, MakeShadowMaskLight(*culled.light), node.lightmapIndex,
                                context);
        if (culled.type == kLightDirectional)
            return kForwardAddLight;
        GfxDevice& device = GetGfxDevice();
        const RectInt viewport = device.GetViewport();
        SetLightScissor(culled.screenRects, false, Rectf(float(viewport.x), float(viewport.y), float(viewport.width), float(viewport.height)),
                        true, viewport.width, device);
        return kForwardAddLightWithScissor;
    }

    // The culled lights of the block's additive lights, as its main light is named.
    int32_t GetForwardAddLights(const RenderNode& node, const CullResults* results, uint32_t flags, int32_t pixelLightLimit,
                                const void** out, int32_t capacity) override
    {
        ForwardLightsBuffer buffer;
        const int32_t offset = BuildNodeBlock(buffer, node, results, flags, pixelLightLimit);
        if (offset < 0)
            return 0;
        const int32_t count = std::min(buffer.GetBlock(offset).additiveLightCount, capacity);
        const CulledLight* const* lights = buffer.GetLights(offset);
        for (int32_t i = 0; i < count; ++i)
            out[i] = lights[i];
        return std::max(count, 0);
    }

    // The node's lights in the vertex-lit form (the loop's flags say vertex lit for such
    // objects, so the block holds up to eight); a null node gets the empty block.
    void SetupForwardVertexLights(const RenderNode* node, const CullResults* results, uint32_t flags, int32_t pixelLightLimit,
                                  ShaderPassContext& context) override
    {
        ForwardLightsBuffer buffer;
        const int32_t offset = BuildNodeBlockOrEmpty(buffer, node, results, flags, pixelLightLimit);
        SetupVertexLitLights(buffer, offset, GetGfxDevice().GetViewMatrix(), context.keywords);
    }

    // The camera's cached map of the light, else a set-up job over the casters its culling
    // found; null when the light draws unshadowed.
    void* AcquireLightShadows(const CullResults& results, const ActiveLight& light, ShadowMapCache* cache,
                              const MinMaxAABB& receiverBounds) override
    {
        LightShadowMapCache* lightCache = dynamic_cast<LightShadowMapCache*>(cache);
        if (lightCache != nullptr)
            if (const CachedShadowData* found = lightCache->Find(light.instanceID))
            {
                LightShadows* shadows = TOLVA_NEW(LightShadows, kMemTempJobAlloc)();
                shadows->cached = true;
                shadows->cache = lightCache;
                shadows->key = light.instanceID;
                shadows->data = *found;
                return shadows;
            }
        // Without receivers nothing shows the light's shadows: its casters are not culled.
        if (IsEmptyShadowBounds(receiverBounds))
            return nullptr;
        CulledLightList* lights = results.activeLights;
        const ShadowCullData* cullData = results.shadowCullData;
        if (lights == nullptr || cullData == nullptr || light.shadowCullingIndex < 0 ||
            light.shadowCullingIndex >= int32_t(lights->shadowedLights.size()))
            return nullptr;
        ShadowedLight& shadowed = *lights->shadowedLights[size_t(light.shadowCullingIndex)];
        // A light without casters draws unshadowed; its casters need no nodes.
        WaitForJobCompletion(shadowed.culling.fence);
        if (IsEmptyShadowBounds(shadowed.culling.casterBounds))
            return nullptr;
        // The per-type caster listeners hear the camera being rendered.
        CameraRenderingParams cameraParams;
        const RenderManager* manager = GetRenderManager();
        Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        const bool haveCamera = camera != nullptr && camera->ExtractCameraRenderingParams(cameraParams);
        ShadowLightInput input;
        input.light = &(*lights)[shadowed.lightIndex];
        input.casterBounds = shadowed.culling.casterBounds;
        input.shadowedLight = &shadowed;
        input.casterCulling = &shadowed.culling;
        input.cullingParameters = &results.sceneCullingParameters;
        input.camera = haveCamera ? &cameraParams : nullptr;
        ShadowMapJobHeader* header = PrepareShadowMapJob(*cullData, input, GetCurrentShadowSetupState());
        if (header == nullptr)
            return nullptr;
        LightShadows* shadows = TOLVA_NEW(LightShadows, kMemTempJobAlloc)();
        shadows->header = header;
        shadows->cache = lightCache;
        shadows->key = light.instanceID;
        shadows->data.lightShadowData = LightShadowDataOf(*cullData, light.shadowStrength);
        return shadows;
    }

    void ReleaseLightShadows(void* handle) override
    {
        LightShadows* shadows = static_cast<LightShadows*>(handle);
        if (shadows == nullptr)
            return;
        if (shadows->ownedMap != nullptr)
            GetTemporaryRenderTexturePool().ReleaseTempBuffer(shadows->ownedMap);
        if (shadows->stereoScreenSpaceMap != nullptr)
            GetTemporaryRenderTexturePool().ReleaseTempBuffer(shadows->stereoScreenSpaceMap);
        if (shadows->header != nullptr)
            shadows->header->Release();
        TOLVA_DELETE(shadows, kMemTempJobAlloc);
    }

    // The cached map, or the map drawn now (and kept in the camera's cache), with its
    // world-to-shadow matrices, cascade values and light shadow data set.
    Texture* PrepareLightShadows(void* handle, const ActiveLight&, ShaderPassContext& context, bool keep) override
    {
        LightShadows* shadows = static_cast<LightShadows*>(handle);
        if (shadows == nullptr)
            return nullptr;
        if (!shadows->cached && shadows->data.shadowMap == nullptr)
        {
            RenderTexture* map = RenderShadowMap(*shadows->header, context, 0u);
            if (map == nullptr)
                return nullptr;
            shadows->data = MakeCachedShadowData(*shadows->header, map, shadows->data.lightShadowData);
            if (!keep || shadows->cache == nullptr || !shadows->cache->Insert(shadows->key, shadows->data))
                shadows->ownedMap = map;
        }
        const CachedShadowData& data = shadows->data;
        if (data.shadowMap == nullptr)
            return nullptr;
        if (IsGfxDevice())
        {
            int32_t index = -1;
            if (FindBuiltinMatrixParam("tolva_WorldToShadow0", &index))
            {
                BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
                values.matrices[index] = data.worldToShadow[0];
                values.stateDirty = true;
            }
        }
        SetupShadowCascadeValues(data.worldToShadow, data.splitDistances, data.splitSpheres, data.cascadeCount, context);
        context.properties.SetVector(GetPropertyID("_LightShadowData"), data.lightShadowData);
        return data.shadowMap;
    }

    bool IsCachedLightShadows(void* handle) override
    {
        return handle != nullptr && static_cast<LightShadows*>(handle)->cached;
    }

    Matrix4x4f GetLightShadowMatrix(void* handle) override
    {
        return handle != nullptr ? static_cast<LightShadows*>(handle)->data.worldToShadow[0] : Matrix4x4f();
    }

    // In mono the pass gives the light's map back, so the collected map takes its place: in
    // the camera's cache (later passes of the frame reuse it) or as the handle's own. In stereo
    // the drawn map stays and the handle holds the collected one.
    Texture* RenderScreenSpaceShadows(void* handle, const ActiveLight& light, Texture* shadowMap, ShaderPassContext& context) override
    {
        LightShadows* shadows = static_cast<LightShadows*>(handle);
        const RenderManager* manager = GetRenderManager();
        const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (shadows == nullptr || camera == nullptr || shadowMap != shadows->data.shadowMap || shadowMap == nullptr)
            return nullptr;
        const ScreenSpaceShadowCamera view = MakeScreenSpaceShadowCamera(*camera);
        // A mono camera's cached map was collected when it was drawn.
        if (shadows->header == nullptr && !view.stereo)
            return nullptr;
        const QualitySettings* quality = GetQualitySettings();
        const int32_t projection = shadows->header != nullptr ? shadows->header->shadowProjection
                                   : quality != nullptr      ? quality->GetCurrent().shadowProjection
                                                             : 1;
        RenderTexture* collected = RenderScreenSpaceShadowMap(view, shadows->data.shadowMap, light.shadowType, projection, context, 0u,
                                                              GetCurrentScreenSpaceShadowState());
        if (view.stereo)
        {
            if (shadows->stereoScreenSpaceMap != nullptr)
                GetTemporaryRenderTexturePool().ReleaseTempBuffer(shadows->stereoScreenSpaceMap);
            shadows->stereoScreenSpaceMap = collected;
            return collected;
        }
        shadows->data.shadowMap = collected;
        if (shadows->ownedMap != nullptr)
            shadows->ownedMap = collected;
        else if (shadows->cache != nullptr)
            shadows->cache->ReplaceShadowMap(shadows->key, collected);
        return collected;
    }

    bool AreShadowsEnabled() override { return ::AreShadowsEnabled(true); }
    bool AreSoftShadowsEnabled() override
    {
        const ScreenSpaceShadowState state = GetCurrentScreenSpaceShadowState();
        return ::AreShadowsEnabled(true) &&
               ::AreSoftShadowsEnabled(state.buildHasShadows, state.buildHasSoftShadows, state.qualityShadows, state.qualityShadowDistance);
    }

    void ReleaseLightRecords(CullResults& results) override
    {
        if (results.objectLightLists != nullptr)
            TOLVA_DELETE(results.objectLightLists, kMemTempJobAlloc);
        if (results.activeLights != nullptr)
            TOLVA_DELETE(results.activeLights, kMemTempJobAlloc);
    }

    void SetLightmapDecodeValues(ShaderPassContext& context) override
    {
        // Without lightmap settings nothing is lightmapped: the render settings' zeros stay.
        if (const LightmapSettings* settings = GetLightmapSettings())
            ::SetLightmapDecodeValues(settings->GetLightmapDecodeValues(), settings->GetRealtimeLightmapDecodeValues(), context);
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
    std::vector<ReflectionProbeRecord> m_VisibleProbes;

    // The node's block, or the lightless one (which clears an earlier node's lights) for a
    // node without a light list or no node.
    int32_t BuildNodeBlockOrEmpty(ForwardLightsBuffer& buffer, const RenderNode* node, const CullResults* results, uint32_t flags,
                                  int32_t pixelLightLimit)
    {
        const int32_t offset = node != nullptr ? BuildNodeBlock(buffer, *node, results, flags, pixelLightLimit) : -1;
        if (offset >= 0)
            return offset;
        const CulledLight* noLight = nullptr;
        const float noOcclusion = 1.0f;
        return buffer.Append(ForwardLightsBlock(), &noLight, &noOcclusion);
    }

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
        LightProbeContext probes;
        probes.Init(GetSceneLightProbeView(), settings.ambientSH, realtimeWeight);
        settings.probes = &probes;
        return BuildForwardLightsBlock(buffer, lists.entries.data() + lists.GetFirst(index), lists.GetCount(index), *results->activeLights,
                                       node, false, settings, DistanceShadowmaskFade(node, results));
    }
};

LightingLibraryServices gServices;
} // namespace

void InstallLightingLibraryServices()
{
    InitializeSceneLightProbeView();
    InitializeReflectionProbes();
    InitializeProbeVolumeManager();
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
