/*
 * Checks how shadow casters are chosen for a light, from single bounds and plane calculations up
 * to scheduled culling jobs. The direct tests pair nodes and boxes by index and pass a list of
 * node indices, which the culling functions shorten in place while returning the new length. The
 * job tests share a fixture that points the culling parameters at its own arrays, schedules the
 * work, waits on the light's fence and compares the result with a list found by a plain loop.
 * Tests that want worker threads start the job system themselves and shut it down again, so the
 * tests after them run without workers.
 */
#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "camera/culling/CullResults.h"
#include "camera/scopes/ProjectionPlanes.h"
#include "core/jobs/JobSystem.h"
#include "core/math/Intersection.h"
#include "graphics/scene/BaseRenderer.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/culling/OcclusionQueries.h"
#include "lighting/culling/ShadowCasterCulling.h"
#include "lighting/LightTestSupport.h"
#include "lighting/lights/SharedLightData.h"

using namespace lightingtest;

namespace
{
// The smallest renderer that can stand behind a scene node. Its layer is always 0, yet the layer
// tests expect other layers to matter, so the layer that decides is the one CasterNode writes into
// the node.
class CasterTestRenderer : public BaseRenderer
{
public:
    CasterTestRenderer() : BaseRenderer(3) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int32_t) const override { return 0; }
};

// Mode 0 leaves lodGroupAndFlags at zero altogether, and the job tests rely on that when they
// treat a nonzero value as "casts shadows". Modes 1 and 3 both cast, but a node with mode 3 is
// dropped when the drawn objects are filtered.
SceneNode CasterNode(BaseRenderer* renderer, int32_t layer = 0, int32_t shadowMode = 1)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    node.lodGroupAndFlags = uint32_t(shadowMode) << kSceneNodeRendererFlagsShift;
    return node;
}

// A perspective camera at the origin looking down +z: 60 degrees, aspect 1, near 0.3, far 100.
struct CasterCamera
{
    CasterCamera()
    {
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
        // The projection looks down -z, so the view flips z: a point at z = 10 in the world
        // becomes -10 in view space and lands in front of the camera.
        view.SetScale(Vector3f(1, 1, -1));
        MultiplyMatrices4x4(projection, view, matrix);
        ExtractProjectionPlanes(matrix, planes);
    }
    Matrix4x4f matrix;
    // The tests below depend on the order: 0 is the left plane, 4 the near plane and 5 the far
    // plane. The normals point into the view.
    Plane planes[6];
};

// Counts a point as inside when it lies no more than 1e-4 behind any plane, which absorbs rounding
// for points on a plane. With a count of 0 it returns true, so callers check the plane count
// first.
bool Inside(const Plane* planes, int32_t count, const Vector3f& p)
{
    for (int32_t i = 0; i < count; ++i)
        if (planes[i].GetDistanceToPoint(p) < -1e-4f)
            return false;
    return true;
}

TEST(ShadowCasterBounds, EmptyListsGiveAnInsideOutBoxAndBoxesMerge)
{
    const float inf = std::numeric_limits<float>::infinity();
    // A count of 0 must return before either array is read, since both pointers are null here.
    const MinMaxAABB empty = ComputeBoundsOfNodes(nullptr, nullptr, 0);
    EXPECT_EQ(empty.min, Vector3f(inf, inf, inf));
    EXPECT_EQ(empty.max, Vector3f(-inf, -inf, -inf));
    const AABB boxes[] = {AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), AABB(Vector3f(10, 0, 0), Vector3f(1, 2, 3)),
                          AABB(Vector3f(-50, 0, 0), Vector3f(1, 1, 1))};
    // The third box is left out of the list on purpose. It reaches x = -51, so the minimum would
    // give it away if the function walked the boxes instead of the indices.
    const int32_t list[] = {0, 1};
    const MinMaxAABB two = ComputeBoundsOfNodes(boxes, list, 2);
    EXPECT_EQ(two.min, Vector3f(-1, -2, -3));
    EXPECT_EQ(two.max, Vector3f(11, 2, 3));
    MinMaxAABB merged;
    // The empty box sits between two real ones to show that its infinities never win a min or a
    // max. The last part only lowers z, from -3 to -9.
    const MinMaxAABB parts[] = {two, empty, MinMaxAABB(Vector3f(0, 0, -9), Vector3f(0, 0, 0))};
    MergeBounds(parts, 3, merged);
    EXPECT_EQ(merged.min, Vector3f(-1, -2, -9));
    EXPECT_EQ(merged.max, Vector3f(11, 2, 3));
}

TEST(ShadowCasterTests, BaseTestByModeLightmapLayerAndDistance)
{
    CasterTestRenderer lightmapped;
    lightmapped.SetLightmapIndices(2, 0xFFFF);
    CasterTestRenderer plain;
    ShadowCasterCullContext context;
    // Bit 4 is cleared, so the case on layer 4 fails even though the rest of its setup matches a
    // passing one.
    context.layerMask = ~(1u << 4);
    context.layerShadowCullDistances[2] = 10.0f;
    context.cameraPosition = Vector3f(0, 0, 0);
    // The normal points back along z, so a box at z = 5 has the signed distance -5 and the limit
    // is a distance ahead of the plane.
    context.cullingPlane = Plane(Vector3f(0, 0, -1), 0.0f);
    // With the offset the limit ahead of the plane is 10 + 1 = 11. The box centred at 10.7 has its
    // nearest face at 10.2, past 10 but within 11, so it passes only because of the offset. The
    // far box starts at 19.5 and fails.
    context.nearPlaneOffset = 1.0f;
    const AABB near(Vector3f(0, 0, 5), Vector3f(0.5f, 0.5f, 0.5f));
    const AABB far(Vector3f(0, 0, 20), Vector3f(0.5f, 0.5f, 0.5f));
    struct Case
    {
        SceneNode node;
        bool skipLightmapped;
        bool spherical;
        AABB bounds;
        bool passes;
    } cases[] = {
        {CasterNode(&plain, 0, 0), false, false, near, false},
        {CasterNode(&plain, 0, 3), false, false, near, true},
        {CasterNode(&lightmapped, 0, 1), true, false, near, false},
        {CasterNode(&lightmapped, 0, 1), false, false, near, true},
        {CasterNode(&plain, 4, 1), false, false, near, false},
        // Layer 2 casts within 10 units: spherically around the camera, or in front of the
        // plane at distance 10 + the near offset.
        {CasterNode(&plain, 2, 1), false, true, near, true},
        {CasterNode(&plain, 2, 1), false, true, far, false},
        {CasterNode(&plain, 2, 1), false, false, near, true},
        {CasterNode(&plain, 2, 1), false, false, AABB(Vector3f(0, 0, 10.7f), Vector3f(0.5f, 0.5f, 0.5f)), true},
        {CasterNode(&plain, 2, 1), false, false, far, false},
        // Distance 0 never culls.
        {CasterNode(&plain, 0, 1), false, true, AABB(Vector3f(0, 0, 5000), Vector3f(1, 1, 1)), true},
    };
    int i = 0;
    for (const Case& c : cases)
    {
        // Only these two switches change between cases. Mask, distances, plane and camera position
        // stay as set above, so a case differs from its neighbour just by what its row says.
        context.skipLightmapped = c.skipLightmapped;
        context.sphericalDistances = c.spherical;
        EXPECT_EQ(ShadowCasterBaseTest(context, c.node, c.bounds), c.passes) << "case " << i;
        ++i;
    }
}

TEST(ShadowCasterTests, PointAndSpotCastersMustReachTheLight)
{
    CasterTestRenderer renderers[3];
    const SceneNode nodes[] = {CasterNode(&renderers[0]), CasterNode(&renderers[1]), CasterNode(&renderers[2])};
    const AABB bounds[] = {AABB(Vector3f(0, 0, 10), Vector3f(1, 1, 1)), AABB(Vector3f(0, 0, 30), Vector3f(1, 1, 1)),
                           AABB(Vector3f(8, 0, 10), Vector3f(1, 1, 1))};
    for (int i = 0; i < 3; ++i)
    {
        // The renderer's own transform and local box are made to agree with the box in the bounds
        // array, so the caster is in the same place whichever of the two a test reads.
        renderers[i].GetWritableTransformInfo().worldMatrix.SetTranslate(bounds[i].center);
        renderers[i].GetWritableTransformInfo().localBounds = AABB(Vector3f(0, 0, 0), bounds[i].extent);
    }
    ShadowCasterCullContext context;
    // The sphere reaches from z = -1 to 11. Box 0 starts at z = 9, only 4 from the centre. Box 1
    // is 24 away, and the nearest corner region of box 2, at (7, 0, 9), is about 8.1 away, beyond
    // the radius of 6.
    context.lightSphere = Sphere(Vector3f(0, 0, 5), 6.0f);
    int32_t list[] = {0, 1, 2};
    EXPECT_EQ(CullShadowCastersPoint(context, nodes, bounds, list, 3), 1);
    EXPECT_EQ(list[0], 0);

    // A 30 degree spot at the origin looking down +z with range 50.
    Matrix4x4f projection, view, matrix;
    // Half of 30 degrees gives a half-width of tan(15) * 11, about 2.9, at the back of box 2,
    // which begins at x = 7 and so falls outside. Box 1 ends at z = 31, within the range of 50, so
    // the spot keeps it although the sphere above did not.
    projection.SetPerspective(30.0f, 1.0f, 0.0001f, 50.0f);
    view.SetScale(Vector3f(1, 1, -1));
    MultiplyMatrices4x4(projection, view, matrix);
    ExtractProjectionPlanes(matrix, context.spotPlanes);
    // Each call gets a fresh list because culling overwrites the entries it is given.
    int32_t spotList[] = {0, 1, 2};
    ASSERT_EQ(CullShadowCastersSpot(context, nodes, bounds, spotList, 3), 2);
    EXPECT_EQ(spotList[0], 0);
    EXPECT_EQ(spotList[1], 1);
    int32_t directionalList[] = {0, 1, 2};
    // The light sphere and spot planes are still set in the context, and a directional light must
    // ignore both.
    EXPECT_EQ(CullShadowCastersDirectional(context, nodes, bounds, directionalList, 3), 3);
}

TEST(ShadowCasterTests, FiltersAndDistancesKeepShadowsOnlyCastersAndDistanceZero)
{
    CasterTestRenderer renderer;
    // Four nodes, one per rule: an ordinary caster, one that only casts, one on the
    // distance-limited layer, and one without a renderer. They share the same far box, so position
    // never explains a difference between them.
    const SceneNode nodes[] = {CasterNode(&renderer, 0, 1), CasterNode(&renderer, 0, 3), CasterNode(&renderer, 1, 1),
                               CasterNode(nullptr, 0, 1)};
    const AABB far(Vector3f(0, 0, 5000), Vector3f(1, 1, 1));
    const AABB bounds[] = {far, far, far, far};
    SceneCullingParameters parameters;
    parameters.cullingMask = ~0u;
    parameters.sceneMask = kDefaultSceneNodeMask;
    parameters.layerCullMode = kLayerCullSpherical;
    // Layer 0 has distance 0 (never culled); layer 1 culls beyond 100.
    parameters.layerCullDistances[1] = 100.0f;
    int32_t casters[] = {0, 1, 2, 3};
    // Node 2 goes because 5000 is beyond its layer's 100, and node 3 because it has no renderer.
    // Node 1 stays, since the last argument asks for casters.
    ASSERT_EQ(CullNodesByFiltersAndDistance(parameters, nodes, bounds, casters, 4, false), 2);
    EXPECT_EQ(casters[0], 0);
    EXPECT_EQ(casters[1], 1);
    int32_t drawn[] = {0, 1, 2, 3};
    // With the last argument true the same list is filtered for drawing, and the node that only
    // casts drops out as well.
    ASSERT_EQ(CullNodesByFiltersAndDistance(parameters, nodes, bounds, drawn, 4, true), 1);
    EXPECT_EQ(drawn[0], 0);
}

TEST(ShadowCasterPlanes, DirectionalLightDownTheViewAxisKeepsTheFarPlaneAndAddsSilhouettes)
{
    CasterCamera camera;
    Plane planes[kMaxShadowCasterCullingPlanes];
    // The final argument, 0.5 here, pulls in the far corners from which the silhouette planes are
    // built. The zero before the two scales masks out no plane.
    const int32_t count = CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0), kLightDirectional,
                                                             Vector3f(0, 0, 1), planes, 0, 1.0f, 0.5f);
    // Only the far plane faces a light shining along the view; the side planes all face away,
    // so the silhouette runs along the far plane's four edges.
    ASSERT_EQ(count, 5);
    // The facing camera planes are written first and the silhouette planes after them, which is
    // why the loop below starts at 1.
    EXPECT_TRUE(CompareApproximately(planes[0].normal, camera.planes[5].normal));
    // A silhouette plane contains the light direction. The light runs along z, so its normal can
    // have no z part.
    for (int32_t i = 1; i < 5; ++i)
        EXPECT_NEAR(planes[i].normal.z, 0.0f, 1e-5f) << i;
    // Inside the view, and casters behind the camera inside the swept frustum, are kept;
    // things beside it are not.
    EXPECT_TRUE(Inside(planes, count, Vector3f(0, 0, 20)));
    // The swept volume has no end on the side the light comes from: a caster 500 units behind the
    // camera can still throw its shadow into the view.
    EXPECT_TRUE(Inside(planes, count, Vector3f(10, 10, -500)));
    EXPECT_FALSE(Inside(planes, count, Vector3f(40, 0, 20)));
    // The silhouette runs along the far corners pulled in to half the far distance: wider
    // than that, nothing is kept.
    EXPECT_TRUE(Inside(planes, count, Vector3f(28, 0, 20)));
    // The pulled-in corners are at tan(30) * 50, about 28.9, from the axis, so x = 28 is kept and
    // x = 30 is not.
    EXPECT_FALSE(Inside(planes, count, Vector3f(30, 0, 20)));

    // A light across the view: the side plane it shines into drops out, and silhouettes join
    // the facing and the turned-away side planes.
    const int32_t across = CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0),
                                                              kLightDirectional, Normalize(Vector3f(1, 0, 0.2f)), planes, 0, 1.0f, 1.0f);
    EXPECT_GT(across, 4);
    // The output array is a fixed size, so the count must never pass this limit.
    EXPECT_LE(across, kMaxShadowCasterCullingPlanes);
    // Far outside the view but upstream of the light: following (1, 0, 0.2) from here reaches x =
    // 0 at z = 20 + 200 * 0.2 = 60, which is in view.
    EXPECT_TRUE(Inside(planes, across, Vector3f(-200, 0, 20)));
    EXPECT_TRUE(Inside(planes, across, Vector3f(0, 0, 20)));
}

TEST(ShadowCasterPlanes, PointLightOnACameraPlaneKeepsItWithoutEdgePlanes)
{
    CasterCamera camera;
    Plane planes[kMaxShadowCasterCullingPlanes];
    // On the left plane, behind the near plane: the near plane drops out; every side plane
    // faces the light, so edges join the near plane's neighbours, except the left plane the
    // light lies on.
    const float z = 0.1f;
    // The left plane passes through the origin 30 degrees off the z axis, so a point on it has x =
    // -tan(30) * z. At z = 0.1 the light is still short of the near plane at 0.3.
    const Vector3f onLeft(-std::tan(float(M_PI) / 6.0f) * z, 0.0f, z);
    ASSERT_LT(std::fabs(camera.planes[0].GetDistanceToPoint(onLeft)), 0.01f);
    const int32_t count = CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0), kLightPoint,
                                                             onLeft, planes, 0, 1.0f, 1.0f);
    // Four side planes and the far plane face the light. The other three come from the near
    // plane's edges with the right, top and bottom planes.
    EXPECT_EQ(count, 5 + 3);
    EXPECT_TRUE(CompareApproximately(planes[0].normal, camera.planes[0].normal));
    // Moved slightly off the plane (outside), the left plane builds its edge too.
    const Vector3f outside = onLeft - camera.planes[0].normal * 0.005f;
    EXPECT_EQ(CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0), kLightPoint, outside, planes,
                                                 0, 1.0f, 1.0f),
              8);
    // Now 0.05 inside the left plane, the light is clear of it, and the near plane gives an edge
    // with all four sides: 5 + 4 = 9.
    const Vector3f clear = onLeft + camera.planes[0].normal * 0.05f;
    EXPECT_EQ(CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0), kLightPoint, clear, planes, 0,
                                                 1.0f, 1.0f),
              9);
    // A masked plane is left out along with the edges it starts.
    EXPECT_EQ(CalculateShadowCasterCullingPlanes(false, camera.planes, camera.matrix, Vector3f(0, 0, 0), kLightPoint, clear, planes,
                                                 1u << 4, 1.0f, 1.0f),
              5);
}

// The culling parameters hold raw pointers into this fixture's vectors, so a test must wait on the
// light's fence before it changes the arrays or ends.
class ShadowCasterJobs : public LightingWorld
{
protected:
    // Lays the nodes out in rows of 100: x runs from -50 to 49 and each row is one unit further
    // along z. Node 250 sits at x = 0, z = 12. Each fourth node, starting with node 0, does not
    // cast.
    void MakeNodes(int32_t count)
    {
        renderers = std::make_unique<CasterTestRenderer[]>(size_t(count));
        nodes.clear();
        bounds.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            nodes.push_back(CasterNode(&renderers[size_t(i)], 0, i % 4 == 0 ? 0 : 1));
            bounds.push_back(AABB(Vector3f(float(i % 100) - 50.0f, 0, 10.0f + float(i / 100)), Vector3f(0.4f, 0.4f, 0.4f)));
        }
        // Taken after the last push_back, because a growing vector moves its storage and would
        // leave these pointers dangling.
        parameters.sources[kCullDynamicRenderers] = {bounds.data(), nodes.data(), count};
        parameters.cullingMask = 0xFFFFFFFFu;
        parameters.sceneMask = kDefaultSceneNodeMask;
    }

    std::unique_ptr<CasterTestRenderer[]> renderers;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    SceneCullingParameters parameters;
};

TEST_F(ShadowCasterJobs, EmptySceneListsScheduleNothingAndGiveEmptyBounds)
{
    ShadowCasterCullingLight light;
    ScheduleShadowCasterCulling(parameters, light);
    EXPECT_EQ(light.jobCount, 0);
    // With no job scheduled there is nothing to wait for, and callers can see that from the fence.
    EXPECT_FALSE(light.fence.IsValid());
    EXPECT_EQ(light.casterBounds.min.x, std::numeric_limits<float>::infinity());
    EXPECT_EQ(light.casterBounds.max.x, -std::numeric_limits<float>::infinity());
}

TEST_F(ShadowCasterJobs, CastersOfAPointLightAreCollectedWithTheirBounds)
{
    MakeNodes(20000);
    ShadowCasterCullingLight light;
    light.lightType = kLightPoint;
    light.context.lightSphere = Sphere(Vector3f(0, 0, 50), 5.0f);
    // Only x >= 0 may cast.
    light.planes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
    light.planeCount = 1;
    std::vector<int32_t> expected;
    // The expected list repeats the three conditions by hand: the node casts, its box (half-size
    // 0.4) reaches x >= 0, and the box comes within the radius, compared as 5 * 5 = 25.
    for (int32_t i = 0; i < 20000; ++i)
        if (nodes[size_t(i)].lodGroupAndFlags != 0 && bounds[size_t(i)].center.x + 0.4f >= 0.0f &&
            SqrDistancePointAABB(light.context.lightSphere.center, bounds[size_t(i)]) <= 25.0f)
            expected.push_back(i);
    // Two empty lists would compare equal, so this keeps the test from passing without having
    // checked anything.
    ASSERT_FALSE(expected.empty());

    // The same light is used for both runs, so the second must replace the first run's casters,
    // counts and bounds instead of adding to them.
    for (bool threaded : {false, true})
    {
        if (threaded)
            CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
        ScheduleShadowCasterCulling(parameters, light);
        // The casters and bounds are filled in by the jobs, so they may be read only after this
        // wait.
        WaitForJobCompletion(light.fence);
        if (threaded)
        {
            ShutdownJobSystem();
            CleanupJobSystem();
        }
        // Ranges of at least 4096 nodes; without workers one range.
        EXPECT_EQ(light.jobCount, threaded ? 5 : 1) << threaded;
        const dynamic_array<int32_t>& casters = light.casters[kCullDynamicRenderers];
        // Asserted before the comparison below, which reads expected.size() entries from the
        // caster list.
        ASSERT_EQ(light.casterCounts[kCullDynamicRenderers], int32_t(expected.size())) << threaded;
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), casters.begin())) << threaded;
        // Boxes merged from several ranges must equal one pass over the whole list. Taking minima
        // and maxima does not round, so exact equality holds.
        const MinMaxAABB box = ComputeBoundsOfNodes(bounds.data(), expected.data(), int32_t(expected.size()));
        EXPECT_EQ(light.casterBounds.min, box.min);
        EXPECT_EQ(light.casterBounds.max, box.max);
    }
}

TEST_F(ShadowCasterJobs, ADirectionalLightsRangeJobsKeepEveryCasterInsideItsPlanes)
{
    MakeNodes(9000);
    ShadowCasterCullingLight light;
    light.lightType = kLightDirectional;
    // A sphere far away must not matter for a directional light.
    light.context.lightSphere = Sphere(Vector3f(0, 1000, 0), 1.0f);
    // The plane is the only thing that may reject a casting node here. If the sphere 1000 units
    // above were used, no node would remain.
    light.planes[0] = Plane(Vector3f(1, 0, 0), 0.0f);
    light.planeCount = 1;
    std::vector<int32_t> expected;
    for (int32_t i = 0; i < 9000; ++i)
        if (nodes[size_t(i)].lodGroupAndFlags != 0 && bounds[size_t(i)].center.x + 0.4f >= 0.0f)
            expected.push_back(i);
    ASSERT_FALSE(expected.empty());
    ScheduleShadowCasterCulling(parameters, light);
    WaitForJobCompletion(light.fence);
    ASSERT_EQ(light.casterCounts[kCullDynamicRenderers], int32_t(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), light.casters[kCullDynamicRenderers].begin()));
    const MinMaxAABB box = ComputeBoundsOfNodes(bounds.data(), expected.data(), int32_t(expected.size()));
    EXPECT_EQ(light.casterBounds.min, box.min);
    EXPECT_EQ(light.casterBounds.max, box.max);
}

// Counts the queries; a job index may be told to fail.
class CountingOcclusion : public OcclusionQueries
{
public:
    // Hands out the address of the next slot, so each query gets its own non-null pointer. There
    // are 8 slots per object, enough for the six queries of the largest case.
    void* CreateQuery(const CullingParameters&) override { return &queries[created++]; }
    void ReleaseQuery(void*) override { ++released; }
    bool RunVisibilityJob(void*, int32_t index, int32_t count) override
    {
        lastCount.store(count);
        // The default failIndex of -1 matches no job, so the queries succeed unless a test picks
        // an index.
        return index != failIndex;
    }
    // Stays 0 when no merge happens, which is how the failing case shows that partial results are
    // not merged.
    void MergeVisibility(void* const*, int32_t count) override { merged = count; }
    void CullSpheres(void*, const Vector4f*, uint8_t*, int32_t) override {}
    int queries[8] = {};
    int32_t created = 0, released = 0, merged = 0, failIndex = -1;
    // Written by every job at once.
    std::atomic<int32_t> lastCount{0};
};

TEST_F(ShadowCasterJobs, OcclusionRunsAsOneJobWithFewWorkersAndFailuresSpoilTheResult)
{
    int32_t jobs = 0;
    {
        CountingOcclusion occlusion;
        // Two workers are still too few to split the work, while three, as used further down, give
        // six jobs.
        CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
        EXPECT_TRUE(ScheduleOcclusionCullingJobs(occlusion, parameters, false, jobs));
        ShutdownJobSystem();
        CleanupJobSystem();
        EXPECT_EQ(jobs, 1);
        EXPECT_EQ(occlusion.merged, 1);
        EXPECT_EQ(occlusion.released, 1);
    }
    {
        CountingOcclusion occlusion;
        // Any index from 0 to 5 would do. One failed job makes the whole call return false and
        // skips the merge, but all six queries must still be released.
        occlusion.failIndex = 4;
        CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
        // The counters are read while the job system is still running, so the call must have
        // finished its jobs and released its queries before it returns.
        EXPECT_FALSE(ScheduleOcclusionCullingJobs(occlusion, parameters, false, jobs));
        EXPECT_EQ(jobs, 6);
        EXPECT_EQ(occlusion.lastCount.load(), 6);
        EXPECT_EQ(occlusion.merged, 0);
        EXPECT_EQ(occlusion.released, 6);
        // Asked for one job, one it is.
        CountingOcclusion single;
        // A separate object keeps the failing run's counts out of this one. The true argument
        // forces a single job although three workers are available.
        EXPECT_TRUE(ScheduleOcclusionCullingJobs(single, parameters, true, jobs));
        EXPECT_EQ(jobs, 1);
        ShutdownJobSystem();
        CleanupJobSystem();
    }
}
TEST_F(ShadowCasterJobs, LightsSetUpTheirCullingFromTheCamera)
{
    TestLights lights;
    CasterCamera view;
    ShadowCasterCamera camera;
    for (int i = 0; i < 6; ++i)
        camera.planes[i] = view.planes[i];
    camera.cullingMatrix = view.matrix;
    camera.cullingMask = ~(1u << 2);
    camera.shadowDistance = 50.0f;
    camera.farClip = 100.0f;

    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 2, 10), Vector3f(0, -1, 0), 20.0f);
    spot.spotAngle = 40.0f;
    spot.cullingMask = ~(1u << 3);
    spot.PrecalcDerived();
    ShadowCasterCullingLight light;
    SetupShadowCasterCullingLight(spot, Sphere(spot.GetPosition(), 20.0f), camera, light);
    EXPECT_EQ(light.lightType, kLightSpot);
    // A layer must be in both masks to cast: the camera leaves out layer 2 and the light leaves
    // out layer 3.
    EXPECT_EQ(light.context.layerMask, ~((1u << 2) | (1u << 3)));
    EXPECT_FALSE(light.context.skipLightmapped);
    // The spot's frustum holds what lies below it and not what lies beside it.
    EXPECT_TRUE(Inside(light.context.spotPlanes, 6, Vector3f(0, 0, 10)));
    // Two units below the light the cone is only about 2 * tan(20) = 0.73 wide on each side, far
    // short of x = 10. The next point is above the light, behind its direction.
    EXPECT_FALSE(Inside(light.context.spotPlanes, 6, Vector3f(10, 0, 10)));
    EXPECT_FALSE(Inside(light.context.spotPlanes, 6, Vector3f(0, 20, 10)));
    // The light is inside the view: every camera plane faces it.
    EXPECT_EQ(light.planeCount, 6);

    // The first three rows show that a mask channel matters only when it is not -1 and shadow
    // masks are in use. The last three use a valid bake: type 1 skips lightmapped casters in mixed
    // mode 1 but not in 2, and type 2 skips them with mode 0.
    struct Case
    {
        bool shadowMask;
        int32_t channel;
        bool valid;
        int32_t bakeType;
        int32_t mixedMode;
        bool skip;
    } cases[] = {
        {true, 0, false, 4, 0, true}, {false, 0, false, 4, 0, false}, {true, -1, false, 4, 0, false},
        {false, -1, true, 1, 1, true}, {false, -1, true, 1, 2, false}, {false, -1, true, 2, 0, true},
    };
    for (const Case& c : cases)
    {
        spot.bakingOutput.occlusionMaskChannel = c.channel;
        spot.bakingOutput.isBakedValid = c.valid;
        spot.bakingOutput.lightmapBakeType = c.bakeType;
        spot.bakingOutput.mixedLightingMode = c.mixedMode;
        EXPECT_EQ(ShadowCastersSkipLightmapped(spot, c.shadowMask), c.skip)
            << c.shadowMask << " " << c.channel << " " << c.bakeType << " " << c.mixedMode;
    }
}
} // namespace
