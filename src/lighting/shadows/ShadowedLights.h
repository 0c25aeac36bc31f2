#pragma once
// The shadowed lights of one camera pass: every culled light that may cast visible shadows
// and has a shadow type gets its shadow-caster culling when the lights are culled, and, once
// its shadows are asked for, the render nodes of the casters the culling found.
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/jobs/JobQueue.h"
#include "graphics/scene/RenderNodeQueue.h"
#include "lighting/culling/ShadowCasterCulling.h"

class CulledLightList;
struct CulledLight;
struct SceneCullingParameters;
struct ShadowCullData;

struct ShadowedLight
{
    // The light's index in the pass's culled light list.
    int32_t lightIndex = -1;
    ShadowCasterCullingLight culling;
    // The casters' render nodes, made by GetShadowCasterNodes.
    RenderNodeQueue casterNodes{kMemTempJobAlloc};
    bool casterNodesMade = false;
};

// The light takes part in shadow-caster culling.
bool NeedsShadowCasterCulling(const CulledLight& light);

// What the caster culling of every light reads of the camera: the shadow cull data's planes,
// position, mask and distances, and the pass's culling matrix and layer distances.
ShadowCasterCamera MakeShadowCasterCamera(const SceneCullingParameters& parameters, const ShadowCullData& cullData);

// A record per light of the list that needs caster culling, its culling scheduled over the
// parameters' scene lists (which must outlive the jobs); fence covers every light's jobs.
void ScheduleShadowedLights(const SceneCullingParameters& parameters, const ShadowCullData& cullData, CulledLightList& lights,
                            JobWaitHandle& fence);

// The index of the light's record in the list's shadowed lights, or -1.
int32_t FindShadowedLight(const CulledLightList& lights, int32_t lightIndex);

// Waits for the light's culling and makes the render nodes of its casters (once).
RenderNodeQueue& GetShadowCasterNodes(ShadowedLight& light, const SceneCullingParameters& parameters);

// Waits for every record's jobs and frees the records.
void ReleaseShadowedLights(dynamic_array<ShadowedLight*>& lights);
