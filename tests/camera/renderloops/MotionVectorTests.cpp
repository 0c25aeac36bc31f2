/*
 * Checks the motion vector pass: when it runs, which objects it draws, the values and matrices
 * each draw gets, and how its work is sorted and split into jobs. The fixture puts graphics
 * settings, build settings, shaders and a camera in place, and tests add nodes before asking for a
 * context that points at them. Most tests then run the whole loop and read back the recorded node
 * indices, the camera's motion texture and the published texture ID, while others call one stage
 * directly. Device caps, settings and the pass context are global, so the fixture sets them up on
 * entry and puts back most of what it changed on exit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../imagefilters/ImageFilterTestSupport.h"
#include "support/LogCapture.h"
#include "camera/camera/Camera.h"
#include "camera/camera/CameraRenderTextures.h"
#include "camera/rendermanager/CameraStack.h"
#include "camera/renderloops/MotionVectors.h"
#include "objects/modules/ModuleInterfaces.h"
#include "camera/settings/GraphicsSettings.h"
#include "core/jobs/JobSystem.h"
#include "gfx/instancing/RenderNode.h"
#include "player/settings/BuildSettings.h"
#include "shaders/material/SharedMaterialData.h"

namespace
{
using imagefiltertest::ImageFilterWorld;

// Node indices in the order their draw callbacks ran. The list outlives a test, so the fixture
// constructor empties it; within a test it keeps growing over several loop runs.
std::vector<uint32_t>& MotionDraws()
{
    static std::vector<uint32_t> draws;
    return draws;
}
// Installed as each node's draw callback, so an object that gets drawn leaves its index behind
// without any real geometry.
void MotionDrawOne(const RenderNode*, uint32_t nodeIndex, int32_t, uint32_t) { MotionDraws().push_back(nodeIndex); }

// Pass 0 draws objects (MOTIONVECTORS); pass 1 the camera motion over the target's depth, pass
// 2 over the texture's own depth. The two camera passes differ in their depth test, so the
// device's depth state tells which one ran.
constexpr float kTargetDepthPassTest = 4.0f;
constexpr float kOwnDepthPassTest = 8.0f;

// Reads a float by name from a property sheet. A missing property fails the test and yields -100,
// which matches none of the values expected here (0, 1 and -0.001), so the caller's comparison
// fails as well.
float SheetFloat(const ShaderPropertySheet& sheet, const char* name)
{
    const int32_t offset = sheet.FindFloatOffset(GetPropertyID(name));
    EXPECT_GE(offset, 0) << name;
    // EXPECT_GE does not stop the function, so this return keeps a negative offset from being
    // added to the buffer pointer.
    if (offset < 0)
        return -100.0f;
    float value = 0.0f;
    // Copying the bytes avoids reading the buffer through a float pointer, which would depend on
    // its alignment and element type.
    std::memcpy(&value, sheet.GetValueBuffer().data() + offset, sizeof(value));
    return value;
}

// Holds the world one motion vector test needs. The order of use is AddNode, then MakeContext,
// then the loop; nodes added after MakeContext are not in that context.
class MotionVectorTest : public ImageFilterWorld
{
protected:
    MotionVectorTest()
    {
        MotionDraws().clear();
        // Cameras find their render textures through these.
        SetCameraRenderTextures(&cameraTextures);
        // The settings object has to exist before UseMotionVectorShader runs, since that writes
        // the shader's ID into it.
        settings = static_cast<GraphicsSettings*>(
            Object::Produce(TypeOf<GraphicsSettings>(), TypeOf<GraphicsSettings>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(settings->GetInstanceID());
        SetGameManagerByIndex(kGraphicsSettingsIndex, settings);
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), TypeOf<BuildSettings>(), 0, kMemTest, kCreateObjectDefault));
        made.push_back(build->GetInstanceID());
        // Off by default, so the depth bias is 0 unless a test turns batching on.
        build->enableDynamicBatching = false;
        SetGameManagerByIndex(kBuildSettingsIndex, build);
        GetGraphicsCaps().hasMotionVectors = true;
        UseMotionVectorShader(3);
        SerializedShader plain = MakeOneSubShaderSource("Plain Object", {MakeTestPass("", "vs", "fs", "FORWARDBASE")});
        plainShader = MakeShader("Plain Object", plain);
        // A shader with a MOTIONVECTORS pass of its own; an object using it is drawn even when it
        // did not move.
        SerializedShader own = MakeOneSubShaderSource("Own Motion", {MakeTestPass("", "vs", "fs", "FORWARDBASE"),
                                                                     MakeTestPass("", "vs", "fs", "MOTIONVECTORS")});
        ownShader = MakeShader("Own Motion", own);
        camera = MakeObject("Camera", {"Transform", "Camera"})->QueryComponent<Camera>();
        camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
        // What an earlier camera published stays on the shared pass context; start from none.
        ShaderTexturePropertyName published(GetPropertyID("_CameraMotionVectorsTexture"));
        GetDefaultPassContext().properties.SetTexture(published, nullptr);
        // AddNode hands out references into this vector, and growth would move the elements. They
        // stay valid as long as a test adds no more than 64 nodes.
        nodes.reserve(64);
        slots.reserve(64);
    }
    ~MotionVectorTest() override
    {
        // The camera's rendering state ends first, while the camera and the registered render
        // textures still exist. The context goes before the materials that its nodes point at.
        stackState.reset();
        ReleaseRenderLoopContext(&holder);
        for (SharedMaterialData* material : materials)
            material->Release();
        SetGameManagerByIndex(kBuildSettingsIndex, nullptr);
        SetGameManagerByIndex(kGraphicsSettingsIndex, nullptr);
        GetGraphicsCaps().hasMotionVectors = false;
        // cameraTextures is a member and dies right after this body, so the global pointer to it
        // has to be cleared here.
        SetCameraRenderTextures(nullptr);
    }
    // Builds a motion vector shader with the given number of passes and makes it the built-in one.
    // With 3 passes, pass 1 gets depth test 4 and pass 2 gets 8; with 2, the pass for the
    // texture's own depth is absent. Only the shader reference is replaced, so a changed m_Mode
    // stays as it was.
    void UseMotionVectorShader(int passes)
    {
        const std::string name = "Hidden/Internal-MotionVectors" + std::to_string(passes);
        SerializedShader source = MakeOneSubShaderSource(name.c_str(), {MakeTestPass("", "vs", "fs", "MOTIONVECTORS")});
        for (int i = 1; i < passes; ++i)
        {
            source.m_SubShaders[0].m_Passes.push_back(MakeTestPass("", "vs", "fs"));
            source.m_SubShaders[0].m_Passes.back().m_State.zTest.val = i == 2 ? kOwnDepthPassTest : kTargetDepthPassTest;
        }
        motionShader = MakeShader(name.c_str(), source);
        settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader.SetInstanceID(motionShader->GetInstanceID());
    }
    // A node in mode 1 that did not move.
    RenderNode& AddNode(uint32_t mode = kMotionVectorPerObject, const Shader* shader = nullptr)
    {
        RenderNode& node = nodes.emplace_back();
        slots.emplace_back();
        SharedMaterialData* material = SharedMaterialData::Create();
        // Kept so that the destructor can release the reference taken by Create.
        materials.push_back(material);
        slots.back().sharedData = material;
        slots.back().renderQueue = 2000;
        node.materialCount = 1;
        node.drawCallback = &MotionDrawOne;
        node.packedSettings = mode << kRendererMotionVectorShift;
        node.objectToWorld.SetTranslate(Vector3f(0.0f, 0.0f, 5.0f));
        // Equal matrices mean no motion; a test makes the node move by changing the previous
        // matrix afterwards.
        node.previousObjectToWorld = node.objectToWorld;
        shaders.push_back(shader != nullptr ? shader : plainShader);
        return node;
    }
    // Drops the last context and builds a new one over the nodes added so far, with one opaque
    // object per node. The stack state is made only if there is none, so a test that changes the
    // camera's target has to reset it first.
    RenderLoopContext& MakeContext()
    {
        ReleaseRenderLoopContext(&holder);
        if (stackState == nullptr)
            stackState = std::make_unique<ScopedCameraStackRenderingState>(*camera);
        CreateRenderLoopContext(camera, nullptr, &holder);
        // Pointers into slots are taken here rather than in AddNode, once the list is complete.
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i].materials = &slots[i];
        holder->nodes = nodes.data();
        holder->nodeCount = int32_t(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            RenderObjectData object;
            object.shader = shaders[i];
            object.nodeIndex = int32_t(i);
            object.renderQueue = 2000;
            // Distances fall with the index (0, -1, -2), so node 0 counts as the nearest and the
            // default draw order follows the order of adding.
            object.sortDistance = -float(i);
            holder->opaque.push_back(object);
        }
        return *holder;
    }
    // Reads through stackState, so it may be called only after MakeContext and before the state is
    // reset.
    RenderTexture* MotionTexture() { return stackState->GetState().GetBuiltinTexture(kBuiltinRTMotionVectors); }
    // The texture ID published as "_CameraMotionVectorsTexture" (0 for none).
    int32_t PublishedTexture()
    {
        const ShaderTextureSlot* slot = GetDefaultPassContext().properties.FindTextureSlot(GetPropertyID("_CameraMotionVectorsTexture"));
        return slot != nullptr ? slot->textureID : 0;
    }
    // The loop over the context with its nodes chosen, run through one job per node so each
    // node's values can be read from its scratch.
    std::vector<std::unique_ptr<MotionVectorRenderLoopScratch>> RunEachNodeOnItsOwn(RenderLoopContext& context)
    {
        std::vector<std::unique_ptr<MotionVectorRenderLoopScratch>> scratches;
        MotionVectorRenderLoop loop(context, nullptr);
        loop.objects.assign(context.opaque.begin(), context.opaque.end());
        for (size_t i = 0; i < loop.objects.size(); ++i)
        {
            MotionVectorNode node;
            node.objectIndex = int32_t(i);
            node.material = slots[i].sharedData;
            node.shader = motionShader;
            node.pass = &motionShader->GetRuntimeShader()->GetActiveSubShader().GetPass(0);
            loop.nodes.push_back(node);
        }
        for (uint32_t i = 0; i < loop.nodes.size(); ++i)
        {
            // The range from i to i + 1 holds a single node, so the values left in the scratch's
            // pass context belong to that node and are not overwritten by a later one.
            scratches.push_back(std::make_unique<MotionVectorRenderLoopScratch>(context, GetDefaultPassContext(), i, i + 1));
            RenderMotionVectorsJob(*scratches.back(), loop);
        }
        return scratches;
    }

    RenderTextureCameraTextures cameraTextures;
    GraphicsSettings* settings = nullptr;
    BuildSettings* build = nullptr;
    Shader* motionShader = nullptr;
    Shader* plainShader = nullptr;
    Shader* ownShader = nullptr;
    Camera* camera = nullptr;
    // Owns the camera's rendering state, through which the motion texture is found. Null until the
    // first MakeContext.
    std::unique_ptr<ScopedCameraStackRenderingState> stackState;
    std::vector<SharedMaterialData*> materials;
    std::vector<RenderNode> nodes;
    std::vector<RenderNodeMaterial> slots;
    std::vector<const Shader*> shaders;
    // The fixture's own reference to the context. Once a loop has finished it should be the last
    // one, which is why tests expect a refCount of 1.
    RenderLoopContext* holder = nullptr;
};
} // namespace

TEST_F(MotionVectorTest, TheMotionBitAloneRendersNoMotionVectors)
{
    // A node forced to no motion is drawn even when static, so an empty draw list shows that the
    // pass did not run, not that the node was filtered out.
    AddNode(kMotionVectorForceNoMotion);
    camera->SetDepthTextureMode(kDepthTextureMotionVectors);
    RenderLoopContext& context = MakeContext();
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(MotionTexture(), nullptr);
    EXPECT_TRUE(MotionDraws().empty());
    EXPECT_EQ(PublishedTexture(), 0);

    // With the depth bit too the pass runs and publishes its texture.
    camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    // The same context is used again, so the loop must look at the camera's depth texture mode on
    // each call.
    DoMotionVectorRenderLoop(context);
    ASSERT_NE(MotionTexture(), nullptr);
    EXPECT_EQ(MotionTexture()->GetColorFormat(), kMotionVectorColorFormat);
    EXPECT_EQ(MotionDraws(), std::vector<uint32_t>({0}));
    EXPECT_EQ(PublishedTexture(), MotionTexture()->GetTextureID().m_ID);
    EXPECT_EQ(context.refCount.load(), 1) << "every scratch gave its context reference back";
}

// Takes away one requirement at a time and restores it before the next step, so each null texture
// has a single cause.
TEST_F(MotionVectorTest, WithoutTheShaderItsPassesOrTheCapsNothingIsDrawn)
{
    AddNode(kMotionVectorForceNoMotion);
    RenderLoopContext& context = MakeContext();
    GetGraphicsCaps().hasMotionVectors = false;
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(MotionTexture(), nullptr);
    GetGraphicsCaps().hasMotionVectors = true;
    // Two passes are one short of what the loop needs.
    UseMotionVectorShader(2);
    LogCapture log;
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(MotionTexture(), nullptr);
    EXPECT_FALSE(log.Contains("needs to have at least")) << "the count is tested before the material is made";
    // UseMotionVectorShader below brings back a valid three-pass shader but leaves this mode at 0,
    // so the mode alone has to stop the pass.
    settings->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 0;
    UseMotionVectorShader(3);
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(MotionTexture(), nullptr);
    EXPECT_TRUE(MotionDraws().empty());
}

// Tests the decision for single nodes first, then the whole loop. Camera-only mode wins over
// movement and last-frame vertices; in mode 1 any one of movement, last-frame vertices or an own
// pass is enough.
TEST_F(MotionVectorTest, WhichObjectsTheObjectPassDraws)
{
    struct Case
    {
        const char* what;
        uint32_t mode;
        bool moved;
        bool lastPositions;
        bool ownPass;
        bool drawn;
    };
    const Case cases[] = {
        {"static, mode 1", kMotionVectorPerObject, false, false, false, false},
        {"moved, mode 1", kMotionVectorPerObject, true, false, false, true},
        {"static, force no motion", kMotionVectorForceNoMotion, false, false, false, true},
        {"moved, camera motion only", kMotionVectorCameraOnly, true, false, false, false},
        {"skinned, camera motion only", kMotionVectorCameraOnly, false, true, false, false},
        {"skinned, static, mode 1", kMotionVectorPerObject, false, true, false, true},
        {"own pass, static, mode 1", kMotionVectorPerObject, false, false, true, true},
    };
    for (const Case& c : cases)
    {
        RenderNode node;
        node.packedSettings = (c.mode << kRendererMotionVectorShift) | (c.lastPositions ? kRendererLastFrameVertices : 0u);
        node.objectToWorld.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
        node.previousObjectToWorld = node.objectToWorld;
        // Within 1e-5 is no motion.
        node.previousObjectToWorld.Get(0, 3) += c.moved ? 1e-3f : 5e-6f;
        EXPECT_EQ(ShouldDrawMotionVectors(node, c.ownPass), c.drawn) << c.what;
    }

    // Through the whole pass: the moved node and the node with its own pass are drawn; the
    // latter with its own material and pass.
    AddNode();
    RenderNode& moved = AddNode();
    moved.previousObjectToWorld.Get(0, 3) += 1.0f;
    AddNode(kMotionVectorCameraOnly);
    AddNode(kMotionVectorPerObject, ownShader);
    RenderLoopContext& context = MakeContext();
    DoMotionVectorRenderLoop(context);
    std::vector<uint32_t> drawn = MotionDraws();
    // Sorted because this test is about which nodes are drawn, not in what order. Node 0 is static
    // and node 2 is camera-only, which leaves 1 and 3.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, std::vector<uint32_t>({1, 3}));
}

TEST_F(MotionVectorTest, EachObjectGetsItsMotionValues)
{
    AddNode(kMotionVectorPerObject);
    AddNode(kMotionVectorForceNoMotion);
    RenderNode& skinned = AddNode(kMotionVectorPerObject);
    // Or-ing the flag in keeps the motion mode that AddNode already packed into the same field.
    skinned.packedSettings |= kRendererLastFrameVertices;
    skinned.previousObjectToWorld.SetTranslate(Vector3f(0.0f, 1.0f, 5.0f));
    RenderLoopContext& context = MakeContext();
    for (bool dynamicBatching : {false, true})
    {
        // Set before the run because each run builds a new loop, which has to pick up the current
        // batching setting.
        build->enableDynamicBatching = dynamicBatching;
        std::vector<std::unique_ptr<MotionVectorRenderLoopScratch>> scratches = RunEachNodeOnItsOwn(context);
        ASSERT_EQ(scratches.size(), 3u);
        const float bias = dynamicBatching ? -0.001f : 0.0f;
        for (size_t i = 0; i < scratches.size(); ++i)
        {
            const ShaderPropertySheet& sheet = scratches[i]->passContext.properties;
            // Exact comparison works here, as the value is a stored constant and not the result of
            // arithmetic.
            EXPECT_EQ(SheetFloat(sheet, "_MotionVectorDepthBias"), bias) << i;
            EXPECT_EQ(SheetFloat(sheet, "_ForceNoMotion"), i == 1 ? 1.0f : 0.0f) << i;
            EXPECT_EQ(SheetFloat(sheet, "_HasLastPositionData"), i == 2 ? 1.0f : 0.0f) << i;
        }
    }
    // Three nodes drawn in each of the two batching rounds.
    EXPECT_EQ(MotionDraws().size(), 6u);
}

// A single-sampled target lends its depth to the motion texture. The back buffer and a 4-sample
// target do not, so the texture gets its own depth and the camera motion uses pass 2.
TEST_F(MotionVectorTest, TheBackBufferAndMultisampledTargetsGiveTheTextureItsOwnDepth)
{
    struct Case
    {
        int32_t samples; // 0: the back buffer
        bool ownDepth;
    };
    for (const Case& c : {Case{0, true}, Case{4, true}, Case{1, false}})
    {
        // The state belongs to the previous target, so it ends before the target changes;
        // MakeContext then makes a new one.
        stackState.reset();
        RenderTexture* target = nullptr;
        if (c.samples > 0)
        {
            target = MakeRenderTexture(256, 128);
            target->SetAntiAliasing(c.samples);
            target->SetDepthFormat(2);
            ASSERT_TRUE(target->Create());
        }
        camera->SetTargetTexture(target);
        RenderLoopContext& context = MakeContext();
        // What the camera render's set-up would make current.
        camera->SetCurrentTargetTexture(target);
        DoMotionVectorRenderLoop(context);
        RenderTexture* texture = MotionTexture();
        ASSERT_NE(texture, nullptr) << c.samples;
        EXPECT_EQ(texture->GetDepthFormat(), c.ownDepth ? kMotionVectorDepthFormat : 0) << c.samples;
        ASSERT_NE(Device().GetDepthState(), nullptr);
        // No nodes were added, so no object draw sets a depth state and the one found here comes
        // from the camera motion pass.
        EXPECT_EQ(Device().GetDepthState()->sourceState.depthFunc, uint8_t(c.ownDepth ? kOwnDepthPassTest : kTargetDepthPassTest))
            << "the camera-motion pass: 2 with its own depth, else 1 (" << c.samples << ")";
        EXPECT_EQ(RenderTexture::GetActive(0), target) << "the camera's target is active again";
        stackState.reset();
        camera->SetTargetTexture(nullptr);
    }
}

// 1000 nodes over 4 jobs give 1000 / 4 + 1 = 251 per range, and the last is cut at 1000, leaving
// 247. Zero nodes still give one empty range.
TEST_F(MotionVectorTest, JobRangesAndTheEmptyScratch)
{
    const std::vector<MotionVectorJobRange> four = SplitMotionVectorJobs(1000, 4);
    ASSERT_EQ(four.size(), 4u);
    const uint32_t expected[4][2] = {{0, 251}, {251, 502}, {502, 753}, {753, 1000}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(four[i].first, expected[i][0]);
        EXPECT_EQ(four[i].end, expected[i][1]);
    }
    // 300 / 8 would be about 37 nodes a job, below the minimum, so fewer and larger ranges are
    // made and the last takes what remains.
    const std::vector<MotionVectorJobRange> small = SplitMotionVectorJobs(300, 8);
    ASSERT_EQ(small.size(), 3u) << "at least 128 a job";
    EXPECT_EQ(small[2].end, 300u);
    const std::vector<MotionVectorJobRange> none = SplitMotionVectorJobs(0, 4);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].first, 0u);
    EXPECT_EQ(none[0].end, 0u);

    // No object to draw still makes and runs one scratch.
    RenderLoopContext& context = MakeContext();
    // Clears the recorded calls so that the count below covers this loop alone.
    Device().ClearCalls();
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(Device().CountCalls("ExecuteJobs"), 1u);
    EXPECT_NE(PublishedTexture(), 0);
}

TEST_F(MotionVectorTest, TheCameraKeepsThisFramesMatricesForTheNext)
{
    AddNode(kMotionVectorForceNoMotion);
    // Moved before the expected matrix is computed, since that depends on the camera's position.
    camera->GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(0.0f, 0.0f, -3.0f));
    RenderLoopContext& context = MakeContext();
    const Matrix4x4f current = CalculateNonJitteredViewProjection(*camera, kCameraEyeMono);
    camera->SetPreviousViewProjectionMatrix(Matrix4x4f());
    camera->UpdatePreviousViewProjection();
    // The loop stores only the current matrix. The previous one stays at the value set above until
    // the next UpdatePreviousViewProjection copies the current one over.
    DoMotionVectorRenderLoop(context);
    EXPECT_TRUE(camera->GetCurrentNonJitteredViewProjectionMatrix().CompareApproximately(current));
    EXPECT_TRUE(camera->GetPreviousViewProjectionMatrix().CompareApproximately(Matrix4x4f()))
        << "previous only moves at the next frame's step";
    camera->UpdatePreviousViewProjection();
    EXPECT_TRUE(camera->GetPreviousViewProjectionMatrix().CompareApproximately(current));
}

TEST_F(MotionVectorTest, NodesSortBySortingKeyQueueThenNearerFirst)
{
    RenderLoopContext& context = MakeContext();
    MotionVectorRenderLoop loop(context, nullptr);
    RenderNode node;
    // No nodes were added, so the context is pointed at a local node that has to outlive the sort.
    context.nodes = &node;
    RenderObjectData far, nearer, laterQueue, earlierKey;
    far.sortDistance = -20.0f;
    nearer.sortDistance = -18.0f; // same coarse bucket as -20
    laterQueue.renderQueue = 2100;
    laterQueue.sortDistance = -1.0f;
    earlierKey.sortingKey = 0;
    earlierKey.sortDistance = -50.0f;
    far.sortingKey = nearer.sortingKey = laterQueue.sortingKey = 1;
    for (const RenderObjectData& object : {far, nearer, laterQueue, earlierKey})
        loop.objects.push_back(object);
    for (int32_t i = 0; i < 4; ++i)
    {
        MotionVectorNode entry;
        entry.objectIndex = i;
        loop.nodes.push_back(entry);
    }
    JobWaitHandle fence;
    ScheduleSortMotionVectorNodes(loop, fence);
    std::vector<int32_t> order;
    for (const MotionVectorNode& entry : loop.nodes)
        order.push_back(entry.objectIndex);
    // Object 3 leads by its lower key although it is farthest. Among equal keys the queue decides,
    // so object 2 is last although it is nearest. Objects 1 and 0 share a bucket, so the exact
    // distance puts -18 before -20.
    EXPECT_EQ(order, std::vector<int32_t>({3, 1, 0, 2}));
}

TEST_F(MotionVectorTest, WithAJobSystemTheSortRunsOnAWorkerBeforeTheDraws)
{
    // The job system is started, and later shut down, only if none was running, so one set up
    // elsewhere is left alone.
    const bool ownsJobSystem = GetJobQueue() == nullptr;
    if (ownsJobSystem)
        InitializeJobSystem();
    // Nodes forced to no motion (always drawn), farther ones first in the list; the sort puts
    // the nearer first.
    for (int32_t i = 0; i < 5; ++i)
        AddNode(kMotionVectorForceNoMotion);
    RenderLoopContext& context = MakeContext();
    for (size_t i = 0; i < context.opaque.size(); ++i)
        context.opaque[i].sortDistance = -100.0f + float(i);
    DoMotionVectorRenderLoop(context);
    EXPECT_EQ(MotionDraws(), std::vector<uint32_t>({4, 3, 2, 1, 0}));
    EXPECT_EQ(context.refCount.load(), 1);
    // The checks above are EXPECTs, which carry on after a failure; an ASSERT would return before
    // this shutdown.
    if (ownsJobSystem)
        CleanupJobSystem();
}

// Covers the three ways matrices are chosen: mono without a device, the active eye when eyes are
// drawn separately, and both eyes at once in single-pass stereo.
TEST_F(MotionVectorTest, StereoCamerasTakeTheDevicesEyeOrBothEyesInOnePass)
{
    struct ActiveStereoDevice : IVRDevice
    {
        bool IsActive() override { return true; }
    } stereo;
    Matrix4x4f previous[2];
    // Different values per eye, so a matrix taken from the wrong eye is noticed. The left view
    // below does the same for the current matrices.
    previous[0][12] = 1.0f;
    previous[1][12] = 2.0f;
    Matrix4x4f leftView;
    leftView[12] = 0.5f;
    camera->SetStereoViewMatrix(kCameraEyeLeft, leftView);
    camera->SetPreviousViewProjectionMatrix(Matrix4x4f());
    struct Case
    {
        bool device;
        int32_t singlePass;
        int32_t activeEye;
        const char* expected;
    };
    for (const Case& c : {Case{false, 0, kStereoActiveEyeBoth, "mono"}, Case{true, 0, kStereoActiveEyeRight, "right"},
                          Case{true, 0, kStereoActiveEyeLeft, "left"}, Case{true, 2, kStereoActiveEyeBoth, "both"}})
    {
        SetIVRDevice(c.device ? &stereo : nullptr);
        ASSERT_EQ(camera->GetStereoEnabled(), c.device);
        for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
            camera->SetPreviousStereoViewProjectionMatrix(eye, previous[eye]);
        // The comparisons below rely on the previous matrices set just above surviving this one
        // step.
        camera->UpdatePreviousViewProjection();
        GetGfxDevice().SetSinglePassStereo(c.singlePass);
        GetGfxDevice().SetStereoActiveEye(c.activeEye);
        MotionVectorNode node;
        PrepareMotionVectorMatrices(*camera, node);
        const std::string expected = c.expected;
        if (expected == "both")
        {
            for (int32_t eye = kCameraEyeLeft; eye <= kCameraEyeRight; ++eye)
            {
                EXPECT_TRUE(node.stereoPreviousViewProjection[eye].CompareApproximately(previous[eye])) << eye;
                EXPECT_TRUE(node.stereoNonJitteredViewProjection[eye].CompareApproximately(
                    CalculateNonJitteredViewProjection(*camera, eye)));
            }
        }
        else
        {
            const int32_t eye = expected == "mono" ? kCameraEyeMono : expected == "right" ? kCameraEyeRight : kCameraEyeLeft;
            const Matrix4x4f& wanted = eye == kCameraEyeMono ? camera->GetPreviousViewProjectionMatrix() : previous[eye];
            EXPECT_TRUE(node.previousViewProjection.CompareApproximately(wanted)) << expected;
            EXPECT_TRUE(node.nonJitteredViewProjection.CompareApproximately(CalculateNonJitteredViewProjection(*camera, eye)))
                << expected;
            // A marker that no calculation would produce, showing that the store copies the node's
            // matrix instead of computing it again.
            node.nonJitteredViewProjection[12] = 7.0f;
            StoreCameraNonJitteredViewProjection(*camera, node);
            const Matrix4x4f& stored = eye == kCameraEyeMono ? camera->GetCurrentNonJitteredViewProjectionMatrix()
                                                             : camera->GetCurrentStereoViewProjectionMatrix(eye);
            EXPECT_EQ(stored[12], 7.0f) << "this frame's matrix is kept for the eye drawn: " << expected;
        }
        // The stereo state belongs to the shared device, so it is reset after each case.
        GetGfxDevice().SetSinglePassStereo(0);
        GetGfxDevice().SetStereoActiveEye(kStereoActiveEyeBoth);
    }
    // The stereo device is a local of this test, so the global pointer must not outlast it.
    SetIVRDevice(nullptr);
}
