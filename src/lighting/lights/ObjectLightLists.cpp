/*
 * Builds for every render node a list of the lights that reach it, most important first.
 * PrepareObjectLightLists copies what the tests need from the culled lights, marks the nodes that
 * want a list and splits the nodes into ranges for parallel jobs. Each job collects entries and
 * offsets for its own range; the join step strings the ranges together in node order and frees the
 * job. The node array and the output must stay in place until the fence is done.
 */
#include "lighting/lights/ObjectLightLists.h"

#include <algorithm>

#include "camera/scopes/ProjectionPlanes.h"
#include "core/jobs/JobBatch.h"
#include "core/math/Intersection.h"
#include "core/math/Sphere.h"
#include "core/memory/MemoryManager.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/jobs/LightingJobs.h"
#include "lighting/lights/CulledLights.h"
#include "shaders/material/SharedMaterialData.h"
#include "shaders/runtime/RuntimeShader.h"
#include "shaders/shader/Shader.h"

namespace
{
// About this many node-light pairs make one job.
constexpr int32_t kNodeLightPairsPerJob = 500;
constexpr int32_t kReservedEntriesPerNode = 5;
constexpr int32_t kTransparentQueueLimit = 2500;

// What the jobs test a node against, per culled light, computed once.
struct LightTest
{
    int32_t type;
    uint32_t cullingMask;
    bool skipWhenLightmapped;
    bool offScreen;
    float luminance;
    float bias;
    Vector3f position;
    float rangeSquared;
    AABB bounds;
    Sphere sphere;
    Plane frustum[6];
};

// Allocated by PrepareObjectLightLists and deleted by the join. Each range writes only its own
// entry array and its own nodes' offsets, so the jobs need no lock.
struct ObjectLightListJob
{
    const RenderNode* nodes = nullptr;
    dynamic_array<LightTest> lights{kMemTempJobAlloc};
    dynamic_array<uint8_t> marked{kMemTempJobAlloc};
    ParallelJobRange ranges[kMaxParallelJobs];
    int32_t rangeCount = 0;
    dynamic_array<ObjectLightEntry> rangeEntries[kMaxParallelJobs];
    // Offsets into the range's own entries, one per node.
    dynamic_array<uint32_t> offsets{kMemTempJobAlloc};
    ObjectLightLists* out = nullptr;
};

LightTest MakeLightTest(const CulledLight& culled, bool offScreen)
{
    const SharedLightData& light = *culled.light;
    LightTest test{};
    test.type = culled.type;
    test.cullingMask = culled.cullingMask;
    test.skipWhenLightmapped = culled.bakeMode != 0;
    test.offScreen = offScreen;
    test.luminance = culled.luminance;
    test.bias = LightRenderModeBias(culled.renderMode);
    if (test.type == kLightDirectional)
    {
        // A shadowed directional light of luminance 0.5 counts as 8 and so sorts ahead of an
        // unshadowed one of 5 with the same bias.
        if (light.shadowType != kLightShadowsNone)
            test.luminance *= 16.0f;
        return test;
    }
    test.position = light.GetPosition();
    const float range = light.GetEffectiveRange();
    test.rangeSquared = range * range;
    test.bounds = culled.bounds;
    test.sphere = culled.boundingSphere;
    if (test.type == kLightSpot)
    {
        // Both limits keep the planes apart: a range of 0 gives near 0.0001 and far 0.0002, so the
        // projection still has depth.
        const float nearPlane = std::max(light.range * 1e-5f, 1e-4f);
        const float farPlane = std::max(nearPlane + 1e-4f, light.range);
        Matrix4x4f projection, mirror, view, matrix;
        projection.SetPerspective(light.spotAngle, 1.0f, nearPlane, farPlane);
        mirror.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(mirror, light.worldToLocal, view);
        MultiplyMatrices4x4(projection, view, matrix);
        ExtractProjectionPlanes(matrix, test.frustum);
    }
    return test;
}

int32_t MaterialQueue(const RenderNodeMaterial& material)
{
    // A queue set on the material wins; a negative one defers to the shader. Without a shader the
    // negative value comes back and stays below the transparent limit.
    if (material.renderQueue >= 0 || material.sharedData == nullptr || material.sharedData->shader == nullptr)
        return material.renderQueue;
    const RuntimeShader* runtime = material.sharedData->shader->GetRuntimeShader();
    return runtime != nullptr ? runtime->GetRenderQueue() : material.renderQueue;
}

// Deferred paths (2, 3) light a node forward only when it needs it.
bool NeedsForwardLights(const ObjectLightListSettings& settings, const RenderNode& node, bool mainLightMixed)
{
    if (settings.maxRenderTargets <= 4 && node.lightmapIndex != 0xFFFF)
        return true;
    if (mainLightMixed && node.lightmapIndex < 65534)
        return true;
    if ((node.packedSettings & kRendererLightProbeUsageMask) != 0)
        return true;
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        const RenderNodeMaterial& material = node.materials[m];
        if (MaterialQueue(material) > kTransparentQueueLimit)
            return true;
        const Shader* shader = material.sharedData != nullptr ? material.sharedData->shader : nullptr;
        if (settings.shaderHasPathPass != nullptr && !settings.shaderHasPathPass(shader, settings.renderingPath))
            return true;
    }
    return false;
}

bool LightTouchesNode(const LightTest& light, const RenderNode& node)
{
    switch (light.type)
    {
        case kLightDirectional:
            return true;
        case kLightSpot:
            return IntersectAABBAABB(node.worldBounds, light.bounds) && IntersectAABBFrustum(node.worldBounds, light.frustum);
        default:
            // Compared squared and strictly, so a box at distance 5 from the centre of a sphere of
            // radius 5 is out. The second test uses the node's own box with its transform, which
            // fits a rotated node closer than the world box.
            return SqrDistancePointAABB(light.sphere.center, node.worldBounds) < light.sphere.radius * light.sphere.radius &&
                   IntersectSphereTransformedAABB(node.localBounds, node.objectToWorld, int(node.transformType & 3u), light.sphere);
    }
}

void RunObjectLightListRange(void* userData, unsigned rangeIndex)
{
    ObjectLightListJob& job = *static_cast<ObjectLightListJob*>(userData);
    const ParallelJobRange& range = job.ranges[rangeIndex];
    dynamic_array<ObjectLightEntry>& entries = job.rangeEntries[rangeIndex];
    entries.reserve(range.count * size_t(kReservedEntriesPerNode));
    const int32_t lightCount = int32_t(job.lights.size());
    for (size_t n = range.begin; n < range.begin + range.count; ++n)
    {
        const uint32_t first = uint32_t(entries.size());
        if (!job.marked[n])
        {
            // An unmarked node adds no entries, so its offset equals the next node's, apart from
            // the flag, and its list is empty.
            job.offsets[n] = first;
            continue;
        }
        const RenderNode& node = job.nodes[n];
        const uint32_t layerBit = 1u << (node.layer & 31u);
        const bool lightmapped = node.lightmapIndex <= kMaxLightmapIndexForLightLists;
        bool offScreen = false;
        for (int32_t l = 0; l < lightCount; ++l)
        {
            const LightTest& light = job.lights[size_t(l)];
            if ((lightmapped && light.skipWhenLightmapped) || (light.cullingMask & layerBit) == 0)
                continue;
            if (!LightTouchesNode(light, node))
                continue;
            float factor = light.luminance;
            if (light.type != kLightDirectional)
            {
                // Squared distance from the box centre, to match rangeSquared.
                const float distance = SqrMagnitude(node.worldBounds.center - light.position);
                // Only the first lane carries data; the others get range 1 so that no unused lane
                // has a zero range.
                const float d[4] = {distance, 0, 0, 0}, r[4] = {light.rangeSquared, 1, 1, 1};
                float falloff[4];
                LightFalloff4(d, r, falloff);
                factor *= falloff[0];
            }
            // The bias is added after the falloff, so distance does not weaken it: luminance 2,
            // falloff 0.25 and bias 1 give 1.5.
            entries.push_back({l, factor + light.bias});
            offScreen |= light.offScreen;
        }
        std::sort(entries.begin() + first, entries.end(),
                  [](const ObjectLightEntry& a, const ObjectLightEntry& b) { return a.importance > b.importance; });
        // The flag is set when any light in the list is off screen. It shares the word with the
        // offset, so offsets have to stay below that bit.
        job.offsets[n] = first | (offScreen ? kObjectLightListOffScreenBit : 0u);
    }
}

void JoinObjectLightLists(void* userData)
{
    ObjectLightListJob* job = static_cast<ObjectLightListJob*>(userData);
    ObjectLightLists& out = *job->out;
    size_t total = 0;
    for (int32_t r = 0; r < job->rangeCount; ++r)
        total += job->rangeEntries[r].size();
    out.entries.resize_uninitialized(total);
    // One extra offset closes the last list: node n's entries run from offsets[n] up to offsets[n
    // + 1], both read without the flag bit.
    out.offsets.resize_uninitialized(job->offsets.size() + 1);
    uint32_t joined = 0;
    for (int32_t r = 0; r < job->rangeCount; ++r)
    {
        const ParallelJobRange& range = job->ranges[r];
        // Adding keeps the flag while the sum stays below its bit: with 7 entries joined so far, a
        // node's offset 3 becomes 10.
        for (size_t n = range.begin; n < range.begin + range.count; ++n)
            out.offsets[n] = job->offsets[n] + joined;
        const dynamic_array<ObjectLightEntry>& entries = job->rangeEntries[r];
        std::copy(entries.begin(), entries.end(), out.entries.begin() + joined);
        joined += uint32_t(entries.size());
    }
    out.offsets[job->offsets.size()] = joined;
    TOLVA_DELETE(job, kMemTempJobAlloc);
}
} // namespace

void PrepareObjectLightLists(const ObjectLightListSettings& settings, const RenderNode* nodes, int32_t nodeCount,
                             const CulledLightList& lights, ObjectLightLists& out, JobWaitHandle& fence)
{
    const int32_t lightCount = lights.GetCount();
    // Nothing is scheduled and the output is left as it was, so a caller cannot rely on it being
    // emptied here.
    if (nodeCount <= 0 || lightCount <= 0)
        return;
    ObjectLightListJob* job = TOLVA_NEW(ObjectLightListJob, kMemTempJobAlloc)();
    job->nodes = nodes;
    job->out = &out;
    const int32_t offScreenStart = lights.GetGroupStart(kCulledOffScreenSpot);
    job->lights.reserve(size_t(lightCount));
    // Copied here so that the jobs do not read the shared light records. With the off-screen group
    // starting at 4, lights 4 and up are flagged.
    for (int32_t l = 0; l < lightCount; ++l)
        job->lights.push_back(MakeLightTest(lights[l], l >= offScreenStart));

    job->marked.resize_uninitialized(size_t(nodeCount));
    if (settings.renderingPath == 2 || settings.renderingPath == 3)
    {
        const bool mainLightMixed = lights.hasMainLight && lights[0].bakeMode == 1;
        for (int32_t n = 0; n < nodeCount; ++n)
            job->marked[size_t(n)] = NeedsForwardLights(settings, nodes[n], mainLightMixed) ? 1 : 0;
    }
    else
    {
        std::fill(job->marked.begin(), job->marked.end(), uint8_t(1));
    }
    job->offsets.resize_uninitialized(size_t(nodeCount));
    // These arrays get no label in the struct, so it is set before a job allocates from them.
    for (dynamic_array<ObjectLightEntry>& entries : job->rangeEntries)
        entries.set_memory_label(kMemTempJobAlloc);

    const int64_t pairs = int64_t(nodeCount) * int64_t(lightCount);
    // Rounded up: 300 nodes with 4 lights are 1200 pairs, so 3 jobs of at least 100 nodes. With 3
    // nodes and 1000 lights the division below gives 0, and the minimum becomes 1.
    const int32_t targetJobs = int32_t((pairs + kNodeLightPairsPerJob - 1) / kNodeLightPairsPerJob);
    const int32_t minimumPerJob = targetJobs > 0 ? std::max(1, nodeCount / targetJobs) : 1;
    job->rangeCount = SplitParallelJobRanges(job->ranges, size_t(nodeCount), size_t(minimumPerJob));
    ScheduleLightingJobs(fence, &RunObjectLightListRange, job, job->rangeCount, &JoinObjectLightLists);
}
