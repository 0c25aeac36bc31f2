/*
 * Gives each culled light that needs it a heap record whose caster culling is scheduled as jobs,
 * and later turns the casters found into render nodes. ScheduleShadowedLights fills the list's
 * records from one camera description and folds their fences into one; FindShadowedLight maps a
 * light index to its record, and GetShadowCasterNodes waits for that record alone and keeps the
 * result. Records live until ReleaseShadowedLights, which the next scheduling also calls first, so
 * no pointer to a record may be kept across either call.
 */
#include "lighting/shadows/ShadowedLights.h"

#include <algorithm>

#include "camera/culling/CullResults.h"
#include "core/jobs/JobBatch.h"
#include "core/jobs/JobSystem.h"
#include "core/memory/MemoryManager.h"
#include "lighting/lights/CulledLights.h"

namespace
{
// The combined fence's jobs only wait for the lights' culling.
void WaitForLightCulling(void*, unsigned) {}
} // namespace

bool NeedsShadowCasterCulling(const CulledLight& light)
{
    return light.light != nullptr && light.mayCastVisibleShadows && light.light->shadowType != kLightShadowsNone;
}

ShadowCasterCamera MakeShadowCasterCamera(const SceneCullingParameters& parameters, const ShadowCullData& cullData)
{
    ShadowCasterCamera camera;
    camera.orthographic = cullData.orthographic;
    std::copy(cullData.cullingPlanes, cullData.cullingPlanes + 6, camera.planes);
    camera.cullingMatrix = parameters.cullingMatrix;
    camera.position = cullData.cameraPosition;
    camera.cullingMask = cullData.cullingMask;
    camera.shadowDistance = cullData.shadowDistance;
    camera.farClip = cullData.farClip;
    camera.shadowMaskInUse = parameters.shadowMask;
    std::copy(parameters.layerCullDistances, parameters.layerCullDistances + 32, camera.layerShadowCullDistances);
    camera.sphericalDistances = parameters.layerCullMode == kLayerCullSpherical;
    // Planar layer distances measure from the camera along the far plane's normal.
    camera.nearPlaneOffset = -Dot(cullData.cullingPlanes[5].normal, cullData.cameraPosition);
    return camera;
}

void ScheduleShadowedLights(const SceneCullingParameters& parameters, const ShadowCullData& cullData, CulledLightList& lights,
                            JobWaitHandle& fence)
{
    // Frees the records of an earlier run, waiting for their jobs; their light indices would not
    // fit the new list.
    ReleaseShadowedLights(lights.shadowedLights);
    const ShadowCasterCamera camera = MakeShadowCasterCamera(parameters, cullData);
    for (int32_t i = 0; i < lights.GetCount(); ++i)
    {
        const CulledLight& light = lights[i];
        if (!NeedsShadowCasterCulling(light))
            continue;
        ShadowedLight* record = TOLVA_NEW(ShadowedLight, kMemTempJobAlloc)();
        // Skipped lights leave gaps: if only lights 0 and 2 need culling, records 0 and 1 hold the
        // indices 0 and 2.
        record->lightIndex = i;
        SetupShadowCasterCullingLight(*light.light, light.boundingSphere, camera, record->culling);
        ScheduleShadowCasterCulling(parameters, record->culling);
        lights.shadowedLights.push_back(record);
    }
    // Without workers the culling ran in place: there is nothing to wait for.
    if (GetJobQueue() == nullptr || lights.shadowedLights.empty())
        return;
    // The caller's fence may still cover earlier work, which must end before Init reuses it.
    WaitForJobCompletion(fence);
    JobWaitHandleList::Init(fence, int(lights.shadowedLights.size()));
    // One empty job follows each record's own fence. That fence stays usable, so a single light
    // can be waited for without the rest.
    for (ShadowedLight* record : lights.shadowedLights)
        JobWaitHandleList::AddParallelJobsAfter(fence, &WaitForLightCulling, nullptr, 1, record->culling.fence, nullptr);
    JobWaitHandleList::Combine(fence);
}

int32_t FindShadowedLight(const CulledLightList& lights, int32_t lightIndex)
{
    for (size_t i = 0; i < lights.shadowedLights.size(); ++i)
        if (lights.shadowedLights[i]->lightIndex == lightIndex)
            return int32_t(i);
    return -1;
}

RenderNodeQueue& GetShadowCasterNodes(ShadowedLight& light, const SceneCullingParameters& parameters)
{
    if (light.casterNodesMade)
        return light.casterNodes;
    // The caster lists and counts are read below, so the culling that fills them must have
    // finished.
    WaitForJobCompletion(light.culling.fence);
    RenderNodeSourceLists lists;
    for (int32_t list = 0; list < kShadowCasterSourceLists; ++list)
    {
        lists.nodes[list] = parameters.sources[list].nodes;
        lists.visible[list] = light.culling.casters[list].data();
        lists.visibleCount[list] = light.culling.casterCounts[list];
    }
    light.casterNodes.FinishPrepare(light.casterNodes.PrepareCullResults(lists, parameters.lodData, 0));
    light.casterNodesMade = true;
    return light.casterNodes;
}

void ReleaseShadowedLights(dynamic_array<ShadowedLight*>& lights)
{
    for (ShadowedLight* light : lights)
    {
        // Running jobs still use the record's culling data, so they must end before it is deleted.
        WaitForJobCompletion(light->culling.fence);
        light->casterNodes.Clear();
        TOLVA_DELETE(light, kMemTempJobAlloc);
    }
    lights.clear();
}
