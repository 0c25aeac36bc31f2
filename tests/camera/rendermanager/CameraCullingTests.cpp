// Camera culling: the pre-cull events, the results of an empty scene, shadow culling data,
// the renderer culling tests and job sizing, and the callback jobs' ranges and lists.
#include <cmath>

#include "CameraFrameTestSupport.h"
#include "camera/camera/CameraRenderingParams.h"
#include "camera/culling/CullingCallbacks.h"
#include "camera/culling/RendererCulling.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "files/scenes/RuntimeScene.h"
#include "files/scenes/RuntimeSceneManager.h"
#include "graphics/mesh/Mesh.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/quality/QualitySettings.h"
#include "shaders/material/Material.h"
#include "shaders/shader/Shader.h"
#include "shaders/tags/ShaderTags.h"
#include "graphics/renderer/MeshFilter.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/RendererScene.h"

using namespace cameratest;

namespace
{
class CameraCulling : public CameraFrameWorld
{
};

TEST_F(CameraCulling, CullingFromTheCamerasOwnCallbackIsRefused)
{
    ReportLog log;
    Camera* camera = MakeEventCamera("Cam");
    bool innerCulled = true;
    // The inner cull sends "OnPreCull" again. Without this flag the hook would start another cull
    // from each message and never end.
    bool once = false;
    CameraEventHook() = [&](const std::string& message, GameObject&) {
        if (message != "OnPreCull" || once)
            return;
        // Set before the inner cull, since the nested message arrives while that call is still
        // running.
        once = true;
        CullResults inner;
        // "OnPreCull" runs before the camera counts as culling.
        camera->CullWithDefaultOptions(inner, 0);
        innerCulled = inner.culled;
    };
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    EXPECT_TRUE(results.culled);
    EXPECT_TRUE(innerCulled) << "OnPreCull runs before the camera counts as culling";

    // From a culling-finished callback the camera is culling: refused with the error.
    static Camera* sCamera = nullptr;
    // Starts as true, so the false expected below also proves that the callback ran. It is static
    // because the registered lambda captures nothing and can reach only static variables.
    static bool sInnerCulled = true;
    sCamera = camera;
    auto reenter = [](CullResults&, const CullingParameters&) {
        CullResults inner;
        sCamera->CullWithDefaultOptions(inner, 0);
        sInnerCulled = inner.culled;
    };
    GlobalCallbacks::Get().cullingFinished.Register(reenter);
    CullResults second;
    camera->CullWithDefaultOptions(second, 0);
    // The callback list is global. Left registered, the lambda would run in later tests with a
    // pointer to this test's camera.
    GlobalCallbacks::Get().cullingFinished.Unregister(reenter);
    EXPECT_TRUE(second.culled);
    EXPECT_FALSE(sInnerCulled);
    // Exactly one report: the refused cull ends before it reaches the culling-finished callbacks,
    // which would otherwise enter the lambda again.
    EXPECT_EQ(log.Count("Recursive culling with the same camera is not possible."), 1u);
    for (const ReportLog::Report& report : log.Get())
    {
        if (report.text.find("Recursive culling") != std::string::npos)
        {
            EXPECT_EQ(report.instanceID, camera->GetInstanceID());
        }
    }
    // The refused inner cull and the finished outer one must leave no culling state behind, or the
    // camera would refuse its next cull too.
    EXPECT_FALSE(camera->IsCulling());
}

TEST_F(CameraCulling, PreCullThatDisablesTheCameraStopsCullingAndRender)
{
    Camera* camera = MakeEventCamera("Cam");
    CameraEventHook() = [camera](const std::string& message, GameObject&) {
        if (message == "OnPreCull")
            camera->SetEnabled(false);
    };
    RenderFrame();
    EXPECT_EQ(Events("OnPreCull:"), (std::vector<std::string>{"OnPreCull:Cam"}));
    EXPECT_TRUE(Events("OnPreRender:").empty());
    // Disabling the camera does not take back what was already sent: the pre-cull event is logged
    // once, and only the steps after it are missing.
    EXPECT_TRUE(Events("FireOnPreCull:").size() == 1u);
}

TEST_F(CameraCulling, PreCullThatChangesTheCurrentCameraIsUndone)
{
    Camera* camera = MakeEventCamera("Cam");
    Camera* other = MakeCamera("Other");
    Camera* seen = nullptr;
    CameraEventHook() = [&](const std::string& message, GameObject&) {
        if (message == "OnPreCull")
            Manager().SetCurrentCamera(other, nullptr);
        if (message == "OnPreRender")
            seen = Manager().GetCurrentCamera();
    };
    // Takes the other camera out of the frame's list, so only "Cam" is rendered. The handler can
    // still make it current through its pointer.
    Manager().RemoveCamera(other);
    RenderFrame();
    // The handler switched to the other camera before culling, so seeing "Cam" in "OnPreRender"
    // means it was made current again in between.
    EXPECT_EQ(seen, camera);

    // A camera that its handler also disables is refused before anything is put back.
    CameraEventHook() = [&](const std::string& message, GameObject&) {
        if (message == "OnPreCull")
        {
            Manager().SetCurrentCamera(other, nullptr);
            camera->SetEnabled(false);
        }
    };
    RenderFrame();
    // Cleared because the lambda refers to this test's local variables.
    CameraEventHook() = nullptr;
    EXPECT_EQ(Manager().GetCurrentCamera(), other);
}

TEST_F(CameraCulling, TheReplacementIsTheCullingsOwnElseTheCamerasElseNone)
{
    Camera* camera = MakeCamera("Cam");
    Shader* cullingShader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemTest, kCreateObjectDefault));
    Shader* cameraShader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemTest, kCreateObjectDefault));
    // Different from the "RenderType" tag set on the camera, so the resulting tag shows which of
    // the two sources was used.
    const int32_t optionsTag = GetShaderTagID("Queue");
    struct Case
    {
        const char* what;
        Shader* options;
        Shader* camera;
        Shader* expected;
        int32_t expectedTag;
    };
    const Case cases[] = {
        {"none", nullptr, nullptr, nullptr, 0},
        {"the camera's, with its tag", nullptr, cameraShader, cameraShader, GetShaderTagID("RenderType")},
        {"the culling's wins", cullingShader, cameraShader, cullingShader, optionsTag},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The camera refers to its shader by instance ID, with 0 for none. The first case still
        // passes a tag and expects 0 back: a tag without a shader has no effect.
        camera->SetReplacementShader(c.camera != nullptr ? c.camera->GetInstanceID() : 0, "RenderType");
        CullingOptions options;
        options.camera = camera;
        options.replacementShader = c.options;
        options.replacementTag = c.options != nullptr ? optionsTag : 0;
        CullResults results;
        camera->Cull(options, results, false);
        ASSERT_TRUE(results.culled);
        EXPECT_EQ(results.replacementShader, c.expected);
        EXPECT_EQ(results.replacementTag, c.expectedTag);
    }
    // The camera drops its shader before the shaders are destroyed.
    camera->SetReplacementShader(0, "");
    DestroySingleObject(cullingShader);
    DestroySingleObject(cameraShader);
}

TEST_F(CameraCulling, EmptySceneGivesEmptyListsAndTheRenderRunsItsEvents)
{
    Camera* camera = MakeEventCamera("Cam");
    CullResults results;
    camera->CullWithDefaultOptions(results, 0);
    ASSERT_TRUE(results.culled);
    for (const VisibleIndices& list : results.visible)
        EXPECT_EQ(list.size, 0);
    EXPECT_TRUE(results.willRenderObject.empty());
    EXPECT_FALSE(results.hasLights) << "no light: no light job";
    RecordingPerform perform;
    // Render takes the results of the cull above instead of culling again. An empty scene is no
    // reason to skip the camera: the events before and after rendering are still sent.
    camera->Render(results, m_Context, kRenderFlagSetTargetAndViewport, &perform, nullptr);
    EXPECT_EQ(Events("OnPreRender:").size(), 1u);
    EXPECT_EQ(Events("Perform:"), (std::vector<std::string>{"Perform:Cam:1"}));
    EXPECT_EQ(Events("OnPostRender:").size(), 1u);
}

// A camera bound to a culling scene culls with that scene's mask; unbound, or once the scene is
// gone, with the default mask every scene node starts with.
TEST_F(CameraCulling, ACameraBoundToACullingSceneCullsWithThatScenesMask)
{
    Camera* camera = MakeCamera("Cam");
    // Culls anew on each call, so it shows the camera's binding at that moment and not a mask kept
    // from an earlier cull.
    auto maskOfCulling = [camera]() {
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        EXPECT_TRUE(results.culled);
        return results.sceneCullingParameters.sceneMask;
    };
    // The rendering snapshot carries the same mask.
    auto maskOfSnapshot = [camera]() {
        CameraRenderingParams params;
        EXPECT_TRUE(camera->ExtractCameraRenderingParams(params));
        return params.sceneCullingMask;
    };
    EXPECT_EQ(camera->GetCullingScene(), nullptr);
    EXPECT_EQ(maskOfCulling(), CullingParameters::kDefaultSceneMask);
    EXPECT_EQ(maskOfSnapshot(), CullingParameters::kDefaultSceneMask);

    RuntimeSceneManager& scenes = GetRuntimeSceneManager();
    RuntimeScene* kept = scenes.CreateScene();
    RuntimeScene* bound = scenes.CreateScene();
    // A value other than the default mask, so the two outcomes can be told apart.
    bound->SetSceneCullingMask(0x30);
    camera->SetCullingScene(bound);
    EXPECT_EQ(camera->GetCullingScene(), bound);
    EXPECT_EQ(maskOfCulling(), 0x30u);
    EXPECT_EQ(maskOfSnapshot(), 0x30u);

    // An assertion, because the checks after it mean something only once the scene is gone. From
    // here on the pointer must not be used.
    ASSERT_TRUE(scenes.UnloadScene(bound));
    // The camera must not hand out the unloaded scene. It falls back to no scene without
    // SetCullingScene being called.
    EXPECT_EQ(camera->GetCullingScene(), nullptr);
    EXPECT_EQ(maskOfCulling(), CullingParameters::kDefaultSceneMask);
    EXPECT_EQ(maskOfSnapshot(), CullingParameters::kDefaultSceneMask);

    camera->SetCullingScene(kept);
    EXPECT_EQ(camera->GetCullingScene(), kept);
    camera->SetCullingScene(nullptr);
    EXPECT_EQ(camera->GetCullingScene(), nullptr);
    // The scene manager is shared, so the scenes made here are unloaded before the next test.
    scenes.UnloadAllLoadedScenes();
}

// A custom cull (a render with a replacement shader, a cubemap face) culls a disabled camera
// too, with shadow data, and carries the shader it was given with its tag; a tag without a
// shader is dropped.
TEST_F(CameraCulling, CustomCullIgnoresTheEnabledFlagCullsShadowsAndCarriesTheReplacementTable)
{
    Camera* camera = MakeCamera("Cam");
    Shader* shader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), TypeOf<Shader>(), 0, kMemTest, kCreateObjectDefault));
    const int32_t tag = GetShaderTagID("Queue");
    struct Case
    {
        const char* what;
        bool enabled;
        Shader* shader;
        int32_t expectedTag;
    };
    const Case cases[] = {
        {"enabled, no shader", true, nullptr, 0},
        {"disabled, no shader", false, nullptr, 0},
        {"disabled, with a shader", false, shader, tag},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        camera->SetEnabled(c.enabled);
        CullResults results;
        // The tag is passed in all three cases, and the first two expect 0 because they pass no
        // shader to go with it.
        camera->CustomCull(results, c.shader, tag);
        ASSERT_TRUE(results.culled);
        // No shadow flag was passed in: a custom cull asks for the shadow data itself.
        EXPECT_NE(results.shadowCullData, nullptr);
        EXPECT_EQ(results.replacementShader, c.shader);
        EXPECT_EQ(results.replacementTag, c.expectedTag);
    }
    camera->SetEnabled(true);
    DestroySingleObject(shader);
}

TEST_F(CameraCulling, ShadowCullDataOnlyWithShadowCulling)
{
    Camera* camera = MakeCamera("Cam");
    camera->SetFar(40.0f);
    CullingOptions options;
    options.camera = camera;
    {
        CullResults results;
        camera->Cull(options, results, false);
        ASSERT_TRUE(results.culled);
        EXPECT_EQ(results.shadowCullData, nullptr);
    }
    options.flags = kCullShadows;
    CullResults results;
    camera->Cull(options, results, false);
    // An assertion and not an expectation, since the pointer is dereferenced next.
    ASSERT_NE(results.shadowCullData, nullptr);
    // min(far, the quality level's distance); no quality settings: distance 0.
    EXPECT_LE(results.shadowCullData->shadowDistance, 40.0f);
}

// Shadow-caster culling leaves lightmapped casters to the shadow mask only in shadowmask mode 0
// (the level's default without quality settings) with shadow-mask lightmaps.
TEST_F(CameraCulling, ShadowMaskFlagFollowsTheLightmapsAndTheShadowmaskMode)
{
    QualitySettings* quality = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemTest, kCreateObjectDefault));
    quality->Reset();
    // The table below depends on this: with quality settings the mode is 1, which turns the flag
    // off even with shadow-mask lightmaps.
    ASSERT_EQ(quality->GetCurrent().shadowmaskMode, 1);
    struct Case
    {
        bool qualitySettings;
        bool shadowmaskLightmaps;
        bool expected;
    };
    const Case cases[] = {
        {false, true, true},
        {false, false, false},
        {true, true, false},
        {true, false, false},
    };
    Camera* camera = MakeCamera("Cam");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "quality " << c.qualitySettings << " lightmaps " << c.shadowmaskLightmaps);
        // Clearing the slot is how a case runs without quality settings. The mode then counts as
        // 0, so the lightmaps alone decide.
        SetGameManagerByIndex(kQualitySettingsIndex, c.qualitySettings ? quality : nullptr);
        m_Lighting.shadowmaskLightmaps = c.shadowmaskLightmaps;
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        ASSERT_TRUE(results.culled);
        EXPECT_EQ(results.sceneCullingParameters.shadowMask, c.expected);
    }
    // The manager slot is emptied before the object is destroyed, so it never refers to a
    // destroyed one.
    SetGameManagerByIndex(kQualitySettingsIndex, nullptr);
    m_Lighting.shadowmaskLightmaps = false;
    DestroyObjectChecked(quality);
}

TEST(ShadowCullDataSetup, FadeSphereFollowsTheStableFit)
{
    CameraRenderingParams params;
    params.culling.position = Vector3f(1.0f, 2.0f, 3.0f);
    params.viewDirection = Vector3f(0.0f, 0.0f, 1.0f);
    params.culling.lodParameters.fieldOfView = 60.0f;
    ShadowCullData data;
    SetupShadowCullData(params, nullptr, 0, true, 100.0f, data);
    // For a field of view of 60, q is (1 - 1/3) * 0.4 = 0.2667. With a shadow distance of 100 the
    // centre moves 26.67 along the view direction, to z = 29.67, and the radius is 73.33, so the
    // sphere still ends at the shadow distance.
    const float q = (1.0f - 60.0f / 180.0f) * 0.4f;
    EXPECT_TRUE(data.useFadeSphere);
    EXPECT_NEAR(data.fadeCenter.z, 3.0f + q * 100.0f, 1e-4f);
    EXPECT_NEAR(data.fadeRadius, (1.0f - q) * 100.0f, 1e-4f);
    // The square is about 5378, where a float resolves far less finely than near 73, hence the
    // wider tolerance.
    EXPECT_NEAR(data.fadeRadiusSquared, data.fadeRadius * data.fadeRadius, 1e-2f);
    params.culling.lodParameters.isOrthographic = true;
    SetupShadowCullData(params, nullptr, 0, true, 100.0f, data);
    EXPECT_NEAR(data.fadeRadius, 60.0f, 1e-4f) << "orthographic: q = 0.4";
    // Without the stable fit the radius is so large that it limits nothing in practice.
    SetupShadowCullData(params, nullptr, 0, false, 100.0f, data);
    EXPECT_FALSE(data.useFadeSphere);
    EXPECT_EQ(data.fadeRadius, 1e15f);
}

// ---- Renderer culling tests -----------------------------------------------------------------------

class TableRenderer : public BaseRenderer
{
public:
    // Renderer type 3, which is the index used for the type's culled callback and its list in the
    // job tests.
    TableRenderer() : BaseRenderer(3) {}
    int32_t GetLayer() const override { return 0; }
    // Without materials the renderer has nothing to draw. It only has to fill a node's renderer
    // slot.
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int32_t) const override { return 0; }
};

// A camera at the origin looking down +z with planes x, y in -10..10, z in 1..100.
SceneCullingParameters MakeBoxParameters()
{
    // Normals point inwards, so a point p is inside a plane when dot(normal, p) + distance is at
    // least 0. The near plane, for example, gives z - 1 and the far plane 100 - z.
    SceneCullingParameters p;
    p.cullingPlaneCount = 6;
    p.cullingPlanes[0] = Plane(Vector3f(1, 0, 0), 10.0f);
    p.cullingPlanes[1] = Plane(Vector3f(-1, 0, 0), 10.0f);
    p.cullingPlanes[2] = Plane(Vector3f(0, 1, 0), 10.0f);
    p.cullingPlanes[3] = Plane(Vector3f(0, -1, 0), 10.0f);
    p.cullingPlanes[4] = Plane(Vector3f(0, 0, 1), -1.0f);
    p.cullingPlanes[5] = Plane(Vector3f(0, 0, -1), 100.0f);
    // All layers except layer 5.
    p.cullingMask = 0xFFFFFFFFu & ~(1u << 5);
    p.layerCullMode = kLayerCullSpherical;
    // Only layer 3 gets a limit. The layers left at 0 are not culled by distance.
    p.layerCullDistances[3] = 20.0f;
    // The view direction reversed. Planar layer culling needs it, as it measures depth along the
    // view and not the distance from the camera.
    p.layerCullNormal = Vector3f(0, 0, -1);
    return p;
}

TEST(RendererCullingTests, BoxesThroughTheMaskPlanesAndLayerDistances)
{
    struct Case
    {
        const char* what;
        Vector3f center;
        Vector3f extent;
        int32_t layer;
        uint32_t flags;
        int32_t mode;
        bool visible;
    };
    const Case cases[] = {
        {"inside", {0, 0, 50}, {1, 1, 1}, 0, 0, kLayerCullSpherical, true},
        {"behind the near plane", {0, 0, -5}, {1, 1, 1}, 0, 0, kLayerCullSpherical, false},
        {"straddling the near plane", {0, 0, 0.5f}, {1, 1, 1}, 0, 0, kLayerCullSpherical, true},
        {"left of the frustum", {-12, 0, 50}, {1, 1, 1}, 0, 0, kLayerCullSpherical, false},
        {"touching the left plane", {-11, 0, 50}, {1, 1, 1}, 0, 0, kLayerCullSpherical, true},
        {"beyond the far plane", {0, 0, 102}, {1, 1, 1}, 0, 0, kLayerCullSpherical, false},
        {"layer not in the mask", {0, 0, 50}, {1, 1, 1}, 5, 0, kLayerCullSpherical, false},
        {"shadows only", {0, 0, 50}, {1, 1, 1}, 0, 3u << 30, kLayerCullSpherical, false},
        {"removal pending", {0, 0, 50}, {1, 1, 1}, 0, kSceneNodeRemovalPending, kLayerCullSpherical, false},
        {"layer distance: within 20", {0, 0, 15}, {1, 1, 1}, 3, 0, kLayerCullSpherical, true},
        {"layer distance: beyond 20", {0, 0, 30}, {1, 1, 1}, 3, 0, kLayerCullSpherical, false},
        {"layer distance 0: any distance", {0, 0, 90}, {1, 1, 1}, 4, 0, kLayerCullSpherical, true},
        {"planar: in front of the layer plane", {0, 0, 15}, {1, 1, 1}, 3, 0, kLayerCullPlanar, true},
        {"planar: past the layer plane", {0, 0, 30}, {1, 1, 1}, 3, 0, kLayerCullPlanar, false},
        {"other mode: no distance culling", {0, 0, 30}, {1, 1, 1}, 3, 0, 0, true},
    };
    TableRenderer renderer;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SceneCullingParameters p = MakeBoxParameters();
        // Replaces the spherical mode from MakeBoxParameters, so the same box can be tried in each
        // mode.
        p.layerCullMode = c.mode;
        SceneNode node;
        node.renderer = &renderer;
        // The layer is read from the node, not from the renderer, whose GetLayer() says 0
        // throughout.
        node.layer = c.layer;
        node.lodGroupAndFlags = c.flags;
        const AABB box(c.center, c.extent);
        // The three steps form a chain: the first writes the indices of the nodes that pass, and
        // the next two shrink that list in place and return the new count. One node needs one
        // slot.
        int32_t list[1];
        int32_t count = CullRendererNodes(p, &node, 0, 1, list);
        // A box is dropped only when it lies wholly outside a plane. At x = -12 with extent 1 the
        // left plane gives -12 + 10 + 1 = -1, so it goes; at x = -11 the sum is 0 and it stays.
        count = CullBoundsByPlanes(p, &box, list, count);
        count = CullNodesByLayerDistance(p, &node, &box, list, count);
        EXPECT_EQ(count == 1, c.visible);
    }
}

TEST(RendererCullingTests, FiltersOnSceneMaskRendererAndLODLevel)
{
    TableRenderer renderer;
    SceneCullingParameters p = MakeBoxParameters();
    SceneNode node;
    node.renderer = &renderer;
    EXPECT_TRUE(RendererNodePassesFilters(node, p));
    node.sceneMask = 1;
    EXPECT_FALSE(RendererNodePassesFilters(node, p)) << "scene masks share no bit";
    // Each filter is put back before the next one is tried, so a refusal has a single cause.
    node.sceneMask = kDefaultSceneNodeMask;
    node.renderer = nullptr;
    EXPECT_FALSE(RendererNodePassesFilters(node, p)) << "empty slot";
    node.renderer = &renderer;
    // One mask per LOD group, holding the levels the camera selected. Group 2 has 0x4, which is
    // level 2.
    const uint8_t masks[3] = {0, 0x1, 0x4};
    LODSelectionResult selection;
    selection.masks = masks;
    selection.count = 3;
    p.lodData = &selection;
    p.lodDataCount = 1;
    // The low bits of the word name the LOD group, here 2, which makes masks[2] the one that
    // counts. The node passes when its own mask shares a bit with it: 0x2 & 0x4 is 0, 0x4 & 0x4 is
    // not.
    node.lodGroupAndFlags = 2;
    node.lodMask = 0x2;
    EXPECT_FALSE(RendererNodePassesFilters(node, p)) << "level 1 while the camera selects level 2";
    node.lodMask = 0x4;
    EXPECT_TRUE(RendererNodePassesFilters(node, p));
}

TEST(RendererCullingTests, JobCountsFollowTheWorkersAndTheMinimum)
{
    struct Case
    {
        size_t count;
        int workers;
        int jobs;
    };
    // min(2 x workers + 2, ceil(n / 256), 16); 1 without workers.
    const Case cases[] = {{1, 3, 1},       {256, 3, 1},     {257, 3, 2},  {1024, 3, 4}, {5000, 3, 8},
                          {100000, 3, 8},  {100000, 7, 16}, {100000, 0, 1}, {2000, 7, 8}};
    for (const Case& c : cases)
    {
        ParallelJobRange ranges[kMaxParallelJobs];
        // The smallest of the three limits wins. 5,000 nodes would fill 20 jobs of 256, but 3
        // workers allow 2 * 3 + 2 = 8; with 7 workers 2,000 nodes make only 8 of the 16 allowed
        // jobs.
        const int jobs = SplitParallelJobRangesForWorkers(ranges, c.count, kRendererCullingMinimumPerJob, c.workers);
        EXPECT_EQ(jobs, c.jobs) << c.count << " nodes, " << c.workers << " workers";
        size_t covered = 0;
        for (int j = 0; j < jobs; ++j)
        {
            // Each range has to begin where the previous one ended. Together with the total below
            // this rules out gaps, overlaps and nodes left over.
            EXPECT_EQ(ranges[j].begin, covered);
            covered += ranges[j].count;
        }
        EXPECT_EQ(covered, c.count);
    }
}

// ---- Jobs ---------------------------------------------------------------------------------------------

class CullingJobs : public testing::Test
{
protected:
    void SetUp() override { CreateMainJobQueue("Tolva Job System", "Worker Thread", 3); }
    // Runs before the fixture's members are destroyed, so the workers have stopped by the time the
    // node and bounds arrays go away.
    void TearDown() override
    {
        ShutdownJobSystem();
        CleanupJobSystem();
    }
    // n nodes of layer 0 along +z: the odd ones in view, the even ones behind the camera.
    void MakeNodes(int32_t n)
    {
        // Replaces the arrays, so sources set by an earlier Prepare would no longer be valid. Call
        // this first and Prepare afterwards.
        nodes.assign(size_t(n), SceneNode());
        bounds.assign(size_t(n), AABB());
        for (int32_t i = 0; i < n; ++i)
        {
            nodes[size_t(i)].renderer = &renderer;
            const float z = (i % 2 == 1) ? 50.0f : -50.0f;
            bounds[size_t(i)] = AABB(Vector3f(0, 0, z), Vector3f(0.5f, 0.5f, 0.5f));
        }
    }
    // Does by hand what a camera's cull would set up, so the jobs can be scheduled without a
    // camera or a scene.
    void Prepare(CullResults& results)
    {
        // The cast assigns only the CullingParameters part. Members added by
        // SceneCullingParameters, such as the sources, are not overwritten, and the layer normal
        // is set separately below.
        static_cast<CullingParameters&>(results.sceneCullingParameters) = MakeBoxParameters();
        results.sceneCullingParameters.layerCullNormal = Vector3f(0, 0, -1);
        // Raw pointers into the fixture's vectors, which must not be resized until the jobs have
        // finished.
        results.sceneCullingParameters.sources[kCullDynamicRenderers] = {bounds.data(), nodes.data(), int32_t(nodes.size())};
        // Each visible list gets room for its whole source before the jobs start, since all the
        // nodes may turn out visible. The source lists that were not set have a count of 0.
        for (int32_t list = 0; list < kCullSourceListCount; ++list)
            results.AllocateVisible(list, results.sceneCullingParameters.sources[list].count);
    }
    TableRenderer renderer;
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
};

TEST_F(CullingJobs, VisibleListsAreContiguousInNodeOrder)
{
    MakeNodes(10000);
    CullResults results;
    Prepare(results);
    // The empty handle means that the culling has nothing to wait for.
    ScheduleRendererCullingJobs(results, JobWaitHandle());
    // The list sizes and indices may be read only after this fence.
    WaitForJobCompletion(results.sceneCullingFence);
    const VisibleIndices& visible = results.visible[kCullDynamicRenderers];
    // The odd half of 10,000 nodes. The jobs each cull a range of their own, so their results have
    // to be closed up into one list without holes.
    ASSERT_EQ(visible.size, 5000);
    for (int32_t k = 0; k < visible.size; ++k)
        ASSERT_EQ(visible.indices[size_t(k)], 2 * k + 1);
    EXPECT_EQ(results.visible[kCullStaticRenderers].size, 0);
}

TEST_F(CullingJobs, ResultsDestroyedUnrenderedWaitForTheirJobs)
{
    MakeNodes(20000);
    // Declared outside the block so that it outlives the results and can still be asked about the
    // jobs.
    JobWaitHandle fence;
    {
        CullResults results;
        Prepare(results);
        ScheduleRendererCullingJobs(results, JobWaitHandle());
        ScheduleCullingCallbackJobs(results);
        // Nobody waits on this copy. When the block ends, the destructor of the results has to do
        // the waiting, because the jobs write into lists that the results own.
        fence = results.sceneCullingFence;
    }
    EXPECT_TRUE(IsJobGroupDone(fence));
}

TEST_F(CullingJobs, CallbackRangesKeepAtLeastTheMinimumAndTheOrder)
{
    ParallelJobRange ranges[kMaxParallelJobs];
    const int jobs = SplitCullingCallbackRanges(ranges, 1200);
    ASSERT_GE(jobs, 1);
    // With at least 500 nodes in a range, 1,200 allow two at most, for example 600 each; a third
    // would bring the average down to 400.
    EXPECT_LE(jobs, 2);
    size_t covered = 0;
    for (int j = 0; j < jobs; ++j)
    {
        EXPECT_GE(ranges[j].count, 500u);
        EXPECT_EQ(ranges[j].begin, covered);
        covered += ranges[j].count;
    }
    EXPECT_EQ(covered, 1200u);
    // No nodes give no range at all, not one empty range.
    EXPECT_EQ(SplitCullingCallbackRanges(ranges, 0), 0);

    // 2,400 nodes, every other one visible (1,200); every third visible one hears
    // "OnWillRenderObject", and renderer type 3 has a culled callback.
    MakeNodes(2400);
    // Only odd nodes are in view, and 1, 7, 13 and so on are every third of them: 2,400 / 6 = 400
    // receivers.
    for (int32_t i = 0; i < 2400; ++i)
        if (i % 6 == 1)
            nodes[size_t(i)].lodGroupAndFlags |= kSceneNodeNeedsWillRenderCallback;
    // Static so that the callback can count without capturing anything.
    static int sCalls = 0;
    auto typeCallback = [](BaseRenderer* const*, int32_t, const CameraRenderingParams&, const Matrix4x4f&) { ++sCalls; };
    GlobalCallbacks::Get().rendererTypeCulled[3].Register(typeCallback);
    CullResults results;
    Prepare(results);
    ScheduleRendererCullingJobs(results, JobWaitHandle());
    ScheduleCullingCallbackJobs(results);
    // This one wait also covers the visible lists read below, because the callback jobs work on
    // the finished lists.
    WaitForJobCompletion(results.callbackFence);
    GlobalCallbacks::Get().rendererTypeCulled[3].Unregister(typeCallback);
    EXPECT_EQ(results.visible[kCullDynamicRenderers].size, 1200);
    // Node 1 has both the message flag and the type callback. It counts here and again among the
    // 1,200 of its type.
    EXPECT_EQ(results.willRenderObject.size(), 400u);
    // In visible order across the ranges: every sixth node from the second on.
    for (size_t i = 0; i < results.willRenderObject.size(); ++i)
        EXPECT_EQ(results.willRenderObject[i], &nodes[6 * i + 1]) << i;
    EXPECT_EQ(results.rendererTypeCulled[3].size(), 1200u) << "a renderer can be in both lists";
    EXPECT_TRUE(results.rendererTypeCulled[2].empty());
}
} // namespace

namespace
{
// Mesh renderers in front of the camera whose game objects hear "OnWillRenderObject"; the
// first receiver destroys the other renderer's game object.
TEST_F(CameraCulling, CullingGroupEventsRunBeforeTheSceneListsAreTaken)
{
    struct Case
    {
        const char* what;
        int added;
        bool destroyCamera;
    };
    const Case cases[] = {
        {"no change", 0, false},
        {"renderers added by the event", 40, false},
        {"the camera destroyed by the event", 0, true},
    };
    RendererScene& scene = GetRendererScene();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Camera* camera = MakeCamera("Cam");
        // Kept as a number, because one case destroys the camera during the cull and its pointer
        // cannot be used afterwards.
        const int32_t cameraID = camera->GetInstanceID();
        // Sized once and never resized: the scene is given the addresses of these elements.
        std::vector<TableRenderer> renderers(size_t(c.added));
        m_Lighting.onCullCullingGroups = [&](int32_t id) {
            EXPECT_EQ(id, cameraID);
            // Adding renderers can make the scene's arrays grow and move. Node and bounds pointers
            // taken before this event would then refer to the old storage.
            for (TableRenderer& renderer : renderers)
                renderer.SetSceneHandle(scene.AddRenderer(&renderer));
            if (c.destroyCamera)
                DestroyObjectChecked(camera->GetGameObjectPtr());
        };
        CullResults results;
        camera->CullWithDefaultOptions(results, 0);
        // The lambda refers to variables of this pass of the loop, so it must not stay installed
        // beyond it.
        m_Lighting.onCullCullingGroups = nullptr;
        if (c.destroyCamera)
        {
            // Looked up by ID to confirm that the event really destroyed the camera, which is the
            // premise of the next check.
            EXPECT_EQ(dynamic_instanceID_cast<Camera>(cameraID), nullptr);
            EXPECT_FALSE(results.culled) << "nothing is culled for a camera that is gone";
            // Skips the clean-up below: this case added no renderers, and its camera is already
            // gone.
            continue;
        }
        ASSERT_TRUE(results.culled);
        const CullingSource& dynamics = results.sceneCullingParameters.sources[kCullDynamicRenderers];
        EXPECT_EQ(dynamics.count, scene.GetDynamicObjectCount());
        // Comparing addresses and not contents is what shows that the lists were taken after the
        // event.
        EXPECT_EQ(dynamics.nodes, scene.GetDynamicSceneNodes()) << "the lists point at the scene's arrays as they are now";
        EXPECT_EQ(dynamics.bounds, scene.GetDynamicBoundingBoxes());
        // Counting down this way also works for an empty vector with an unsigned index. The
        // renderers leave the scene before the vector that owns them is destroyed.
        for (size_t i = renderers.size(); i-- > 0;)
            scene.RemoveRenderer(renderers[i].GetSceneHandle());
        DestroyObjectChecked(camera->GetGameObjectPtr());
    }
}

TEST_F(CameraCulling, RendererDestroyedByAWillRenderReceiverIsSkipped)
{
    Camera* camera = MakeEventCamera("Cam");
    GameObject* first = MakeObject("First", {"Transform", "CameraEventRecorder", "MeshFilter", "MeshRenderer"});
    GameObject* second = MakeObject("Second", {"Transform", "CameraEventRecorder", "MeshFilter", "MeshRenderer"});
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    const Vector3f positions[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->SetVertices(positions, 3);
    // The bounds are set by hand because culling needs a box: with extent 1 around z = 5, both
    // objects are in view.
    mesh->SetLocalAABB(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)));
    mesh->AwakeAfterLoad(kDidLoadFromDisk);
    for (GameObject* go : {first, second})
    {
        go->QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
        go->QueryComponent<MeshFilter>()->SetSharedMesh(mesh->GetInstanceID());
    }
    // Kept as an ID so that the hook can look the object up, and gets null if it no longer exists.
    const int32_t secondID = second->GetInstanceID();
    // A value that no node count can have, so the comparison below fails if the message never
    // arrived.
    int32_t nodesInsideTheMessage = -1;
    // Either object may hear the message first. Whichever does destroys the other, so the test
    // does not depend on the order of the visible list.
    CameraEventHook() = [&](const std::string& message, GameObject& go) {
        if (message != "OnWillRenderObject")
            return;
        GameObject* other = dynamic_instanceID_cast<GameObject>(&go == first ? secondID : first->GetInstanceID());
        if (other != nullptr)
            DestroyObjectChecked(other);
        // Counted after the destruction but still inside the message, to show that the other
        // renderer's node is still there.
        nodesInsideTheMessage = GetRendererScene().GetNodeCount();
    };
    const int32_t nodesBefore = GetRendererScene().GetNodeCount();
    RenderFrame();
    EXPECT_EQ(Events("OnWillRenderObject:").size(), 1u) << "the destroyed renderer hears nothing";
    // The removal waits until the messages are over.
    EXPECT_EQ(nodesInsideTheMessage, nodesBefore);
    // Exactly one node fewer once the frame is over: the delayed removal did happen, and the
    // surviving renderer kept its node.
    EXPECT_EQ(GetRendererScene().GetNodeCount(), nodesBefore - 1);
    // Losing a renderer halfway through the messages does not stop the frame, which still runs to
    // its last event.
    EXPECT_EQ(Events("OnPostRender:Cam").size(), 1u);
    (void)camera;
    DestroySingleObject(mesh);
    // The render made the engine's cached default material for the mesh renderer's empty slot;
    // the engine would destroy it with every object at shut-down.
    DestroySingleObject(Material::GetDefaultStandardMaterial());
}
} // namespace
