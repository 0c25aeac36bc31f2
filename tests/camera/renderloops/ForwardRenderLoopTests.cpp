#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "RenderLoopTestSupport.h"
#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventProbe.h"
#include "camera/camera/CameraRenderTestSupport.h"
#include "camera/culling/CullResults.h"
#include "camera/renderloops/ForwardRenderLoop.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"

using namespace renderlooptest;

namespace
{
class ForwardRenderLoopTest : public RenderLoopTest
{
protected:
    ~ForwardRenderLoopTest() override
    {
        if (cameraObject != nullptr)
            DestroyObjectChecked(cameraObject);
    }
    // A camera whose forward events 10, 11, 16 and 17 append their number to events.
    Camera& MakeCamera()
    {
        cameraObject = CreateGameObjectWithComponents("Loop Camera", true, {"Transform", "Camera"});
        Camera& camera = *cameraObject->QueryComponent<Camera>();
        for (int32_t event : {10, 11, 16, 17})
            AttachCameraEventProbe(
                camera, event, [](int32_t heard, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(heard); }, &events);
        return camera;
    }
    // The render objects of the context's lists carry the test shader (materials here have
    // no shader asset).
    void UseShader(RenderLoopContext& context, const ShaderObject* shader, int32_t fromNode = 0)
    {
        BuildRenderObjectLists(context);
        for (RenderObjectData& object : context.opaque)
            if (object.nodeIndex >= fromNode)
                object.shader = shader;
        for (RenderObjectData& object : context.transparent)
            if (object.nodeIndex >= fromNode)
                object.shader = shader;
    }

    GameObject* cameraObject = nullptr;
    cameratest::RecordingDrawServices draw;
    std::vector<int32_t> events;
};
} // namespace

TEST_F(ForwardRenderLoopTest, AnEmptyListClearsRunsItsEventsAndOneJobAndReleasesTheLoop)
{
    Camera& camera = MakeCamera();
    AddCustomDrawNode(2000);
    RenderLoopContext& context = MakeContext();
    context.camera = &camera;
    BuildRenderObjectLists(context);
    Device().ClearCalls();
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, true, 0);
    EXPECT_EQ(draw.clears.size(), 1u);
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 1u);
    EXPECT_EQ(CustomDrawnNodes(), std::vector<uint32_t>({0})) << "the one job draws the custom-draw node of its range";
    EXPECT_EQ(context.refCount.load(), 1) << "the loop gave its reference back";
    EXPECT_EQ(events, std::vector<int32_t>({10, 11})) << "before and after forward opaque";

    // The transparent list does not clear; its own two events run.
    DoForwardShaderRenderLoop(context, context.transparent, nullptr, false, false, false, 0);
    EXPECT_EQ(draw.clears.size(), 1u);
    EXPECT_EQ(events, std::vector<int32_t>({10, 11, 16, 17}));
}

TEST_F(ForwardRenderLoopTest, OnlyForwardAndVertexLitPassesMakeEntries)
{
    TestShaderObject& casterOnly = MakeShader({{{"SHADOWCASTER"}}});
    TestShaderObject& forward = MakeShader({{{"FORWARDBASE", "FORWARDADD", "SHADOWCASTER"}}});
    TestShaderObject& unlit = MakeShader({{{"", "grab"}}});
    TestShaderObject& vertexLit = MakeShader({{{"VERTEX", "VERTEXLM"}}});
    for (int i = 0; i < 4; ++i)
        AddNode(MakeMaterial(), 2000);
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context);
    const ShaderObject* byNode[4] = {&casterOnly, &forward, &unlit, &vertexLit};
    for (RenderObjectData& object : context.opaque)
        object.shader = byNode[object.nodeIndex];
    ForwardShaderRenderLoop loop(context, context.opaque, true);
    loop.PrepareObjects(nullptr);
    std::vector<std::pair<int32_t, int32_t>> entries;
    for (const ForwardPassEntry& entry : loop.GetPassEntries())
        entries.push_back({entry.objectIndex, int32_t((entry.flags >> kForwardPassLightModeShift) & 0xFF)});
    // Object 0: no entry. Object 1: FORWARDBASE only (no additive lights). Object 2: its
    // ALWAYS pass and its grab pass. Object 3: VERTEX (not lightmapped).
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, kPassForwardBase}, {2, kPassAlways}, {2, kPassAlways}, {3, kPassVertex}};
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(loop.GetObjects()[0].subShaderIndex, -1);
    EXPECT_NE(loop.GetPassEntries()[1].flags & kForwardPassSeveral, 0u);
    EXPECT_NE(loop.GetPassEntries()[2].flags & kForwardPassGrabCopy, 0u);
    EXPECT_NE(loop.GetFlags() & kForwardLoopGrabCopy, 0);

    // The pass filter's table.
    SharedMaterialData* disabling = MakeMaterial();
    disabling->disabledPasses.push_back(GetShaderPassTypeTagID(kPassForwardBase));
    EXPECT_FALSE(IsForwardPassUsable(false, kPassFlagSoftVegetation, kPassAlways, false, false, false, nullptr));
    EXPECT_TRUE(IsForwardPassUsable(true, kPassFlagSoftVegetation, kPassAlways, false, false, false, nullptr));
    EXPECT_FALSE(IsForwardPassUsable(false, 0, kPassVertex, true, true, false, nullptr));
    EXPECT_TRUE(IsForwardPassUsable(false, 0, kPassVertexLM, true, true, false, nullptr));
    EXPECT_FALSE(IsForwardPassUsable(false, 0, kPassForwardBase, false, true, false, nullptr)) << "vertex lit";
    EXPECT_TRUE(IsForwardPassUsable(false, 0, kPassForwardAdd, false, false, true, nullptr));
    EXPECT_FALSE(IsForwardPassUsable(false, 0, kPassForwardBase, false, false, false, disabling));
    EXPECT_FALSE(IsForwardPassUsable(false, 0, kPassShadowCaster, false, false, false, nullptr));
}

TEST_F(ForwardRenderLoopTest, PassesSplitIntoJobsAndAGrabPassMakesOne)
{
    int32_t perJob = 0;
    EXPECT_EQ(ComputeForwardJobCount(300, 4, 128, false, perJob), 3);
    EXPECT_EQ(perJob, 128);
    EXPECT_EQ(ComputeForwardJobCount(1000, 4, 128, false, perJob), 4);
    EXPECT_EQ(perJob, 251);
    EXPECT_EQ(ComputeForwardJobCount(0, 4, 128, false, perJob), 1);
    EXPECT_EQ(ComputeForwardJobCount(300, 4, 128, true, perJob), 1);

    TestShaderObject& unlit = MakeShader({{{""}}});
    TestShaderObject& grabbing = MakeShader({{{"grab", ""}}});
    for (int i = 0; i < 300; ++i)
        AddNode(MakeMaterial(), 2000, float(i));
    RenderLoopContext& context = MakeContext();
    UseShader(context, &unlit);
    {
        ForwardShaderRenderLoop loop(context, context.opaque, true);
        loop.SetParallelJobCount(4);
        loop.PrepareObjects(nullptr);
        loop.SortPasses();
        loop.PerformRendering(false, false);
        EXPECT_EQ(loop.GetLastJobCount(), 3);
        EXPECT_EQ(DrawnNodes().size(), 300u) << "every object drawn once across the jobs";
        // Front to back: the camera sits at the origin looking along +z.
        EXPECT_EQ(DrawnNodes().front(), 0u);
        EXPECT_EQ(DrawnNodes().back(), 299u);
    }
    context.opaque[150].shader = &grabbing;
    ForwardShaderRenderLoop loop(context, context.opaque, true);
    loop.SetParallelJobCount(4);
    loop.PrepareObjects(nullptr);
    loop.PerformRendering(false, false);
    EXPECT_EQ(loop.GetLastJobCount(), 1);
}

TEST_F(ForwardRenderLoopTest, CustomDrawNodesGoToTheListOfTheirQueue)
{
    TestShaderObject& unlit = MakeShader({{{""}}});
    AddCustomDrawNode(2000);
    AddCustomDrawNode(3000);
    AddCustomDrawNode(5000);
    AddNode(MakeMaterial(), 2500);
    AddNode(MakeMaterial(), 4000);
    RenderLoopContext& context = MakeContext();
    UseShader(context, &unlit, 3);
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({0, 3})) << "queue 2000 before the object at 2500";
    DrawnNodes().clear();
    DoForwardShaderRenderLoop(context, context.transparent, nullptr, false, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({1, 4})) << "queue 3000 before the object at 4000; 5000 never";

    context.customDrawNodesDisabled = true;
    DrawnNodes().clear();
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({3}));
}

TEST_F(ForwardRenderLoopTest, TransparentObjectsDrawBackToFront)
{
    TestShaderObject& unlit = MakeShader({{{""}}});
    SharedMaterialData* shared = MakeMaterial();
    AddNode(shared, 3000, 2.0f);
    AddNode(shared, 3000, 9.0f);
    AddNode(shared, 3000, 5.0f);
    RenderLoopContext& context = MakeContext();
    UseShader(context, &unlit);
    DoForwardShaderRenderLoop(context, context.transparent, nullptr, false, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({1, 2, 0}));
}

TEST_F(ForwardRenderLoopTest, TheForwardPathDrawsBothListsAndMakesNoDepthTexture)
{
    TestShaderObject& unlit = MakeShader({{{""}}});
    SharedMaterialData* shared = MakeMaterial();
    AddNode(shared, 2000);
    AddNode(shared, 3000);
    RenderLoopContext& context = MakeContext();
    CullResults results;
    Device().ClearCalls();
    RunRenderLoop(&holder, 1, results, nullptr, false);
    // Without a shader asset the objects have no sub-shader and draw nothing, but both lists
    // ran their one job each and no depth texture target was ever made or set.
    EXPECT_EQ(context.opaque.size(), 1u);
    EXPECT_EQ(context.transparent.size(), 1u);
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 2u);
    EXPECT_EQ(Device().CountCalls("SetRenderTargets"), 0u);
    EXPECT_EQ(Device().CountCalls("CreateRenderColorSurface"), 0u);
    // With the test shader in place of the materials' own, both lists draw.
    UseShader(context, &unlit);
    DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, false, 0);
    DoForwardShaderRenderLoop(context, context.transparent, &results, false, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({0, 1}));
}

namespace
{
// Which node each per-object lighting set-up was for, and the flags the base-light set-up got.
class SetupRecordingLighting : public NullLightingServices
{
public:
    explicit SetupRecordingLighting(const RenderNode* nodes_) : nodes(nodes_) { SetLightingServices(this); }
    ~SetupRecordingLighting() override { SetLightingServices(nullptr); }
    void SetupObjectLightmaps(const RenderNode& node, const ForwardLightsBlock&, ShaderPassContext&) override
    {
        lightmapNodes.push_back(int32_t(&node - nodes));
    }
    void SetupForwardBaseLights(const RenderNode& node, const CullResults* results_, uint32_t flags, int32_t, ShaderPassContext&) override
    {
        baseLightNodes.push_back({int32_t(&node - nodes), flags});
        results = results_;
    }

    const RenderNode* nodes;
    std::vector<int32_t> lightmapNodes;
    std::vector<std::pair<int32_t, uint32_t>> baseLightNodes;
    const CullResults* results = nullptr;
};
} // namespace

TEST_F(ForwardRenderLoopTest, EachBatchSetsUpItsLightmapsAndOnlyBasePassesTheirLights)
{
    TestShaderObject& forward = MakeShader({{{"FORWARDBASE"}}});
    TestShaderObject& vertexLit = MakeShader({{{"VERTEX", "VERTEXLM"}}});
    SharedMaterialData* shared = MakeMaterial();
    // Node 0 is lightmapped and forward lit; node 1 vertex lit; nodes 2 and 3 share a batch.
    AddNode(shared, 2000, 1.0f).lightmapIndex = 0;
    AddNode(MakeMaterial(), 2000, 2.0f);
    AddNode(MakeMaterial(), 2000, 3.0f);
    AddNode(nullptr, 2000, 4.0f);
    slots.back().sharedData = materials.back();
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context);
    const ShaderObject* byNode[4] = {&forward, &vertexLit, &forward, &forward};
    for (RenderObjectData& object : context.opaque)
        object.shader = byNode[object.nodeIndex];
    CullResults results;
    results.sceneCullingParameters.renderingPath = 1;
    SetupRecordingLighting lighting(context.nodes);
    DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, false, 0);

    std::vector<int32_t> lightmaps = lighting.lightmapNodes;
    std::sort(lightmaps.begin(), lightmaps.end());
    EXPECT_EQ(lightmaps, std::vector<int32_t>({0, 1, 2})) << "one set-up per batch, vertex-lit passes included";
    ASSERT_EQ(lighting.baseLightNodes.size(), 2u) << "the vertex-lit node gets no base lights";
    std::sort(lighting.baseLightNodes.begin(), lighting.baseLightNodes.end());
    EXPECT_EQ(lighting.baseLightNodes[0].first, 0);
    EXPECT_NE(lighting.baseLightNodes[0].second & kForwardObjectLightmapped, 0u);
    EXPECT_EQ(lighting.baseLightNodes[1].first, 2);
    EXPECT_EQ(lighting.baseLightNodes[1].second & kForwardObjectLightmapped, 0u);
    EXPECT_EQ(lighting.results, &results);
    EXPECT_EQ(DrawnNodes().size(), 4u);
}

namespace
{
// Reflection samples by node: nodes 0 and 1 blend probe texture 5, node 2 texture 6, node 3
// uses no probes (the starting sample, the default reflection's texture 3).
class SampleLighting : public NullLightingServices
{
public:
    explicit SampleLighting(const RenderNode* nodes_) : nodes(nodes_) { SetLightingServices(this); }
    ~SampleLighting() override { SetLightingServices(nullptr); }
    void GetDefaultReflectionProbeSample(ReflectionProbeSample& out) override
    {
        out.Clear();
        out.probes[0].textureID = 3;
    }
    void GetNodeReflectionProbeSample(const RenderNode& node, const ReflectionProbeSample& start, ReflectionProbeSample& out) override
    {
        const int32_t index = int32_t(&node - nodes);
        out = start;
        if (index < 3)
        {
            out.probes[0].textureID = index < 2 ? 5 : 6;
            out.blendWeight = 1.0f;
        }
    }
    const RenderNode* nodes;
};

// Each draw: how many nodes, and the cubemap bound in the first probe slot then.
std::vector<std::pair<uint32_t, int32_t>>& ProbeDraws()
{
    static std::vector<std::pair<uint32_t, int32_t>> draws;
    return draws;
}
int32_t CurrentProbeCube()
{
    int32_t slot = -1;
    FindBuiltinTexEnvParam("tolva_SpecCube0", &slot);
    return GetGfxDevice().GetBuiltinParamValues().texEnvs[slot].values[0];
}
void DrawOneWithProbe(const RenderNode*, uint32_t, int32_t, uint32_t)
{
    ProbeDraws().emplace_back(1u, CurrentProbeCube());
}
void DrawManyWithProbe(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    ProbeDraws().emplace_back(batch.count, CurrentProbeCube());
}
} // namespace

TEST_F(ForwardRenderLoopTest, NodesKeepOneBatchWhileTheirReflectionProbesAgree)
{
    TestShaderObject& forward = MakeShader({{{"FORWARDBASE"}}});
    SharedMaterialData* shared = MakeMaterial();
    for (int32_t i = 0; i < 4; ++i)
    {
        RenderNode& node = AddNode(shared, 2000, float(i + 1));
        node.drawCallback = &DrawOneWithProbe;
        node.batchDrawCallback = &DrawManyWithProbe;
    }
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context);
    UseShader(context, &forward);
    CullResults results;
    results.sceneCullingParameters.renderingPath = 1;
    SampleLighting lighting(context.nodes);
    ProbeDraws().clear();
    DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, false, 0);
    // Front to back: nodes 0 and 1 in one batch under texture 5, node 2 alone under 6, node 3
    // under the default reflection.
    EXPECT_EQ(ProbeDraws(), (std::vector<std::pair<uint32_t, int32_t>>{{2u, 5}, {1u, 6}, {1u, 3}}));
}
