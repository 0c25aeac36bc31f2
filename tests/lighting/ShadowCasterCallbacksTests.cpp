// What the global callbacks' listeners hear of a shadowed light's visible casters.
#include <gtest/gtest.h>

#include <vector>

#include "camera/culling/CullResults.h"
#include "core/callbacks/GlobalCallbacks.h"
#include "core/jobs/JobSystem.h"
#include "gfx/instancing/RenderNode.h"
#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RendererUpdateManager.h"
#include "graphics/scene/BaseRenderer.h"
#include "graphics/scene/CameraRenderingParams.h"
#include "graphics/scene/RendererScene.h"
#include "graphics/scene/SceneNode.h"
#include "lighting/LightTestSupport.h"
#include "lighting/culling/ShadowCasterCulling.h"
#include "lighting/lights/CulledLights.h"
#include "lighting/lights/SharedLightData.h"
#include "lighting/shadows/ShadowCasterCallbacks.h"
#include "lighting/shadows/ShadowMapJob.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

using namespace lightingtest;

namespace
{
// A caster that has nothing but a type, since the type is what selects the list of listeners that
// is told about it. It has no materials and is not meant to be drawn.
class TypedCasterRenderer : public BaseRenderer
{
public:
    explicit TypedCasterRenderer(int32_t type) : BaseRenderer(type) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterialID(int32_t) const override { return 0; }
};

// Collects what the listeners were given. The listeners here are plain functions without an object
// of their own, so the record has to live somewhere they can both reach.
struct Heard
{
    std::vector<BaseRenderer*> renderers;
    Matrix4x4f matrix;
    float cameraFar = 0.0f;
    int32_t calls = 0;
    std::vector<std::vector<int32_t>> visible;
};

// The same object serves all tests of the process, so the fixture resets it before each one.
Heard& TheHeard()
{
    static Heard heard;
    return heard;
}

void HearTypeCulled(BaseRenderer* const* renderers, int32_t count, const CameraRenderingParams& camera, const Matrix4x4f& matrix)
{
    Heard& heard = TheHeard();
    ++heard.calls;
    // Replaces the earlier list with a copy, so after several calls only the last one's renderers
    // remain, while the call count keeps growing.
    heard.renderers.assign(renderers, renderers + count);
    heard.matrix = matrix;
    heard.cameraFar = camera.farClip;
}

void HearCullingFinished(CullResults& results, const CullingParameters&)
{
    Heard& heard = TheHeard();
    heard.visible.clear();
    // Copies just the first size entries of each list, because size and not the length of the
    // index array says how many are valid.
    for (int32_t list = 0; list < kCullSourceListCount; ++list)
        heard.visible.emplace_back(results.visible[list].indices.begin(), results.visible[list].indices.begin() + results.visible[list].size);
}

// Casters of two scene lists: static renderers of types 3, 3 and 5, one dynamic of type 3.
class ShadowCasterCallbacksTest : public ::testing::Test
{
protected:
    ShadowCasterCallbacksTest()
    {
        // Drops whatever an earlier test's listeners recorded, so that a count of 0 really means
        // nobody was called.
        TheHeard() = Heard();
        for (int32_t i = 0; i < 3; ++i)
        {
            // A caster is stored as an index into the nodes of its own source list, so static
            // index 2 means staticNodes[2] and has nothing to do with dynamic index 2.
            staticNodes[i].renderer = &staticRenderers[i];
            parameters.sources[kCullStaticRenderers].nodes = staticNodes;
        }
        dynamicNodes[0].renderer = &dynamicRenderer;
        parameters.sources[kCullDynamicRenderers].nodes = dynamicNodes;
        // The light's casters: static 2 and 0 (1 was culled), dynamic 0.
        casters.casters[kCullStaticRenderers].resize_uninitialized(2);
        // The order 2, 0 is not ascending, so a list that was sorted on its way to the listeners
        // would be noticed. The count is kept apart from the array, and the two have to agree.
        casters.casters[kCullStaticRenderers][0] = 2;
        casters.casters[kCullStaticRenderers][1] = 0;
        casters.casterCounts[kCullStaticRenderers] = 2;
        casters.casters[kCullDynamicRenderers].resize_uninitialized(1);
        casters.casters[kCullDynamicRenderers][0] = 0;
        casters.casterCounts[kCullDynamicRenderers] = 1;
        camera.farClip = 250.0f;
        light.worldToLocal.SetIdentity();
        // A single marked entry in an identity matrix is enough to recognise that the listener
        // received this light's matrix.
        light.worldToLocal.Get(0, 3) = 7.0f;
    }

    TypedCasterRenderer staticRenderers[3] = {TypedCasterRenderer(3), TypedCasterRenderer(3), TypedCasterRenderer(5)};
    TypedCasterRenderer dynamicRenderer{3};
    SceneNode staticNodes[3];
    SceneNode dynamicNodes[1];
    SceneCullingParameters parameters;
    ShadowCasterCullingLight casters;
    CameraRenderingParams camera;
    SharedLightData light;
};
} // namespace

// Checks the per-type list by itself, through the return value, which is the number of renderers
// handed on, as well as through what the listener recorded.
TEST_F(ShadowCasterCallbacksTest, ATypesListenersHearItsCastersWithTheCameraAndTheLight)
{
    // Lists are indexed by renderer type, and 3 is the type of two static renderers and the
    // dynamic one.
    auto& typeList = GlobalCallbacks::Get().rendererTypeCulled[3];
    // Nothing listens: nothing is collected or handed on.
    EXPECT_EQ(InvokeShadowCasterCallbacks(casters, parameters, camera, light), 0);
    EXPECT_EQ(TheHeard().calls, 0);

    typeList.Register(&HearTypeCulled);
    // Of the three casters, static 2 has type 5 and drops out. Static 0 and dynamic 0 remain,
    // which gives 2, and they arrive together in one call although they come from different source
    // lists.
    EXPECT_EQ(InvokeShadowCasterCallbacks(casters, parameters, camera, light), 2);
    // The list is global, so the listener is taken out again before the checks and cannot be
    // called by a later test.
    typeList.Unregister(&HearTypeCulled);
    EXPECT_EQ(TheHeard().calls, 1);
    // Type 5 has no listener and the culled renderer is left out, in caster order.
    const std::vector<BaseRenderer*> expected = {&staticRenderers[0], &dynamicRenderer};
    EXPECT_EQ(TheHeard().renderers, expected);
    EXPECT_EQ(TheHeard().cameraFar, 250.0f);
    EXPECT_EQ(TheHeard().matrix.Get(0, 3), 7.0f);

    // A renderer gone from its node is not handed on.
    typeList.Register(&HearTypeCulled);
    // The index stays in the caster list, only its node no longer has a renderer. The entry has to
    // be skipped, which leaves 1.
    dynamicNodes[0].renderer = nullptr;
    EXPECT_EQ(InvokeShadowCasterCallbacks(casters, parameters, camera, light), 1);
    typeList.Unregister(&HearTypeCulled);
    EXPECT_EQ(TheHeard().renderers, std::vector<BaseRenderer*>{&staticRenderers[0]});
}

// This kind of listener gets indices per source list and not renderers, so no filtering by type
// takes place: static caster 2 of type 5 is included.
TEST_F(ShadowCasterCallbacksTest, CullingFinishedListenersHearTheCastersAsVisibleLists)
{
    auto& finished = GlobalCallbacks::Get().cullingFinished;
    finished.Register(&HearCullingFinished);
    InvokeVisibleShadowCasterCallbacks(casters, parameters);
    finished.Unregister(&HearCullingFinished);
    // Stops the test if nothing was recorded, since the lines below index into the lists.
    ASSERT_EQ(TheHeard().visible.size(), size_t(kCullSourceListCount));
    EXPECT_EQ(TheHeard().visible[kCullStaticRenderers], (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(TheHeard().visible[kCullDynamicRenderers], (std::vector<int32_t>{0}));
    // No casters were given for this source. Its list must still be there, but empty, so that the
    // positions of the lists match the source constants.
    EXPECT_TRUE(TheHeard().visible[kCullExtensionRenderers].empty());
}

// Goes through PrepareShadowMapJob, which calls both kinds of listener itself, and so checks when
// they are told and with which light.
TEST_F(ShadowCasterCallbacksTest, ThePreparationOfALightsMapTellsTheListenersFirst)
{
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    sun.worldToLocal.SetIdentity();
    // Marked in a different entry than the fixture's own light, so the matrix that arrives can be
    // traced to this one.
    sun.worldToLocal.Get(1, 3) = 3.0f;
    CulledLight culled;
    culled.light = &sun;
    culled.type = sun.type;
    RenderNode nodes[1];
    ShadowLightInput input;
    input.light = &culled;
    input.casterNodes = nodes;
    input.casterNodeCount = 1;
    input.casterCulling = &casters;
    input.cullingParameters = &parameters;
    input.camera = &camera;

    auto& typeList = GlobalCallbacks::Get().rendererTypeCulled[3];
    auto& finished = GlobalCallbacks::Get().cullingFinished;
    typeList.Register(&HearTypeCulled);
    finished.Register(&HearCullingFinished);
    // Empty caster bounds: no map, and nobody hears of the casters.
    EXPECT_EQ(PrepareShadowMapJob(ShadowCullData(), input, ShadowSetupState()), nullptr);
    EXPECT_EQ(TheHeard().calls, 0);
    EXPECT_TRUE(TheHeard().visible.empty());

    // Valid bounds are the only thing that changes between the two calls, so they alone decide
    // whether the listeners are told.
    input.casterBounds = MinMaxAABB(Vector3f(-1, -1, 9), Vector3f(1, 1, 11));
    ShadowMapJobHeader* header = PrepareShadowMapJob(ShadowCullData(), input, ShadowSetupState());
    // Taken out before the job is waited for. The calls counted below must therefore have been
    // made inside the preparation itself.
    typeList.Unregister(&HearTypeCulled);
    finished.Unregister(&HearCullingFinished);
    if (header != nullptr)
    {
        // The job may still be running, and the input and nodes are on this function's stack, so
        // it has to be finished before the header is released and the test returns.
        WaitForJobCompletion(header->fence);
        header->Release();
    }
    EXPECT_EQ(TheHeard().calls, 1);
    EXPECT_EQ(TheHeard().renderers.size(), 2u);
    EXPECT_EQ(TheHeard().matrix.Get(1, 3), 3.0f);
    ASSERT_EQ(TheHeard().visible.size(), size_t(kCullSourceListCount));
    EXPECT_EQ(TheHeard().visible[kCullStaticRenderers], (std::vector<int32_t>{2, 0}));
}

namespace
{
// While this is null the listener below does nothing, so it takes effect only when a test has
// chosen an object to move.
Transform* gMovedByListener = nullptr;
Vector3f gHeardPosition;

void MoveCasterOnCullingFinished(CullResults&, const CullingParameters&)
{
    if (gMovedByListener != nullptr)
        gMovedByListener->SetPosition(Vector3f(0, 5, 0));
}

void HearCasterPosition(BaseRenderer* const* renderers, int32_t count, const CameraRenderingParams&, const Matrix4x4f&)
{
    // Reads the world matrix that the renderer holds and not the Transform, so the new position
    // shows up only if the renderer was brought up to date after the move.
    if (count > 0)
        gHeardPosition = renderers[0]->GetTransformInfo().worldMatrix.GetPosition();
}
} // namespace

// A culling-finished listener that moves a caster: the per-type listeners, told next, already
// see the caster's new world matrix.
TEST(ShadowCasterCallbacks, RenderersMovedByTheFirstListenersAreUpToDateForTheSecond)
{
    GameObject* go = CreateGameObjectWithComponents("Caster", true, {"Transform", "MeshFilter", "MeshRenderer"});
    ASSERT_NE(go, nullptr);
    MeshRenderer* renderer = go->QueryComponent<MeshRenderer>();
    RendererScene& scene = GetRendererScene();
    // Brings the new renderer into the scene. Before that it has no valid scene handle to use as a
    // caster index.
    UpdateChangedRenderers();
    ASSERT_GE(renderer->GetSceneHandle(), 0);
    // Fixes the starting point, so the position heard later can only come from the move.
    EXPECT_EQ(renderer->GetTransformInfo().worldMatrix.GetPosition(), Vector3f(0, 0, 0));

    SceneCullingParameters parameters;
    // Here the nodes are the scene's own, and the scene handle is the index of the renderer's node
    // among them.
    parameters.sources[kCullStaticRenderers].nodes = scene.GetSceneNodes();
    ShadowCasterCullingLight casters;
    casters.casters[kCullStaticRenderers].resize_uninitialized(1);
    casters.casters[kCullStaticRenderers][0] = renderer->GetSceneHandle();
    casters.casterCounts[kCullStaticRenderers] = 1;
    CameraRenderingParams camera;
    TestLights lights;
    SharedLightData& sun = lights.Make(kLightDirectional, Vector3f(0, 10, 0), Vector3f(0, -1, 0));
    CulledLight culled;
    culled.light = &sun;
    culled.type = sun.type;
    RenderNode nodes[1];
    ShadowLightInput input;
    input.light = &culled;
    input.casterBounds = MinMaxAABB(Vector3f(-1, -1, 9), Vector3f(1, 1, 11));
    input.casterNodes = nodes;
    input.casterNodeCount = 1;
    input.casterCulling = &casters;
    input.cullingParameters = &parameters;
    input.camera = &camera;

    gMovedByListener = go->QueryComponent<Transform>();
    // This value is neither the old position (0, 0, 0) nor the new one (0, 5, 0), so a listener
    // that was never called can be told from one that saw an old matrix.
    gHeardPosition = Vector3f(-1, -1, -1);
    auto& finished = GlobalCallbacks::Get().cullingFinished;
    auto& typeList = GlobalCallbacks::Get().rendererTypeCulled[kMeshRendererType];
    // The two listeners are in separate lists, so the order in which they are called is set by the
    // preparation and not by the order of registration here.
    finished.Register(&MoveCasterOnCullingFinished);
    typeList.Register(&HearCasterPosition);
    ShadowMapJobHeader* header = PrepareShadowMapJob(ShadowCullData(), input, ShadowSetupState());
    typeList.Unregister(&HearCasterPosition);
    finished.Unregister(&MoveCasterOnCullingFinished);
    // Cleared before the object is destroyed at the end, so the global does not keep pointing to a
    // Transform that is gone.
    gMovedByListener = nullptr;
    if (header != nullptr)
    {
        WaitForJobCompletion(header->fence);
        header->Release();
    }
    // Holds only if the renderers are updated between the two groups of listeners. Without that
    // step the old position (0, 0, 0) would be heard.
    EXPECT_EQ(gHeardPosition, Vector3f(0, 5, 0));
    DestroyObjectChecked(go, true);
}
