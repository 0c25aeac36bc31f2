/*
 * Checks the lists that say which culled lights reach each render node, and in what order. Lights
 * are registered first, culling turns them into a culled list, and the list builder then writes
 * one offset per node plus a closing one, and entries that index into that culled list. The
 * entries therefore mean something only next to the culling result they were built from. The
 * fixture holds the camera, lights, settings and results, and tests change these between builds,
 * each of which culls again. One test repeats the work on worker threads and expects the same
 * output.
 */
#include <algorithm>

#include "core/jobs/JobSystem.h"
#include "gfx/instancing/RenderNode.h"
#include "lighting/LightTestSupport.h"
#include "lighting/LightingTestSupport.h"
#include "lighting/lights/ObjectLightLists.h"

using namespace lightingtest;

namespace
{
RenderNode MakeNode(const Vector3f& position, int32_t layer = 0, float size = 0.5f)
{
    RenderNode node;
    node.objectToWorld.SetTranslate(position);
    node.localBounds = AABB(Vector3f(0, 0, 0), Vector3f(size, size, size));
    // The world bounds are set by hand next to the transform, so a test that moves a node must
    // change both. The same size serves for both boxes because the transform only translates.
    node.worldBounds = AABB(position, Vector3f(size, size, size));
    node.layer = uint32_t(layer);
    return node;
}

class ObjectLightListsTest : public LightingWorld
{
protected:
    // Culling has to come first, since the lists index its result. The wait comes before the
    // return so that the lists are complete and the caller's nodes are no longer in use by jobs.
    void Build(const RenderNode* nodes, int32_t count)
    {
        CullLights(camera.input, culled);
        JobWaitHandle fence;
        PrepareObjectLightLists(settings, nodes, count, culled, lists, fence);
        WaitForJobCompletion(fence);
    }
    // The culled-list indices of node n's lights, in list order.
    std::vector<SharedLightData*> LightsOf(int32_t n) const
    {
        // Returns light pointers instead of culled indices, so expectations do not depend on the
        // order culling puts the lights in.
        std::vector<SharedLightData*> out;
        // A node's entries end where the next node's begin; for the last node, n + 1 reads the
        // closing offset.
        for (int32_t i = lists.GetFirst(n); i < lists.GetFirst(n + 1); ++i)
            out.push_back(culled[lists.entries[size_t(i)].lightIndex].light);
        return out;
    }

    TestCullingCamera camera;
    TestLights lights;
    CulledLightList culled;
    ObjectLightListSettings settings;
    ObjectLightLists lists;
};

TEST_F(ObjectLightListsTest, EveryNodeGetsAListOnForwardPathsAndUnlitLayersAnEmptyOne)
{
    SharedLightData& light = lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f, 2.0f);
    // Both masks hold only layer 0, so the node on layer 5 stands right at the point light and
    // still gets nothing.
    light.cullingMask = 1u << 0;
    SharedLightData& sun = lights.Add(kLightDirectional, Vector3f(), Vector3f(0, -1, 0));
    sun.cullingMask = 1u << 0;
    RenderNode nodes[] = {MakeNode(Vector3f(0, 0, 10), 0), MakeNode(Vector3f(0, 0, 10), 5), MakeNode(Vector3f(0, 0, 30), 0)};
    for (int32_t path : {0, 1})
    {
        settings.renderingPath = path;
        Build(nodes, 3);
        // Three nodes need four offsets. Counts of 2, 0 and 1 give 0, 2, 2, 3, so an empty list is
        // two equal offsets in a row.
        ASSERT_EQ(lists.offsets.size(), 4u);
        EXPECT_EQ(LightsOf(0), (std::vector<SharedLightData*>{&light, &sun}));
        EXPECT_EQ(lists.GetCount(1), 0);
        EXPECT_EQ(lists.GetFirst(1), lists.GetFirst(2));
        // Out of the point light's reach: only the sun.
        EXPECT_EQ(LightsOf(2), (std::vector<SharedLightData*>{&sun}));
        EXPECT_EQ(int32_t(lists.offsets[3]), int32_t(lists.entries.size()));
    }
}

TEST_F(ObjectLightListsTest, DeferredPathsListOnlyNodesDrawnForward)
{
    lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    RenderNodeMaterial material;
    RenderNode node = MakeNode(Vector3f(0, 0, 10));
    // The node points at the material, so changing the queue between builds needs no change to the
    // node.
    node.materials = &material;
    node.materialCount = 1;
    for (int32_t path : {2, 3})
    {
        settings.renderingPath = path;
        material.renderQueue = 2000;
        Build(&node, 1);
        EXPECT_EQ(lists.GetCount(0), 0) << path;
        material.renderQueue = 2501;
        Build(&node, 1);
        EXPECT_EQ(lists.GetCount(0), 1) << path;
        // A light probe user is drawn forward too.
        material.renderQueue = 2000;
        node.packedSettings = kLightProbeUsageBlendProbes << kRendererLightProbeUsageShift;
        Build(&node, 1);
        EXPECT_EQ(lists.GetCount(0), 1) << path;
        // Cleared so that the next path starts from a node that only its render queue can send
        // forward.
        node.packedSettings = 0;
    }
    // A shader without a pass for the path sends its node forward.
    settings.shaderHasPathPass = [](const Shader*, int32_t) { return false; };
    Build(&node, 1);
    EXPECT_EQ(lists.GetCount(0), 1);
}

TEST_F(ObjectLightListsTest, LightmappedNodesSkipBakedLights)
{
    SharedLightData& realtime = lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    SharedLightData& mixed = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    // The baking fields are filled in between Make and Register, so the light is complete by the
    // time it is registered.
    mixed.bakingOutput.isBakedValid = true;
    mixed.bakingOutput.lightmapBakeType = 1;
    mixed.bakingOutput.mixedLightingMode = 1;
    lights.Register(mixed);
    RenderNode nodes[] = {MakeNode(Vector3f(0, 0, 10)), MakeNode(Vector3f(0, 0, 10)), MakeNode(Vector3f(0, 0, 10))};
    nodes[0].lightmapIndex = 3;
    // 65534 does not count as lightmapped, so this node keeps both lights. 65533 is still an
    // ordinary index and drops the mixed one, as 3 does.
    nodes[1].lightmapIndex = 65534;
    nodes[2].lightmapIndex = 65533;
    Build(nodes, 3);
    EXPECT_EQ(LightsOf(0), (std::vector<SharedLightData*>{&realtime}));
    EXPECT_EQ(lists.GetCount(1), 2);
    EXPECT_EQ(LightsOf(2), (std::vector<SharedLightData*>{&realtime}));
}

TEST_F(ObjectLightListsTest, ImportantLightsOutrankAutomaticOnesUnlessAThousandBrighter)
{
    SharedLightData& important = lights.Make(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f);
    important.renderMode = kLightRenderImportant;
    lights.Register(important);
    // 900 stays below the important light's 1 + 1000 = 1001, so the dimmer light still comes
    // first.
    SharedLightData& automatic = lights.Add(kLightPoint, Vector3f(0, 0, 10), Vector3f(0, 0, 1), 5.0f, 900.0f);
    RenderNode node = MakeNode(Vector3f(0, 0, 10));
    Build(&node, 1);
    ASSERT_EQ(lists.GetCount(0), 2);
    EXPECT_EQ(LightsOf(0), (std::vector<SharedLightData*>{&important, &automatic}));
    // Both lights sit at the node's centre: falloff 1, so importance is luminance + bias.
    EXPECT_NEAR(lists.entries[0].importance, 1001.0f, 1e-3f);
    EXPECT_NEAR(lists.entries[1].importance, 900.0f, 1e-3f);

    // One above 1001, which is enough to swap the order. The change reaches the lists because
    // Build culls again.
    automatic.intensity = 1002.0f;
    Build(&node, 1);
    EXPECT_EQ(LightsOf(0), (std::vector<SharedLightData*>{&automatic, &important}));
}

TEST_F(ObjectLightListsTest, NodesLitByOffScreenLightsAreMarked)
{
    // The plane keeps the side where x is positive. The first light spans x from -5 to -1 and lies
    // wholly outside, while the second spans 1 to 5 and lies inside. The camera input only points
    // at the plane, so it must live through Build.
    Plane plane(Vector3f(1, 0, 0), 0.0f);
    camera.input.cullingPlanes = &plane;
    camera.input.cullingPlaneCount = 1;
    lights.Add(kLightPoint, Vector3f(-3, 0, 10), Vector3f(0, 0, 1), 2.0f);
    lights.Add(kLightPoint, Vector3f(3, 0, 10), Vector3f(0, 0, 1), 2.0f);
    // The first node is itself outside the plane but still gets a list: nodes are not culled here.
    // Each node is in reach of just the light on its own side.
    RenderNode nodes[] = {MakeNode(Vector3f(-2, 0, 10)), MakeNode(Vector3f(3, 0, 10))};
    Build(nodes, 2);
    ASSERT_EQ(culled.GetGroupCount(kCulledOffScreenPoint), 1);
    EXPECT_EQ(lists.GetCount(0), 1);
    EXPECT_TRUE(lists.HasOffScreenLights(0));
    EXPECT_EQ(lists.GetCount(1), 1);
    EXPECT_FALSE(lists.HasOffScreenLights(1));
}

TEST_F(ObjectLightListsTest, SpotLightsReachNodesInsideTheirCone)
{
    SharedLightData& spot = lights.Make(kLightSpot, Vector3f(0, 0, 5), Vector3f(0, 0, 1), 20.0f);
    spot.spotAngle = 30.0f;
    lights.Register(spot);
    // All three are within the range of 20, so only the cone can reject them. The second is 6 to
    // the side at depth 5, where a 30 degree cone is less than 3 wide on either side, and the
    // third is behind the light.
    RenderNode nodes[] = {MakeNode(Vector3f(0, 0, 15)), MakeNode(Vector3f(6, 0, 10)), MakeNode(Vector3f(0, 0, 3))};
    Build(nodes, 3);
    EXPECT_EQ(lists.GetCount(0), 1);
    EXPECT_EQ(lists.GetCount(1), 0);
    EXPECT_EQ(lists.GetCount(2), 0);
}

TEST_F(ObjectLightListsTest, JobsJoinToTheSameListsAsOneRange)
{
    for (int32_t i = 0; i < 8; ++i)
        lights.Add(kLightPoint, Vector3f(float(i) * 2.0f - 8.0f, 0, 20), Vector3f(0, 0, 1), 6.0f, 1.0f + float(i));
    std::vector<RenderNode> nodes;
    // Rows run from z = 15 to 39, but the lights at z = 20 reach only to 26, so the far rows mix
    // empty lists in with full ones.
    for (int32_t i = 0; i < 500; ++i)
        nodes.push_back(MakeNode(Vector3f(float(i % 20) - 10.0f, 0, 15.0f + float(i / 20)), i % 7 == 0 ? 3 : 0));
    // Inline (no job system) first.
    Build(nodes.data(), int32_t(nodes.size()));
    // Copied out as the reference result. It comes from a build made before the job queue exists,
    // which is why it ran inline.
    std::vector<uint32_t> offsets(lists.offsets.begin(), lists.offsets.end());
    std::vector<int32_t> indices;
    for (const ObjectLightEntry& e : lists.entries)
        indices.push_back(e.lightIndex);

    CreateMainJobQueue("Tolva Job System", "Worker Thread", 3);
    ObjectLightLists threaded;
    JobWaitHandle fence;
    // Uses the same culled list as the inline build, so the light indices of the two results can
    // be compared directly.
    PrepareObjectLightLists(settings, nodes.data(), int32_t(nodes.size()), culled, threaded, fence);
    WaitForJobCompletion(fence);
    // Shut down only after the wait, and before the checks, so that later tests build inline
    // again.
    ShutdownJobSystem();
    CleanupJobSystem();
    EXPECT_EQ(std::vector<uint32_t>(threaded.offsets.begin(), threaded.offsets.end()), offsets);
    std::vector<int32_t> threadedIndices;
    for (const ObjectLightEntry& e : threaded.entries)
        threadedIndices.push_back(e.lightIndex);
    EXPECT_EQ(threadedIndices, indices);
    // Every node's entries run from the most important down.
    for (int32_t n = 0; n < int32_t(nodes.size()); ++n)
        for (int32_t i = threaded.GetFirst(n) + 1; i < threaded.GetFirst(n + 1); ++i)
            EXPECT_GE(threaded.entries[size_t(i - 1)].importance, threaded.entries[size_t(i)].importance);
    // Guards against two results that agree only because both are nearly empty.
    EXPECT_GT(threaded.entries.size(), 500u);
}

TEST_F(ObjectLightListsTest, NothingIsScheduledWithoutNodesOrLights)
{
    // A marker that must survive: without nodes or lights the output is left as it was, not
    // cleared, so old lists can remain in it.
    lists.offsets.push_back(7);
    RenderNode node = MakeNode(Vector3f(0, 0, 10));
    Build(&node, 1);
    EXPECT_EQ(lists.offsets.size(), 1u);
    EXPECT_EQ(lists.offsets[0], 7u);
    // Now there is a light but no node, so the two reasons for doing nothing are tested apart.
    lights.Add(kLightPoint, Vector3f(0, 0, 10));
    Build(&node, 0);
    EXPECT_EQ(lists.offsets.size(), 1u);
}
} // namespace
