/*
 * Runs the forward render loop against a recording graphics device and fake lighting and grab
 * services, and checks the draws, jobs, events and shader state that come out. A test adds nodes,
 * makes a context, gives the render objects test shaders by node index, then calls
 * DoForwardShaderRenderLoop or steps a ForwardShaderRenderLoop through preparing, sorting and
 * drawing. The fakes install themselves as global services in their constructors and leave in
 * their destructors, so they must exist before the loop runs and outlive it. Draw callbacks append
 * to records that last between runs, so tests clear those before a run they measure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "RenderLoopTestSupport.h"
#include "camera/camera/Camera.h"
#include "camera/commandbuffers/CameraEventProbe.h"
#include "camera/camera/CameraRenderTestSupport.h"
#include "camera/culling/CullResults.h"
#include "camera/renderloops/ForwardRenderLoop.h"
#include "camera/renderloops/ForwardShadows.h"
#include "camera/settings/GraphicsSettings.h"
#include "gfx/device/BuiltinShaderParamNames.h"
#include "gfx/device/GfxDevice.h"
#include "gfx/device/GfxDeviceSetup.h"
#include "gfx/instancing/InstancingCaps.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "gfx/shaderprops/ShaderKeywordMap.h"
#include "graphics/formats/TextureFormat.h"
#include "graphics/grab/GrabPass.h"
#include "graphics/renderer/RenderBufferManager.h"
#include "graphics/textures/Texture2D.h"
#include "objects/managers/GameManager.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/modules/ModuleInterfaces.h"
#include "shaders/runtime/ShaderPass.h"
#include "shaders/runtime/ShaderRuntimeServices.h"

using namespace renderlooptest;

namespace
{
// Adds to the render loop fixture a camera made on demand and the records of its events and
// clears. A test that never calls MakeCamera runs without one.
class ForwardRenderLoopTest : public RenderLoopTest
{
protected:
    ~ForwardRenderLoopTest() override
    {
        // The event probes hold the address of events. This body runs before the members are
        // destroyed, so the camera and its probes are gone while the vector is still alive.
        if (cameraObject != nullptr)
            DestroyObjectChecked(cameraObject);
    }
    // A camera whose forward events 10, 11, 16 and 17 append their number to events.
    Camera& MakeCamera()
    {
        cameraObject = CreateGameObjectWithComponents("Loop Camera", true, {"Transform", "Camera"});
        Camera& camera = *cameraObject->QueryComponent<Camera>();
        // The probe takes a plain function and a data pointer, so the lambda captures nothing and
        // reaches the vector through the void pointer.
        for (int32_t event : {10, 11, 16, 17})
            AttachCameraEventProbe(
                camera, event, [](int32_t heard, void* data) { static_cast<std::vector<int32_t>*>(data)->push_back(heard); }, &events);
        return camera;
    }
    // The render objects of the context's lists carry the test shader (materials here have
    // no shader asset).
    void UseShader(RenderLoopContext& context, const ShaderObject* shader, int32_t fromNode = 0)
    {
        // The lists are built first because the shaders are written into the objects they hold;
        // building them again later means setting the shaders again. The objects keep a bare
        // pointer, so the shader must live until the loops have run. With fromNode 3, nodes 0 to 2
        // keep what the build gave them.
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
    // Event numbers in the order heard. Nothing empties it between loops, so a second loop's
    // events follow the first's.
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
    // Forgets the calls made while the camera and lists were set up, so the counts below belong to
    // the loop alone.
    Device().ClearCalls();
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, true, 0);
    EXPECT_EQ(draw.clears.size(), 1u);
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 1u);
    EXPECT_EQ(CustomDrawnNodes(), std::vector<uint32_t>({0})) << "the one job draws the custom-draw node of its range";
    // The count is back at the context's own reference. A higher number would mean that the loop
    // still held the context after returning.
    EXPECT_EQ(context.refCount.load(), 1) << "the loop gave its reference back";
    EXPECT_EQ(events, std::vector<int32_t>({10, 11})) << "before and after forward opaque";

    EXPECT_EQ(Device().CountCalls("KeepActiveSurfaceContents"), 0u) << "a clearing loop does not keep the old contents";

    // The transparent list does not clear; its own two events run, over the kept contents.
    DoForwardShaderRenderLoop(context, context.transparent, nullptr, false, false, false, 0);
    // These are running totals over both loops: still one clear means the second added none, while
    // the event list holds the first loop's 10 and 11 followed by 16 and 17.
    EXPECT_EQ(draw.clears.size(), 1u);
    EXPECT_EQ(events, std::vector<int32_t>({10, 11, 16, 17}));
    EXPECT_EQ(Device().CountCalls("KeepActiveSurfaceContents"), 1u);
}

TEST_F(ForwardRenderLoopTest, OnlyForwardAndVertexLitPassesMakeEntries)
{
    // Each string makes one pass of the sub-shader, in the order written. That order returns in
    // the pass entries, which is why the checks below can address entries by position.
    TestShaderObject& casterOnly = MakeShader({{{"SHADOWCASTER"}}});
    TestShaderObject& forward = MakeShader({{{"FORWARDBASE", "FORWARDADD", "SHADOWCASTER"}}});
    TestShaderObject& unlit = MakeShader({{{"", "grab"}}});
    TestShaderObject& vertexLit = MakeShader({{{"VERTEX", "VERTEXLM"}}});
    for (int i = 0; i < 4; ++i)
        AddNode(MakeMaterial(), 2000);
    RenderLoopContext& context = MakeContext();
    BuildRenderObjectLists(context);
    // Indexed by node, not by place in the list, so the assignment holds whatever order the list
    // was built in.
    const ShaderObject* byNode[4] = {&casterOnly, &forward, &unlit, &vertexLit};
    for (RenderObjectData& object : context.opaque)
        object.shader = byNode[object.nodeIndex];
    ForwardShaderRenderLoop loop(context, context.opaque, true);
    // Without cull results there are no lights to add, so the FORWARDADD pass of node 1 makes no
    // entry.
    loop.PrepareObjects(nullptr);
    std::vector<std::pair<int32_t, int32_t>> entries;
    // The light mode is packed into eight bits of the entry's flags, so it is shifted down and
    // masked to compare it with a pass type.
    for (const ForwardPassEntry& entry : loop.GetPassEntries())
        entries.push_back({entry.objectIndex, int32_t((entry.flags >> kForwardPassLightModeShift) & 0xFF)});
    // Object 0: no entry. Object 1: FORWARDBASE only (no additive lights). Object 2: its
    // ALWAYS pass and its grab pass. Object 3: VERTEX (not lightmapped).
    const std::vector<std::pair<int32_t, int32_t>> expected = {{1, kPassForwardBase}, {2, kPassAlways}, {2, kPassAlways}, {3, kPassVertex}};
    EXPECT_EQ(entries, expected);
    // An object whose shader has just a shadow caster pass finds no sub-shader for this loop. It
    // stays in the object array with index -1 and makes no entries.
    EXPECT_EQ(loop.GetObjects()[0].subShaderIndex, -1);
    // Entries 1 and 2 both belong to object 2 and have the same light mode, so their flags tell
    // them apart: the first is marked as one of several passes, the second as the grab pass, which
    // the shader lists second.
    EXPECT_NE(loop.GetPassEntries()[1].flags & kForwardPassSeveral, 0u);
    EXPECT_NE(loop.GetPassEntries()[2].flags & kForwardPassGrabCopy, 0u);
    // One grab entry is enough to raise the flag for the whole loop. PerformRendering then keeps
    // to a single job, as the test after this one shows.
    EXPECT_NE(loop.GetFlags() & kForwardLoopGrabCopy, 0);

    // The pass filter's table.
    SharedMaterialData* disabling = MakeMaterial();
    // Materials list disabled passes by tag ID, not by pass type, so the type has to be converted
    // first.
    disabling->disabledPasses.push_back(GetShaderPassTypeTagID(kPassForwardBase));
    // As these rows use them, the arguments are: soft vegetation on, the pass's flags, its light
    // mode, lightmapped, vertex lit, has additive lights, and the material's data. The first two
    // rows differ in the first argument alone, and a null material disables nothing.
    EXPECT_FALSE(IsForwardPassUsable(false, kPassFlagSoftVegetation, kPassAlways, false, false, false, nullptr));
    EXPECT_TRUE(IsForwardPassUsable(true, kPassFlagSoftVegetation, kPassAlways, false, false, false, nullptr));
    // A lightmapped vertex-lit object refuses VERTEX and takes VERTEXLM in the next row, so it is
    // not drawn by both.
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
    // 300 passes at 128 a job need three jobs, which is within the limit of four, so the share
    // stays 128. 1000 passes would need eight, so the count stops at four and the share grows to
    // 251, one more than a quarter; three jobs of 251 leave 247 for the last.
    EXPECT_EQ(ComputeForwardJobCount(300, 4, 128, false, perJob), 3);
    EXPECT_EQ(perJob, 128);
    EXPECT_EQ(ComputeForwardJobCount(1000, 4, 128, false, perJob), 4);
    EXPECT_EQ(perJob, 251);
    // Zero passes still make one job, because custom-draw nodes have no pass entries and need a
    // job to draw them. The first test depends on this.
    EXPECT_EQ(ComputeForwardJobCount(0, 4, 128, false, perJob), 1);
    // With the grab argument set, the same 300 passes stay in one job whatever the limits allow.
    EXPECT_EQ(ComputeForwardJobCount(300, 4, 128, true, perJob), 1);

    TestShaderObject& unlit = MakeShader({{{""}}});
    TestShaderObject& grabbing = MakeShader({{{"grab", ""}}});
    // Each node has its own material and its own depth, so node order is also front-to-back order
    // and the first and last drawn nodes can be named.
    for (int i = 0; i < 300; ++i)
        AddNode(MakeMaterial(), 2000, float(i));
    RenderLoopContext& context = MakeContext();
    UseShader(context, &unlit);
    {
        // The inner block ends this loop before the list it works on is changed for the second
        // one.
        ForwardShaderRenderLoop loop(context, context.opaque, true);
        // Uses the limit of four from the calls above, so the loop has to reach the same three
        // jobs for its 300 passes.
        loop.SetParallelJobCount(4);
        loop.PrepareObjects(nullptr);
        // The draw order checked below depends on this step. The second loop leaves it out because
        // just its job count is checked.
        loop.SortPasses();
        loop.PerformRendering(false, false);
        EXPECT_EQ(loop.GetLastJobCount(), 3);
        EXPECT_EQ(DrawnNodes().size(), 300u) << "every object drawn once across the jobs";
        // Front to back: the camera sits at the origin looking along +z.
        EXPECT_EQ(DrawnNodes().front(), 0u);
        EXPECT_EQ(DrawnNodes().back(), 299u);
    }
    // A single grabbing object in the middle of 300 is enough to bring the loop from three jobs
    // down to one.
    context.opaque[150].shader = &grabbing;
    ForwardShaderRenderLoop loop(context, context.opaque, true);
    loop.SetParallelJobCount(4);
    loop.PrepareObjects(nullptr);
    loop.PerformRendering(false, false);
    EXPECT_EQ(loop.GetLastJobCount(), 1);
}

namespace
{
// The camera a grab measures, fixed; and the graphics library's grab operations, counting
// which way each grab pass was applied.
class GrabsInTheLoop final : public GrabPassCamera, public ShaderGrabOperations
{
public:
    GrabsInTheLoop()
    {
        // Each grab texture needs its own property name.
        m_MadeRegistry = !IsPropertyNameRegistryCreated();
        // A registry is made just when there is none, and that is remembered, so the destructor
        // does not take down one that somebody else set up.
        if (m_MadeRegistry)
            InitializePropertyNameRegistry();
        SetGrabPassCamera(this);
        m_Previous = SetShaderGrabOperations(this);
    }
    ~GrabsInTheLoop() override
    {
        // The order matters: the textures and the global values that refer to them go first, while
        // the property names still exist. Then the earlier operations are put back, and the
        // registry goes last.
        GrabPass::ReleaseTextures();
        // The global values hold the grab textures under names of this test's registry.
        GetDefaultPassContext().properties.Clear(false);
        SetShaderGrabOperations(m_Previous);
        SetGrabPassCamera(nullptr);
        if (m_MadeRegistry)
            CleanupPropertyNameRegistry();
    }
    // A fixed 64 by 32 rectangle at the origin, which the copies recorded on the device must
    // repeat.
    bool GetCurrentCamera(GrabCameraState& out) override
    {
        out.pixelRect = out.renderRect = RectInt(0, 0, 64, 32);
        return true;
    }
    // Counts the call and then does the real binding, so the test can also look for the textures
    // in the global sheet. This is the path for a pass whose grab is in the loop's table.
    void BindPreparedGrab(ShaderPass& pass, ShaderPassContext& context, const PreparedGrabTable& table) override
    {
        ++prepared;
        GrabPass::BindPrepared(pass.GetGrabTextureName(), context, table);
    }
    // The path for a pass that has to copy the screen itself at its draw. The test expects it
    // never to be taken.
    void GrabNow(ShaderPass& pass, ShaderPassContext& context) override
    {
        ++grabbedNow;
        GrabPass::GrabNow(pass.GetGrabTextureName(), context);
    }
    int prepared = 0;
    int grabbedNow = 0;

private:
    ShaderGrabOperations* m_Previous = nullptr;
    bool m_MadeRegistry = false;
};
} // namespace

TEST_F(ForwardRenderLoopTest, GrabPassesBindTheTexturesTheLoopPreparedAndANamedOneGrabsOnce)
{
    Camera& camera = MakeCamera();
    GrabsInTheLoop grabs;
    // The grab textures take the default colour format.
    GetGraphicsCaps().renderTextureFormatSupported[kRTFormatARGB32] = true;
    TestShaderObject& grabbingDefault = MakeShader({{{"grab", ""}}});
    TestShaderObject& grabbingNamed = MakeShader({{{"grab", ""}}});
    // Needs the property name registry, so it must come after GrabsInTheLoop has been constructed.
    const int32_t named = GetPropertyID("_BehindTex");
    // Names the texture of the first pass, the grabbing one. The other shader's grab pass keeps
    // the default name, so the two shaders write to different textures.
    grabbingNamed.runtime->GetSubShader(0).GetPass(0).SetGrabTextureName(named);
    // One default grab and two objects (two materials, so no batch) sharing a named grab.
    for (int i = 0; i < 3; ++i)
        AddNode(MakeMaterial(), 2000, float(i));
    RenderLoopContext& context = MakeContext();
    context.camera = &camera;
    BuildRenderObjectLists(context);
    const ShaderObject* byNode[3] = {&grabbingDefault, &grabbingNamed, &grabbingNamed};
    for (RenderObjectData& object : context.opaque)
        object.shader = byNode[object.nodeIndex];
    // Taken before the run, so the checks compare differences and do not depend on buffers already
    // in use.
    const int32_t takenBefore = GetRenderBufferManager().GetTakenCount();
    Device().ClearCalls();
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, false, 0);

    EXPECT_EQ(grabs.prepared, 3) << "every grab pass drew with the loop's table";
    EXPECT_EQ(grabs.grabbedNow, 0);
    std::vector<std::string> copies;
    // Drops the first argument and keeps the rectangle: find(',') + 2 skips the comma and the
    // space after it, so "x, 0, 0, 64, 32" becomes "0, 0, 64, 32". Three grab passes leave two
    // copies, because nodes 1 and 2 share the named texture.
    for (const GfxRecordedCall& call : Device().GetCalls())
        if (call.name == "GrabIntoRenderTexture")
            copies.push_back(call.arguments.substr(call.arguments.find(',') + 2));
    EXPECT_EQ(copies, (std::vector<std::string>{"0, 0, 64, 32", "0, 0, 64, 32"})) << "the default grab and the named one once";
    // The shaders see both textures through the global sheet.
    const ShaderPropertySheet& global = GetDefaultPassContext().properties;
    const ShaderTextureSlot* defaultSlot = global.FindTextureSlot(GetPropertyID(GrabPass::kDefaultGrabTextureName));
    const ShaderTextureSlot* namedSlot = global.FindTextureSlot(named);
    // Fatal checks, because both slots are dereferenced just below.
    ASSERT_NE(defaultSlot, nullptr);
    ASSERT_NE(namedSlot, nullptr);
    EXPECT_NE(defaultSlot->textureID, 0);
    EXPECT_NE(namedSlot->textureID, 0);
    EXPECT_NE(defaultSlot->textureID, namedSlot->textureID);
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore + 2) << "kept to the end of the camera's render";
    // The grabbed textures belong to the camera's render, not to the loop, so they are handed back
    // here and not when the loop returns.
    camera.CleanupAfterRenderLoop();
    EXPECT_EQ(GetRenderBufferManager().GetTakenCount(), takenBefore) << "given back when the camera's render ends";
}

TEST_F(ForwardRenderLoopTest, CustomDrawNodesGoToTheListOfTheirQueue)
{
    TestShaderObject& unlit = MakeShader({{{""}}});
    // Nodes are numbered in the order they are added: the custom-draw nodes are 0, 1 and 2, the
    // ordinary ones 3 and 4. The expected lists below use these numbers.
    AddCustomDrawNode(2000);
    AddCustomDrawNode(3000);
    AddCustomDrawNode(5000);
    AddNode(MakeMaterial(), 2500);
    AddNode(MakeMaterial(), 4000);
    RenderLoopContext& context = MakeContext();
    // Starts at node 3, so the custom-draw nodes get no shader; they are drawn through their own
    // callback.
    UseShader(context, &unlit, 3);
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({0, 3})) << "queue 2000 before the object at 2500";
    // The record is shared by the loops of a test. Without clearing it the transparent check would
    // still see nodes 0 and 3.
    DrawnNodes().clear();
    DoForwardShaderRenderLoop(context, context.transparent, nullptr, false, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({1, 4})) << "queue 3000 before the object at 4000; 5000 never";

    // The switch is read when the loop runs. The lists are not rebuilt, yet node 0 drops out and
    // node 3 is still drawn.
    context.customDrawNodesDisabled = true;
    DrawnNodes().clear();
    DoForwardShaderRenderLoop(context, context.opaque, nullptr, true, false, false, 0);
    EXPECT_EQ(DrawnNodes(), std::vector<uint32_t>({3}));
}

TEST_F(ForwardRenderLoopTest, TransparentObjectsDrawBackToFront)
{
    TestShaderObject& unlit = MakeShader({{{""}}});
    // One material for all three nodes leaves depth as the difference to sort by: depths 2, 9 and
    // 5 must come out as nodes 1, 2, 0.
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
    // The shadow maps are drawn with the matrices the culling ran with.
    results.shadowCullData = TOLVA_NEW(ShadowCullData, kMemTempJobAlloc)();
    // Exact, recognisable matrices. The checks after the run use a tolerance of zero, so the
    // context must hold these very values and not ones worked out again from a camera.
    results.shadowCullData->worldToCamera.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    results.shadowCullData->projection.SetOrtho(-1.0f, 1.0f, -1.0f, 1.0f, 0.1f, 10.0f);
    Device().ClearCalls();
    RunRenderLoop(&holder, 1, results, nullptr, false);
    EXPECT_TRUE(context.monoWorldToCamera.CompareApproximately(results.shadowCullData->worldToCamera, 0.0f));
    EXPECT_TRUE(context.monoProjection.CompareApproximately(results.shadowCullData->projection, 0.0f));
    // Without a shader asset the objects have no sub-shader and draw nothing, but both lists
    // ran their one job each and no depth texture target was ever made or set.
    EXPECT_EQ(context.opaque.size(), 1u);
    EXPECT_EQ(context.transparent.size(), 1u);
    // One job for each list, since a list without passes still runs one.
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 2u);
    EXPECT_EQ(Device().CountCalls("SetRenderTargets"), 0u);
    EXPECT_EQ(Device().CountCalls("CreateRenderColorSurface"), 0u);
    // With the test shader in place of the materials' own, both lists draw.
    UseShader(context, &unlit);
    // RunRenderLoop builds the lists itself, so the test shader is put in afterwards and the two
    // loops are called directly, opaque first.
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
    // Installs itself for its lifetime. The destructor sets the services to null and not to an
    // earlier object, so two such fakes must not overlap: ending one would also remove the other.
    explicit SetupRecordingLighting(const RenderNode* nodes_) : nodes(nodes_) { SetLightingServices(this); }
    ~SetupRecordingLighting() override { SetLightingServices(nullptr); }
    void SetupObjectLightmaps(const LightmapSetupContext&, const RenderNode& node, const ForwardLightsBlock&, ShaderPassContext&) override
    {
        // The index comes from the node's address, which works because the loop passes references
        // into the same array that the constructor was given. A copy of a node would give a
        // meaningless number.
        lightmapNodes.push_back(int32_t(&node - nodes));
    }
    void SetupForwardBaseLights(const RenderNode& node, const CullResults* results_, uint32_t flags, int32_t, ShaderPassContext&) override
    {
        // Keeps the flags beside the node, so the test can see that the lightmapped bit is set for
        // node 0 and clear for node 2.
        baseLightNodes.push_back({int32_t(&node - nodes), flags});
        results = results_;
    }

    // Borrowed from the context, so the fake has to be made after MakeContext and used with that
    // context.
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
    // Node 3 was added without a material of its own and now takes the data of the last one made,
    // node 2's. Equal material data is what lets the two share a batch.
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
    // Sorted because the test is about which nodes were set up, not when. Nodes 2 and 3 are one
    // batch and are reported once, under the batch's first node.
    std::sort(lightmaps.begin(), lightmaps.end());
    EXPECT_EQ(lightmaps, std::vector<int32_t>({0, 1, 2})) << "one set-up per batch, vertex-lit passes included";
    // Fatal, since the two elements are read by index below.
    ASSERT_EQ(lighting.baseLightNodes.size(), 2u) << "the vertex-lit node gets no base lights";
    std::sort(lighting.baseLightNodes.begin(), lighting.baseLightNodes.end());
    EXPECT_EQ(lighting.baseLightNodes[0].first, 0);
    EXPECT_NE(lighting.baseLightNodes[0].second & kForwardObjectLightmapped, 0u);
    EXPECT_EQ(lighting.baseLightNodes[1].first, 2);
    EXPECT_EQ(lighting.baseLightNodes[1].second & kForwardObjectLightmapped, 0u);
    EXPECT_EQ(lighting.results, &results);
    // Three batches still draw four nodes: sharing a set-up must not lose a node.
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
        // Starts from the sample the caller passes in, so node 3 keeps texture 3. Nodes 0 and 1
        // then both get texture 5 and node 2 gets 6, which makes 0 and 1 the one neighbouring pair
        // that agrees.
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
    // Draw callbacks are plain functions with no data pointer of their own, so the record is a
    // function-local static. It outlives each test and has to be cleared before a run.
    static std::vector<std::pair<uint32_t, int32_t>> draws;
    return draws;
}
// Read from the device at the moment of the draw, because the next batch's set-up overwrites the
// slot. Reading it after the loop would show just the last batch's texture.
int32_t CurrentProbeCube()
{
    int32_t slot = -1;
    FindBuiltinTexEnvParam("tolva_SpecCube0", &slot);
    return GetGfxDevice().GetBuiltinParamValues().texEnvs[slot].values[0];
}
// The loop may draw through the single callback or the batch callback. Both write the same kind of
// record, so the test need not know which was used for a lone node.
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
    // All four nodes have the same material and shader, so a break in the batch comes from the
    // probes.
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

namespace
{
// Every node of the forward loop tests below gets this probe mode.
class ProbeModeLighting : public NullLightingServices
{
public:
    explicit ProbeModeLighting(int32_t mode_) : mode(mode_) { SetLightingServices(this); }
    ~ProbeModeLighting() override { SetLightingServices(nullptr); }
    // A lightmapped node reports mode 0 whatever the case asks for, so the lightmapped case below
    // is set apart by its lightmap and not by its probes.
    int32_t GetNodeProbeMode(const RenderNode&, bool lightmapped) override { return lightmapped ? 0 : mode; }
    int32_t mode;
};

// Each draw: how many nodes, and whether it was to be drawn instanced.
std::vector<std::pair<uint32_t, bool>>& InstancedDraws()
{
    static std::vector<std::pair<uint32_t, bool>> draws;
    return draws;
}
void DrawOneRecordingInstancing(const RenderNode*, uint32_t, int32_t, uint32_t)
{
    // The single callback always records false. The {1u, true} draws expected below therefore have
    // to come through the batch callback, with a batch of one.
    InstancedDraws().emplace_back(1u, false);
}
void DrawManyRecordingInstancing(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    InstancedDraws().emplace_back(batch.count, batch.flags.instancing != nullptr);
}
} // namespace

TEST_F(ForwardRenderLoopTest, NodesThatAskForInstancingShareAnInstancedBatchUnlessLitPerObject)
{
    // InitInstancingCaps works from these two values, so they are set first. The check after it
    // stops the test if instancing did not come on, as the cases would then mean nothing.
    GetGraphicsCaps().hasInstancing = true;
    GetGraphicsCaps().maxConstantBufferSize = 65536;
    InitInstancingCaps();
    ASSERT_TRUE(InstancingAvailable());
    TestShaderObject& forward = MakeShader({{{"FORWARDBASE"}}});
    // Instancing also needs a pass with an instancing variant. It is on for every case here, so
    // the cases differ in the nodes, the material, the camera and the lighting.
    forward.runtime->GetActiveSubShader().GetPass(0).SetHasInstancingVariant(true);
    SharedMaterialData* shared = MakeMaterial();
    for (int32_t i = 0; i < 4; ++i)
    {
        RenderNode& node = AddNode(shared, 2000, float(i + 1));
        node.drawCallback = &DrawOneRecordingInstancing;
        node.batchDrawCallback = &DrawManyRecordingInstancing;
    }
    typedef std::vector<std::pair<uint32_t, bool>> Draws;
    struct Case
    {
        const char* what;
        uint32_t nodeFlags;
        bool materialSwitch;
        // 0xFFFF means not lightmapped; any other value, 0 included, is a lightmap index.
        uint16_t lightmapIndex;
        int32_t probeMode;
        int32_t cameraType;
        Draws draws;
    };
    // Two separate requests: the dynamic bit lets nodes share a batch, the instancing bit lets
    // that batch be instanced. The third case leaves out the second bit and still gets one batch
    // of four, but not an instanced one.
    const uint32_t sprite = kNodeBatchingDynamic | kNodeBatchingInstancing;
    const Case cases[] = {
        {"sprites with an instanced material", sprite, true, 0xFFFF, 1, 0, {{4u, true}}},
        {"the material leaves instancing off", sprite, false, 0xFFFF, 1, 0, {{4u, false}}},
        {"nodes that do not ask", kNodeBatchingDynamic, true, 0xFFFF, 1, 0, {{4u, false}}},
        // Camera type 4 never instances.
        {"a camera without instancing", sprite, true, 0xFFFF, 1, 4, {{4u, false}}},
        // Lit per object: each node is an instanced draw of its own.
        {"lightmapped", sprite, true, 0, 1, 0, {{1u, true}, {1u, true}, {1u, true}, {1u, true}}},
        {"baked probes", sprite, true, 0xFFFF, 2, 0, {{1u, true}, {1u, true}, {1u, true}, {1u, true}}},
    };
    for (const Case& c : cases)
    {
        // The nodes and the material are rewritten before the context is made, so the lists of
        // this round are built from this case's values.
        for (RenderNode& node : nodes)
        {
            node.batchKey = c.nodeFlags;
            node.lightmapIndex = c.lightmapIndex;
        }
        shared->SetFlag(SharedMaterialData::kInstancingVariants, c.materialSwitch);
        RenderLoopContext& context = MakeContext();
        context.cameraType = c.cameraType;
        UseShader(context, &forward);
        CullResults results;
        results.sceneCullingParameters.renderingPath = 1;
        ProbeModeLighting lighting(c.probeMode);
        {
            // A loop that is prepared but never drawn, to look at its entry flags. The block ends
            // it before the real run starts.
            ForwardShaderRenderLoop loop(context, context.opaque, true);
            loop.PrepareObjects(&results);
            // Either a lightmap or a probe mode of 2 and above makes a node lit per object. Mode
            // 1, used by the first four cases, does not.
            const bool litPerObject = c.lightmapIndex != 0xFFFF || c.probeMode >= 2;
            for (const ForwardPassEntry& entry : loop.GetPassEntries())
                EXPECT_EQ((entry.flags & kForwardPassLightmappedOrProbes) != 0, litPerObject) << c.what;
        }
        InstancedDraws().clear();
        DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, false, 0);
        EXPECT_EQ(InstancedDraws(), c.draws) << c.what;
    }
    // The caps are global, so instancing is switched off and worked out again for whatever runs
    // next.
    GetGraphicsCaps().hasInstancing = false;
    InitInstancingCaps();
}

// ---- Shadows of the forward loop ----------------------------------------------------------------

namespace
{
// Directional, point and spot test lights whose shadows the tests follow: which lights had
// their casters culled, which maps were rendered or collected into screen-space maps, and what
// each drawn node saw of the shadow keywords and the shadow texture.
class ShadowLighting : public NullLightingServices
{
public:
    // What the loop carries around as an opaque pointer for a light's shadows. It is created on
    // acquiring and deleted on releasing, so each acquired one has to be released exactly once.
    struct Handle
    {
        int32_t id;
        bool cached;
    };
    ShadowLighting() { SetLightingServices(this); }
    ~ShadowLighting() override { SetLightingServices(nullptr); }

    bool AreShadowsEnabled() override { return true; }
    void ComputeForwardObjectLights(const RenderNode& node, const CullResults*, uint32_t flags, int32_t, ForwardLightsBlock& block) override
    {
        block = ForwardLightsBlock();
        // The probe mode sits in bits 2 to 4 of the object flags: flags of 8 give mode 2.
        block.probeMode = int32_t((flags >> 2) & 7u);
        // The tests use a node's layer as the index of its main light, so layer 0 means the sun. A
        // layer past the end gives no main light.
        block.mainLight = node.layer < lights.size() ? &lights[node.layer] : nullptr;
        block.additiveLightCount = int32_t(additive.size());
    }
    const ActiveLight* GetForwardLightRecord(const CullResults*, const void* light) override { return static_cast<const ActiveLight*>(light); }
    // Every node's additive lights are the lights at the indices in `additive`.
    int32_t GetForwardAddLights(const RenderNode&, const CullResults*, uint32_t, int32_t, const void** out, int32_t capacity) override
    {
        // Writes no more than the caller's array holds and returns the number written, which can
        // be less than the additive lights there are.
        const int32_t count = std::min(capacity, int32_t(additive.size()));
        for (int32_t i = 0; i < count; ++i)
            out[i] = &lights[size_t(additive[size_t(i)])];
        return count;
    }
    int32_t SetupForwardAddLight(const LightmapSetupContext&, const RenderNode&, const CullResults*, uint32_t, int32_t, int32_t light,
                                 ShaderPassContext& context) override
    {
        lastContext = &context;
        // The argument counts within the node's additive lights, so it goes through additive to
        // reach the light itself. The instance ID is kept so that the draw that follows can say
        // which light it was for.
        addLight = lights[size_t(additive[size_t(light)])].instanceID;
        // Reports that the light narrowed the scissor, which obliges the loop to put the saved
        // state back after the pass. One test counts those calls.
        return kForwardAddLightWithScissor;
    }
    void* AcquireLightShadows(const CullResults&, const ActiveLight& light, ShadowMapCache*, const MinMaxAABB& bounds) override
    {
        acquired.push_back(light.instanceID);
        receiverBounds.push_back(bounds);
        // Whether the map counts as cached is settled here and stays in the handle, so a test has
        // to fill cached before the run.
        const bool isCached = std::find(cached.begin(), cached.end(), light.instanceID) != cached.end();
        return new Handle{light.instanceID, isCached};
    }
    bool IsCachedLightShadows(void* shadows) override { return static_cast<Handle*>(shadows)->cached; }
    Texture* PrepareLightShadows(void* shadows, const ActiveLight&, ShaderPassContext&, bool) override
    {
        // Called for cached maps as well, because their texture is still needed; just a map that
        // is not cached counts as rendered.
        if (!static_cast<Handle*>(shadows)->cached)
            rendered.push_back(static_cast<Handle*>(shadows)->id);
        // Copies the matrix during the call, since the loop may put another view on the camera for
        // this step and take it off again afterwards.
        if (watchedCamera != nullptr)
            viewAtPrepare = watchedCamera->GetWorldToCameraMatrix();
        return shadowMap;
    }
    Texture* RenderScreenSpaceShadows(void* shadows, const ActiveLight&, Texture*, ShaderPassContext&) override
    {
        collected.push_back(static_cast<Handle*>(shadows)->id);
        return collects ? screenSpaceMap : nullptr;
    }
    Matrix4x4f GetLightShadowMatrix(void*) override
    {
        // The 7 lands in row 0, column 3, where a test looks for it among the device's built-in
        // matrices.
        Matrix4x4f m;
        m.SetTranslate(Vector3f(7.0f, 0.0f, 0.0f));
        return m;
    }
    void ReleaseLightShadows(void* shadows) override
    {
        released.push_back(static_cast<Handle*>(shadows)->id);
        delete static_cast<Handle*>(shadows);
    }
    void SetupForwardBaseLights(const RenderNode&, const CullResults*, uint32_t, int32_t, ShaderPassContext& context) override
    {
        lastContext = &context;
        // A base pass has no additive light. Without this reset its draw would be recorded under
        // the last light of the node drawn before it.
        addLight = 0;
    }

    // The loop receives pointers into this vector, so all lights must be added before a run;
    // growing it would move them.
    std::vector<ActiveLight> lights;
    std::vector<size_t> additive;
    // The instance ID of the additive light being drawn, 0 in a base pass.
    int32_t addLight = 0;
    std::vector<int32_t> cached;
    std::vector<int32_t> acquired;
    std::vector<MinMaxAABB> receiverBounds;
    std::vector<int32_t> rendered;
    std::vector<int32_t> collected;
    std::vector<int32_t> released;
    Texture* shadowMap = nullptr;
    Texture* screenSpaceMap = nullptr;
    // The screen-space pass gives screenSpaceMap when set, else nothing.
    bool collects = true;
    // The camera whose view is noted when a shadow map is prepared.
    const Camera* watchedCamera = nullptr;
    Matrix4x4f viewAtPrepare;
    ShaderPassContext* lastContext = nullptr;
};
// Gives the plain draw callbacks a way to the lighting fake of the running test. The fixture's
// constructor sets it, so it is valid as long as that fixture lives.
ShadowLighting* gShadowLighting = nullptr;

// What a drawn node saw: its index, whether SHADOWS_SCREEN was on, the "_ShadowMapTexture" ID,
// the additive light it was drawn for (0 for none), whether SHADOWS_CUBE was on and
// "_LightPositionRange".
struct ShadowDraw
{
    uint32_t node;
    bool screenKeyword;
    int32_t shadowTexture;
    int32_t addLight;
    bool cubeKeyword;
    Vector4f positionRange;
};
std::vector<ShadowDraw>& ShadowDraws()
{
    static std::vector<ShadowDraw> draws;
    return draws;
}
// Reads the shader state at the moment of the draw. The light set-up comes before the draw and
// leaves its context in lastContext, so the record shows what this node's shader would see. Before
// the first set-up there is no context, and everything reads as off or zero.
void RecordShadowDraw(uint32_t node)
{
    const ShaderPassContext* context = gShadowLighting->lastContext;
    const ShaderTextureSlot* slot =
        context != nullptr ? context->properties.FindTextureSlot(GetPropertyID("_ShadowMapTexture")) : nullptr;
    auto enabled = [&](const char* keyword) {
        return context != nullptr && context->keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword(keyword));
    };
    // A property that was never set has index -1 and is recorded as a zero vector, which no
    // light's range can produce since its last component is one over the range.
    const int32_t range = context != nullptr ? context->properties.FindProperty(GetPropertyID("_LightPositionRange"), kShaderPropVector) : -1;
    const Vector4f positionRange = range >= 0 ? context->properties.GetVector(range) : Vector4f(0, 0, 0, 0);
    ShadowDraws().push_back({node, enabled("SHADOWS_SCREEN"), slot != nullptr ? slot->textureID : 0, gShadowLighting->addLight,
                             enabled("SHADOWS_CUBE"), positionRange});
}
void ShadowDrawOne(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t) { RecordShadowDraw(nodeIndex); }
void ShadowDrawMany(const RenderNode*, const RenderNodeBatch& batch, int32_t)
{
    // One record per node, so the counts in the tests do not depend on how the loop batches.
    for (uint32_t i = 0; i < batch.count; ++i)
        RecordShadowDraw(batch.references[i].nodeIndex);
}

// Sets up a shadow-casting sun as light 0, the cull data and two distinguishable textures. Tests
// add nodes and further lights, call Run, and then read the lighting fake's lists and ShadowDraws.
class ForwardShadowTest : public ForwardRenderLoopTest
{
protected:
    ForwardShadowTest()
    {
        // Each receiver value needs its own property name.
        madeRegistry = !IsPropertyNameRegistryCreated();
        if (madeRegistry)
            InitializePropertyNameRegistry();
        gShadowLighting = &lighting;
        ShadowDraws().clear();
        shadowMap = MakeTexture(512);
        screenSpaceMap = MakeTexture(64);
        lighting.shadowMap = shadowMap;
        lighting.screenSpaceMap = screenSpaceMap;
        // The distances in the tests are chosen around this value: a node at 60 lies beyond it,
        // and so does a light at depth 70 with range 5, whose reach starts at 65.
        cullData.shadowDistance = 50.0f;
        cullData.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
        results.shadowCullData = &cullData;
        results.sceneCullingParameters.renderingPath = 1;
        // Light 0 with instance ID 1. IDs start at 1 because 0 in a draw record means no additive
        // light. The reference is good just until another light is added.
        ActiveLight& sun = lighting.lights.emplace_back();
        sun.type = 1;
        sun.instanceID = 1;
        sun.shadowType = 1;
    }
    // A forward-lit node lit by light `light` (its layer), receiving shadows or not.
    RenderNode& AddLitNode(float z, bool receives, uint32_t light = 0)
    {
        RenderNode& node = AddNode(MakeMaterial(), 2000, z);
        node.layer = light;
        // A box reaching one unit to each side: a node at z 5 spans 4 to 6. With the 0.01 that the
        // loop adds, that gives the 3.99 and 6.01 the tests look for.
        node.worldBounds.extent = Vector3f(1.0f, 1.0f, 1.0f);
        node.drawCallback = &ShadowDrawOne;
        node.batchDrawCallback = &ShadowDrawMany;
        if (receives)
            node.packedSettings |= kRendererReceiveShadows;
        return node;
    }
    ~ForwardShadowTest() override
    {
        // The cull data is the fixture's own: the results must not free it.
        results.shadowCullData = nullptr;
        // The textures are destroyed while the property names still exist; the registry goes last,
        // and just if this fixture made it.
        DestroySingleObject(shadowMap);
        DestroySingleObject(screenSpaceMap);
        if (madeRegistry)
            CleanupPropertyNameRegistry();
    }
    static Texture2D* MakeTexture(int32_t size)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), TypeOf<Texture2D>(), 0, kMemTest, kCreateObjectDefault));
        texture->InitStorage(size, size, kTexFormatRGBA32, 0, 1, -1, 0);
        return texture;
    }
    int32_t MapID() const { return shadowMap->GetTextureID().m_ID; }
    int32_t ScreenSpaceID() const { return screenSpaceMap->GetTextureID().m_ID; }
    // Each call makes a fresh context and shader but keeps the nodes, lights and records, so a
    // test that runs twice has to clear the records it compares.
    void Run(const SubShaderLayout& layout = {{"FORWARDBASE"}})
    {
        RenderLoopContext& context = MakeContext();
        if (loopCamera != nullptr)
        {
            context.camera = loopCamera;
            // Takes the place of the view that culling used. It differs from the camera's own
            // view, so a test can tell which of the two was active.
            context.monoWorldToCamera = monoView;
        }
        UseShader(context, &MakeShader({layout}));
        DoForwardShaderRenderLoop(context, context.opaque, &results, true, false, false, 0);
    }
    // A point light (after the sun) that casts shadows this frame or none; the camera looks
    // down -z from the origin.
    void AddPointLight(int32_t instanceID, const Vector3f& position, float range, bool shadows)
    {
        ActiveLight& light = lighting.lights.emplace_back();
        light.type = 2;
        light.instanceID = instanceID;
        light.position = position;
        light.range = range;
        // A light without shadows has both no shadow type and a culling index of -1; one with
        // shadows gets index 0.
        light.shadowType = shadows ? 1 : 0;
        light.shadowCullingIndex = shadows ? 0 : -1;
    }
    // The draws by node and additive light (0 for the base pass).
    static std::map<std::pair<uint32_t, int32_t>, ShadowDraw> DrawsByLight()
    {
        // Keyed by node and light, so the tests do not depend on draw order. A second draw with
        // the same key would be dropped, as emplace keeps the first.
        std::map<std::pair<uint32_t, int32_t>, ShadowDraw> draws;
        for (const ShadowDraw& draw : ShadowDraws())
            draws.emplace(std::make_pair(draw.node, draw.addLight), draw);
        return draws;
    }

    bool madeRegistry = false;
    // The camera of the loop, with the view its culling ran with; none when null.
    Camera* loopCamera = nullptr;
    Matrix4x4f monoView;
    ShadowLighting lighting;
    Texture2D* shadowMap = nullptr;
    Texture2D* screenSpaceMap = nullptr;
    ShadowCullData cullData;
    CullResults results;
};
} // namespace

TEST(ForwardShadows, APointOrSpotLightStartingBeyondTheShadowDistanceGetsNoEntry)
{
    // The camera looks down +z: a point's depth in front of it is its z.
    Matrix4x4f worldToCamera;
    // Turns world +z into view -z, the direction a camera looks along in view space.
    worldToCamera.Get(2, 2) = -1.0f;
    const AABB bounds(Vector3f(0.0f, 0.0f, 10.0f), Vector3f(1.0f, 1.0f, 1.0f));
    struct Case
    {
        int32_t type;
        float z;
        float range;
        bool entry;
    };
    // The distance is 20 and a light counts from the near end of its reach. Type 2 at 30 with
    // range 5 starts at 25 and gets nothing; type 0 starts at 21 and gets nothing, but at 19 it
    // gets an entry. A start at exactly 20 still counts. Type 1 is directional and ignores its
    // position, even at 500.
    const Case cases[] = {{2, 30.0f, 5.0f, false}, {0, 26.0f, 5.0f, false}, {0, 24.0f, 5.0f, true}, {2, 25.0f, 5.0f, true},
                          {1, 500.0f, 1.0f, true}};
    for (const Case& c : cases)
    {
        ActiveLight light;
        light.type = c.type;
        light.position = Vector3f(0.0f, 0.0f, c.z);
        light.range = c.range;
        // A new list for each case, so the entry found is this light's own.
        dynamic_array<ForwardShadowLight> entries(kMemTempAlloc);
        EXPECT_EQ(AddShadowReceiverBounds(entries, bounds, light, worldToCamera, 20.0f), c.entry) << c.type << " at " << c.z;
        ASSERT_EQ(entries.size(), c.entry ? 1u : 0u);
        if (!c.entry)
            continue;
        // A second receiver grows the light's one entry.
        const AABB other(Vector3f(5.0f, 0.0f, 12.0f), Vector3f(1.0f, 1.0f, 1.0f));
        EXPECT_TRUE(AddShadowReceiverBounds(entries, other, light, worldToCamera, 20.0f));
        ASSERT_EQ(entries.size(), 1u);
        // The union of both boxes: x from -1 to 1 joined with 4 to 6, and z from 9 to 11 joined
        // with 11 to 13. The 0.01 margin is not added at this step.
        EXPECT_EQ(entries[0].receiverBounds.min, Vector3f(-1.0f, -1.0f, 9.0f));
        EXPECT_EQ(entries[0].receiverBounds.max, Vector3f(6.0f, 1.0f, 13.0f));
    }
}

TEST(ForwardShadows, APointLightsProjectionParamsAndReceiverValues)
{
    const Vector4f params = PointLightProjectionParams(10.0f, 0.2f, 0.05f);
    // The far value is 1.01 times the range, so 10 gives 10.1. The near value of 0.2 is above the
    // lower limit of 0.1 and is used as given, which makes x equal 10.1 / -9.9, about -1.02.
    const float p = 10.1f, c = 0.2f;
    EXPECT_FLOAT_EQ(params.x, p / (c - p));
    EXPECT_FLOAT_EQ(params.y, p * c / (c - p));
    EXPECT_FLOAT_EQ(params.z, 0.05f);
    EXPECT_FLOAT_EQ(params.w, 0.97f);
    // The near value is at least the smaller of a hundredth of the range and 0.1.
    EXPECT_FLOAT_EQ(PointLightProjectionParams(5.0f, 0.01f, 0.0f).x, 5.05f / (0.05f - 5.05f));
    // A hundredth of 50 is 0.5, so the limit is 0.1 and the requested 0.01 is raised to that. For
    // the range of 5 above, a hundredth is 0.05, which is smaller than 0.1 and wins.
    EXPECT_FLOAT_EQ(PointLightProjectionParams(50.0f, 0.01f, 0.0f).x, 50.5f / (0.1f - 50.5f));
}

TEST_F(ForwardShadowTest, ALightWithoutReceiversGetsNoCasterCullingAndNoMap)
{
    AddLitNode(5.0f, false);
    AddLitNode(8.0f, false);
    Run();
    // Acquiring the shadows is the step that starts caster culling, so an empty list shows that
    // the work was saved and not merely left undrawn, although the sun does cast shadows.
    EXPECT_TRUE(lighting.acquired.empty());
    EXPECT_TRUE(lighting.rendered.empty());
    ASSERT_EQ(ShadowDraws().size(), 2u);
    for (const ShadowDraw& draw : ShadowDraws())
        EXPECT_EQ(draw.shadowTexture, 0) << draw.node;
}

TEST_F(ForwardShadowTest, WithoutScreenSpaceShadowsReceiversGetTheMapAndTheirKeywords)
{
    AddLitNode(5.0f, true);
    AddLitNode(8.0f, false);
    AddLitNode(60.0f, true); // beyond the shadow distance
    Run();
    ASSERT_EQ(lighting.acquired, std::vector<int32_t>({1}));
    EXPECT_NEAR(lighting.receiverBounds[0].min.z, 3.99f, 1e-5f) << "the receivers' bounds, grown by 0.01";
    EXPECT_NEAR(lighting.receiverBounds[0].max.z, 6.01f, 1e-5f) << "the node beyond the shadow distance receives nothing";
    EXPECT_EQ(lighting.rendered, std::vector<int32_t>({1}));
    EXPECT_TRUE(lighting.collected.empty()) << "the tier asks for no screen-space shadows";
    // Sorted by node because the draw order is not what is tested. The size check below matters:
    // operator[] on a missing node would quietly add an empty record.
    std::map<uint32_t, ShadowDraw> draws;
    for (const ShadowDraw& draw : ShadowDraws())
        draws.emplace(draw.node, draw);
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].shadowTexture, MapID());
    EXPECT_TRUE(draws[0].screenKeyword);
    EXPECT_FALSE(draws[1].screenKeyword) << "a node that does not receive shadows draws without them";
    EXPECT_FALSE(draws[2].screenKeyword);
    EXPECT_FALSE(GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_SCREEN")))
        << "the keywords are cleared before the draw";
    EXPECT_EQ(lighting.released, std::vector<int32_t>({1}));
    int32_t matrix = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("tolva_WorldToShadow0", &matrix));
    EXPECT_EQ(GetGfxDevice().GetBuiltinParamValues().matrices[matrix].Get(0, 3), 7.0f) << "the receiver's world-to-shadow matrix";
}

TEST_F(ForwardShadowTest, ABasePassTakesTheShadowsOfItsOwnMainLight)
{
    // Layers 1 and 2 have directional main lights of their own, with and without shadows. The
    // first receiver's light (the sun) is the pass's main shadow light, so the second light's
    // receivers go to an entry of its own.
    for (int32_t shadowType : {1, 0})
    {
        ActiveLight& light = lighting.lights.emplace_back();
        light.type = 1;
        // The size after adding gives IDs 2 and 3, following the sun's 1. Light 2 casts shadows
        // and light 3 does not.
        light.instanceID = int32_t(lighting.lights.size());
        light.shadowType = shadowType;
    }
    for (uint32_t layer = 0; layer < 3; ++layer)
        AddLitNode(5.0f + float(layer), true, layer);
    Run();
    // The sun comes first because its receiver at depth 5 is the nearest. Light 3 is never
    // acquired, though its node asks to receive shadows.
    EXPECT_EQ(lighting.acquired, std::vector<int32_t>({1, 2})) << "the sun, then the second light's entry";
    EXPECT_EQ(lighting.rendered, std::vector<int32_t>({1, 2}));
    std::map<uint32_t, ShadowDraw> draws;
    for (const ShadowDraw& draw : ShadowDraws())
        draws.emplace(draw.node, draw);
    ASSERT_EQ(draws.size(), 3u);
    for (uint32_t node : {0u, 1u})
    {
        EXPECT_TRUE(draws[node].screenKeyword) << node;
        EXPECT_EQ(draws[node].shadowTexture, MapID()) << node;
    }
    EXPECT_FALSE(draws[2].screenKeyword) << "a main light without shadows gives none";
}

// A new map is collected on the screen, a cached one only in stereo (a mono camera's was
// collected when it was drawn). In mono the collected map is drawn with; in stereo the receivers
// keep the cascaded map, drawn with the camera's mono view.
TEST_F(ForwardShadowTest, ACachedMapIsNotRenderedAgainAndIsCollectedAgainOnlyInStereo)
{
    GraphicsSettings* settings = static_cast<GraphicsSettings*>(
        Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
    TierGraphicsSettings tier;
    // This setting makes the loop ask for the screen-space pass. It goes into every tier, so the
    // result does not depend on which tier is active.
    tier.useCascadedShadowMaps = true;
    for (int i = 0; i < GraphicsSettings::kTierCount; ++i)
        settings->SetTierSettings(i, tier);
    SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
    struct ActiveStereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
    } stereoDevice;
    Camera& camera = MakeCamera();
    loopCamera = &camera;
    lighting.watchedCamera = &camera;
    monoView.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    AddLitNode(5.0f, true);
    enum Drawn
    {
        kNone,
        kMap,
        kScreenSpaceMap
    };
    struct Case
    {
        bool stereo;
        bool cached;
        bool collects;   // the screen-space pass gives a map
        bool rendered;
        bool collected;  // the pass is asked
        bool monoView;   // the camera had the mono view when the map was prepared
        Drawn drawn;
    };
    // The last case is the one without a map: in mono, when the screen-space pass gives nothing,
    // the receiver is drawn without shadows and does not fall back on the cascaded map.
    const Case cases[] = {
        {false, false, true, true, true, false, kScreenSpaceMap}, {false, true, true, false, false, false, kMap},
        {true, false, true, true, true, true, kMap},              {true, true, true, false, true, false, kMap},
        {false, false, false, true, true, false, kNone},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "stereo " << c.stereo << " cached " << c.cached << " collects " << c.collects);
        SetIVRDevice(c.stereo ? &stereoDevice : nullptr);
        // Makes sure the camera really sees the device, or its absence, before the run is judged
        // by it.
        ASSERT_EQ(camera.RendersBothStereoEyes(), c.stereo);
        lighting.cached = c.cached ? std::vector<int32_t>({1}) : std::vector<int32_t>();
        lighting.collects = c.collects;
        lighting.rendered.clear();
        lighting.collected.clear();
        lighting.released.clear();
        ShadowDraws().clear();
        // A copy taken before the run, because the loop may replace the camera's view for a while
        // and must put this one back.
        const Matrix4x4f own = camera.GetWorldToCameraMatrix();
        Run();
        SetIVRDevice(nullptr);
        EXPECT_EQ(lighting.rendered, c.rendered ? std::vector<int32_t>({1}) : std::vector<int32_t>());
        EXPECT_EQ(lighting.collected, c.collected ? std::vector<int32_t>({1}) : std::vector<int32_t>());
        // Cached maps are prepared too, so each case writes this matrix afresh. Otherwise the mono
        // view noted in the third case would still be there in the fourth.
        EXPECT_EQ(lighting.viewAtPrepare.CompareApproximately(monoView, 0.0f), c.monoView);
        EXPECT_TRUE(camera.GetWorldToCameraMatrix().CompareApproximately(own, 0.0f)) << "the camera's own view is back";
        EXPECT_EQ(lighting.released, std::vector<int32_t>({1})) << "the held maps go back with the light's shadows";
        ASSERT_EQ(ShadowDraws().size(), 1u);
        const int32_t drawn = c.drawn == kScreenSpaceMap ? ScreenSpaceID() : c.drawn == kMap ? MapID() : 0;
        EXPECT_EQ(ShadowDraws()[0].shadowTexture, drawn);
        EXPECT_EQ(ShadowDraws()[0].screenKeyword, c.drawn != kNone) << "no map: drawn unshadowed";
    }
    // Taken out of the manager table before it is destroyed, so the table does not point at a dead
    // object.
    SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
    DestroySingleObject(settings);
}

TEST_F(ForwardShadowTest, EachShadowCastingAdditiveLightGetsItsEntryMapAndReceiverValues)
{
    AddPointLight(2, Vector3f(0.0f, 0.0f, -10.0f), 5.0f, true);
    AddPointLight(3, Vector3f(0.0f, 2.0f, -10.0f), 5.0f, false);
    AddPointLight(4, Vector3f(3.0f, 0.0f, -12.0f), 8.0f, true);
    // These are indices into lights, not instance IDs. Index 0 is the sun, so 1, 2 and 3 are the
    // lights with IDs 2, 3 and 4.
    lighting.additive = {1, 2, 3};
    AddLitNode(5.0f, true);
    AddLitNode(8.0f, false);
    SubShaderLayout layout{{"FORWARDBASE", "FORWARDADD"}};
    // Marks the additive passes as having shadow variants. Without it the loop gathers no additive
    // light for shadows.
    layout.additiveShadows = true;
    Run(layout);

    ASSERT_EQ(lighting.acquired, std::vector<int32_t>({1, 2, 4})) << "the sun, then one entry per shadow-casting additive light";
    // The bounds are recorded in the same order as the acquired lights, so index 1 belongs to
    // light 2.
    EXPECT_NEAR(lighting.receiverBounds[1].min.z, 3.99f, 1e-5f) << "only the receiving node's bounds";
    EXPECT_NEAR(lighting.receiverBounds[1].max.z, 6.01f, 1e-5f);
    EXPECT_EQ(lighting.rendered, std::vector<int32_t>({1, 2, 4})) << "the two maps are rendered with the main light's";
    std::vector<int32_t> released = lighting.released;
    // The order of release is left open; what counts is that each acquired light is given back
    // once.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, std::vector<int32_t>({1, 2, 4}));

    std::map<std::pair<uint32_t, int32_t>, ShadowDraw> draws = DrawsByLight();
    ASSERT_EQ(draws.size(), 8u) << "a base pass and three additive passes per node";
    const ShadowDraw& first = draws[std::make_pair(0u, 2)];
    EXPECT_EQ(first.shadowTexture, MapID());
    EXPECT_TRUE(first.cubeKeyword);
    // The light's position, then one over its range: 1 / 5 is 0.2, and for the light with range 8
    // below it is 0.125.
    EXPECT_EQ(first.positionRange, Vector4f(0.0f, 0.0f, -10.0f, 0.2f));
    // Light 3 is drawn between the two shadow casters, so a keyword left on by light 2 would show
    // up here.
    EXPECT_FALSE(draws[std::make_pair(0u, 3)].cubeKeyword) << "the receiver state is cleared after each additive light";
    const ShadowDraw& second = draws[std::make_pair(0u, 4)];
    EXPECT_EQ(second.shadowTexture, MapID());
    EXPECT_TRUE(second.cubeKeyword);
    EXPECT_EQ(second.positionRange, Vector4f(3.0f, 0.0f, -12.0f, 0.125f));
    EXPECT_TRUE(draws[std::make_pair(0u, 0)].screenKeyword) << "the base pass keeps the main light's shadows";
    EXPECT_FALSE(draws[std::make_pair(1u, 2)].cubeKeyword) << "a node that does not receive shadows";
    EXPECT_FALSE(draws[std::make_pair(1u, 4)].cubeKeyword);
    EXPECT_FALSE(GetDefaultPassContext().keywords.IsEnabled(ShaderKeywordMap::GetOrCreateKeyword("SHADOWS_CUBE")));
    // Every additive light that narrowed the scissor gives the saved state (off) back after its
    // pass, and the loop once more at its end.
    EXPECT_EQ(Device().CountCalls("DisableScissor"), 7u);
}

TEST_F(ForwardShadowTest, AdditiveLightsBeyondTheShadowDistanceOrWithoutShadowPassesGetNoEntryAndCachedMapsAreNotRenderedAgain)
{
    AddPointLight(2, Vector3f(0.0f, 0.0f, -10.0f), 5.0f, true);
    AddPointLight(5, Vector3f(0.0f, 0.0f, -70.0f), 5.0f, true); // its reach starts at 65, beyond 50
    lighting.additive = {1, 2};
    // Unlike additive, this list holds instance IDs, so the 2 here is the light at index 1.
    lighting.cached = {2};
    AddLitNode(5.0f, true);
    SubShaderLayout layout{{"FORWARDBASE", "FORWARDADD"}};
    layout.additiveShadows = true;
    Run(layout);
    EXPECT_EQ(lighting.acquired, std::vector<int32_t>({1, 2})) << "no entry for the light beyond the shadow distance";
    EXPECT_EQ(lighting.rendered, std::vector<int32_t>({1})) << "the cached map is not rendered again";
    std::map<std::pair<uint32_t, int32_t>, ShadowDraw> draws = DrawsByLight();
    // Not rendering the cached map again must not leave the receiver without it: the map is still
    // prepared and bound.
    EXPECT_EQ(draws[std::make_pair(0u, 2)].shadowTexture, MapID()) << "the cached map itself";
    EXPECT_TRUE(draws[std::make_pair(0u, 2)].cubeKeyword);
    EXPECT_FALSE(draws[std::make_pair(0u, 5)].cubeKeyword);

    // Additive passes without shadow variants receive none: no additive light is collected.
    lighting.acquired.clear();
    // The second run uses the same nodes and lights, so the first run's draws would otherwise mix
    // with the new ones.
    ShadowDraws().clear();
    Run({{"FORWARDBASE", "FORWARDADD"}});
    EXPECT_EQ(lighting.acquired, std::vector<int32_t>({1}));
    draws = DrawsByLight();
    // Shows that light 2 still drew its pass. Without this check a missing draw would go
    // unnoticed, since operator[] would add an empty record whose keyword is off.
    ASSERT_EQ(draws.count(std::make_pair(0u, 2)), 1u);
    EXPECT_FALSE(draws[std::make_pair(0u, 2)].cubeKeyword);
}
