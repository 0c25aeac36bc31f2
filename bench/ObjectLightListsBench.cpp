// The per-object light lists of 10,000 visible render nodes and 8 local (point) lights, run on
// the calling thread, against the same sphere tests per node and light without the scores,
// the ordering and the packing into lists, in the same run. "ratio" is the lists' time over
// the bare tests; the goal is at most 2.
#include <vector>

#include "BenchSupport.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "core/math/Quaternionf.h"
#include "core/math/Sphere.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/init/RegisterLightingClasses.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/LightRegistry.h"
#include "lighting/lights/ObjectLightLists.h"
#include "lighting/lights/SharedLightData.h"
#include "objects/base/ObjectModel.h"

namespace
{
constexpr int kNodes = 10000;
constexpr int kLights = 8;

void BM_ObjectLightListsOverSphereTests(benchmark::State& state)
{
    // Eight point lights of range 6 in a row in front of a camera looking down +z.
    std::vector<int32_t> handles;
    for (int i = 0; i < kLights; ++i)
    {
        SharedLightData* light = SharedLightData::Create(kMemDefault);
        light->type = kLightPoint;
        light->range = 6.0f;
        light->intensity = 1.0f + float(i);
        light->UpdateMatrices(Vector3f(float(i) * 5.0f - 17.5f, 0.0f, 30.0f), Quaternionf());
        light->PrecalcDerived();
        handles.push_back(LightRegistry::Get().Add(*light));
        light->Release();
    }
    LightCullingInput input;
    Matrix4x4f projection, view;
    projection.SetPerspective(90.0f, 1.0f, 0.3f, 200.0f);
    view.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(projection, view, input.viewProjection[0]);
    Plane planes[6];
    ExtractProjectionPlanes(input.viewProjection[0], planes);
    input.cullingPlanes = planes;
    input.cullingPlaneCount = 6;
    input.farDistance = 200.0f;
    CulledLightList culled;
    CullLights(input, culled);

    // A 100 x 100 grid of unit boxes across the lights' row.
    std::vector<RenderNode> nodes(kNodes);
    for (int i = 0; i < kNodes; ++i)
    {
        const Vector3f position(float(i % 100) * 0.4f - 20.0f, float(i / 100) * 0.12f - 6.0f, 30.0f);
        RenderNode& node = nodes[size_t(i)];
        node.objectToWorld.SetTranslate(position);
        node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
        node.worldBounds = AABB(position, Vector3f(0.5f, 0.5f, 0.5f));
    }
    std::vector<Sphere> spheres;
    for (int l = 0; l < culled.GetCount(); ++l)
        spheres.push_back(culled[l].boundingSphere);

    ObjectLightListSettings settings;
    ObjectLightLists lists;
    int64_t touched = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                JobWaitHandle fence;
                PrepareObjectLightLists(settings, nodes.data(), kNodes, culled, lists, fence);
                WaitForJobCompletion(fence);
                benchmark::DoNotOptimize(lists.entries.data());
            },
            [&] {
                touched = 0;
                for (const RenderNode& node : nodes)
                    for (const Sphere& sphere : spheres)
                        if (SqrDistancePointAABB(sphere.center, node.worldBounds) < sphere.radius * sphere.radius &&
                            IntersectSphereTransformedAABB(node.localBounds, node.objectToWorld, 0, sphere))
                            ++touched;
                benchmark::DoNotOptimize(touched);
            });
    sides.Report(state);
    state.counters["entries"] = double(lists.entries.size());
    state.counters["touched"] = double(touched);

    culled.Clear();
    for (int32_t handle : handles)
        LightRegistry::Get().Remove(handle);
}
} // namespace

BENCHMARK(BM_ObjectLightListsOverSphereTests);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel([] { RegisterLightingClasses(); }); }, [] { CleanupObjectModel(); })
