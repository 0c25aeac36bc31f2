// The shadow map set-up of one directional light with 4 cascades (stable fit) over 2,000
// casters: PrepareShadowMapJob with its matrices job run on the calling thread, the caster
// records handed in as the list building would leave them, then the splits, the cascade
// spheres and each caster's cascade mask. Against computing the same casters' bounds alone
// (ComputeBoundsOfNodes), in the same run. "ratio" is the set-up's time over the bounds pass;
// the goal is at most 3.
#include <vector>

#include "BenchSupport.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Quaternionf.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/culling/ShadowCasterCulling.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/shadows/ShadowMapJob.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr int kCasters = 2000;

void BM_ShadowMapSetupOverCasterBounds(benchmark::State& state)
{
    SharedLightData* sun = SharedLightData::Create(kMemDefault);
    sun->type = kLightDirectional;
    Quaternionf rotation;
    LookRotationToQuaternion(Normalize(Vector3f(0.3f, -1.0f, 0.4f)), Vector3f(1, 0, 0), &rotation);
    sun->UpdateMatrices(Vector3f(0, 20, 0), rotation);
    sun->PrecalcDerived();
    CulledLight culled;
    culled.light = sun;
    culled.type = kLightDirectional;
    culled.screenRects[0] = Rectf(0, 0, 1, 1);

    // A camera at the origin looking down +z over a 40 x 50 field of casters.
    ShadowCullData cull;
    cull.viewDirection = Vector3f(0, 0, 1);
    cull.nearClip = 0.3f;
    cull.farClip = 200.0f;
    cull.shadowDistance = 80.0f;
    cull.fieldOfView = 60.0f;
    cull.viewportWidth = 1280.0f;
    cull.viewportHeight = 720.0f;
    cull.projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 200.0f);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    cull.worldToCamera = flip;
    MultiplyMatrices4x4(cull.projection, flip, cull.viewProjection);
    ExtractProjectionPlanes(cull.viewProjection, cull.cullingPlanes);
    for (int i = 0; i < 6; ++i)
        cull.receiverPlanes[i] = cull.cullingPlanes[i];
    cull.cameraToWorld.SetIdentity();

    std::vector<RenderNode> nodes(kCasters);
    std::vector<AABB> bounds(kCasters);
    std::vector<int32_t> list(kCasters);
    std::vector<ShadowCasterRecord> records(kCasters);
    for (int i = 0; i < kCasters; ++i)
    {
        const Vector3f position(float(i % 40) * 1.5f - 30.0f, 0.5f, float(i / 40) * 1.6f + 1.0f);
        bounds[size_t(i)] = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
        nodes[size_t(i)].worldBounds = bounds[size_t(i)];
        list[size_t(i)] = i;
        records[size_t(i)].bounds = &nodes[size_t(i)].worldBounds;
        records[size_t(i)].nodeIndex = i;
        records[size_t(i)].firstPart = i;
        records[size_t(i)].endPart = i + 1;
    }
    const std::vector<ShadowCasterPart> parts(kCasters);

    ShadowSetupState setup;
    setup.shadowCascades = 4;
    setup.shadowProjection = kShadowProjectionStableFit;
    setup.shadowDistance = 80.0f;

    // The set-up takes the bounds the caster culling made; the baseline makes them again.
    MinMaxAABB casterBounds = ComputeBoundsOfNodes(bounds.data(), list.data(), kCasters);
    uint32_t masks = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                ShadowLightInput input;
                input.light = &culled;
                input.casterBounds = casterBounds;
                input.casterNodes = nodes.data();
                input.casterNodeCount = kCasters;
                ShadowMapJobHeader* header = PrepareShadowMapJob(cull, input, setup);
                WaitForJobCompletion(header->fence);
                header->casters.assign(records.begin(), records.end());
                header->casterParts.assign(parts.begin(), parts.end());
                header->receiverBounds = casterBounds;
                ComputeShadowMatrices(*header);
                masks = 0;
                for (const ShadowCasterRecord& record : header->casters)
                    masks += record.cascadeMask;
                benchmark::DoNotOptimize(masks);
                header->Release();
            },
            [&] {
                casterBounds = ComputeBoundsOfNodes(bounds.data(), list.data(), kCasters);
                benchmark::DoNotOptimize(casterBounds);
            });
    sides.Report(state);
    state.counters["maskSum"] = double(masks);
    sun->Release();
}
} // namespace

BENCHMARK(BM_ShadowMapSetupOverCasterBounds);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel([] { RegisterLightingClasses(); }); }, [] { CleanupObjectModel(); })
