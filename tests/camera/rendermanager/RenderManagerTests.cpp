// The render manager's camera lists: depth order with arrival order for equal depths, the
// offscreen list for cameras with a target texture, and the current camera after removals.
#include "../camera/CameraTestSupport.h"

#include "camera/rendermanager/RenderManager.h"
#include "core/memory/MemoryManager.h"
#include "graphics/scene/IntermediateRenderers.h"
#include "graphics/scene/RendererScene.h"
#include "player/services/RenderManagerServices.h"

using namespace cameratest;

namespace
{
class RenderManagerLists : public CameraWorld
{
protected:
    std::vector<int32_t> Ids(std::initializer_list<Camera*> cameras)
    {
        std::vector<int32_t> ids;
        for (Camera* camera : cameras)
            ids.push_back(camera->GetInstanceID());
        return ids;
    }
    static std::vector<int32_t> Listed(const RenderManager::CameraList& list) { return {list.begin(), list.end()}; }
};

TEST_F(RenderManagerLists, CamerasAreOrderedByDepthThenArrival)
{
    // The graphics settings class made the engine's manager at start-up; this one is the
    // test's own.
    ASSERT_NE(GetRenderManager(), nullptr);
    RenderManager manager;
    Camera* first = MakeCamera("First");
    Camera* back = MakeCamera("Back");
    Camera* third = MakeCamera("Third");
    back->SetDepth(-1.0f);
    for (Camera* camera : {first, back, third})
        manager.AddCamera(camera);
    EXPECT_EQ(Listed(manager.GetOnscreenCameras()), Ids({back, first, third}));
    // Adding again moves a camera to its new place.
    first->SetDepth(5.0f);
    manager.AddCamera(first);
    EXPECT_EQ(Listed(manager.GetOnscreenCameras()), Ids({back, third, first}));
    EXPECT_TRUE(manager.GetOffscreenCameras().empty());

    FakeRenderTextures textures;
    GameObject* texture = MakeObject("Target");
    textures.Add(*texture, 16, 16);
    third->SetTargetTexture(texture);
    manager.AddCamera(third);
    EXPECT_EQ(Listed(manager.GetOnscreenCameras()), Ids({back, first}));
    EXPECT_EQ(Listed(manager.GetOffscreenCameras()), Ids({third}));
}

// Giving a camera target buffers takes it out of the render manager and back in (it may move
// between the lists); giving the same buffers again leaves it where it is.
TEST_F(RenderManagerLists, TheSameTargetBuffersGivenTwiceReRegisterTheCameraOnce)
{
    RenderManager* manager = GetRenderManager();
    ASSERT_NE(manager, nullptr);
    const auto order = [&](std::initializer_list<Camera*> cameras) {
        std::vector<int32_t> ours;
        for (int32_t id : manager->GetOnscreenCameras())
            for (Camera* camera : cameras)
                if (camera->GetInstanceID() == id)
                    ours.push_back(id);
        return ours;
    };
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    ASSERT_TRUE(a->IsAddedToManager());
    ASSERT_EQ(order({a, b}), Ids({a, b}));

    RenderSurfaceBase color, depth, otherColor;
    color.colorSurface = otherColor.colorSurface = 1;
    RenderSurfaceBase* colors[] = {&color};
    a->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    EXPECT_EQ(order({a, b}), Ids({b, a})) << "re-added behind the camera of equal depth";

    Camera* c = MakeCamera("C");
    a->SetTargetBuffers(nullptr, 1, colors, &depth, nullptr);
    EXPECT_EQ(order({a, b, c}), Ids({b, a, c})) << "the same buffers again: not re-registered";

    RenderSurfaceBase* otherColors[] = {&otherColor};
    a->SetTargetBuffers(nullptr, 1, otherColors, &depth, nullptr);
    EXPECT_EQ(order({a, b, c}), Ids({b, c, a})) << "new buffers: re-registered";
}

TEST_F(RenderManagerLists, RemovingTheCurrentCameraMakesTheFirstOnscreenCameraCurrent)
{
    RenderManager manager;
    Camera* a = MakeCamera("A");
    Camera* b = MakeCamera("B");
    manager.AddCamera(a);
    manager.AddCamera(b);
    manager.SetCurrentCamera(b);
    EXPECT_EQ(manager.GetCurrentCamera(), b);
    manager.RemoveCamera(a);
    EXPECT_EQ(manager.GetCurrentCamera(), b) << "another camera's removal keeps the current one";
    manager.RemoveCamera(b);
    EXPECT_EQ(manager.GetCurrentCamera(), nullptr);
    manager.AddCamera(a);
    manager.SetCurrentCamera(b);
    manager.RemoveCamera(b);
    EXPECT_EQ(manager.GetCurrentCamera(), a);
    // A null camera changes nothing.
    manager.AddCamera(nullptr);
    manager.RemoveCamera(nullptr);
    EXPECT_EQ(Listed(manager.GetOnscreenCameras()), Ids({a}));
}

// The player loop's start of the renderer scene's frame advances the previous view-projection
// of every listed camera, and only while a listed, enabled camera asks for motion vectors.
TEST_F(RenderManagerLists, PreviousViewProjectionsAdvanceOnlyWhileACameraAsksForMotionVectors)
{
    RenderManager* engine = GetRenderManager();
    ASSERT_NE(engine, nullptr);
    struct Row
    {
        int32_t depthTextureMode;
        bool offscreen;
        bool advances;
    };
    const Row rows[] = {{0, false, false}, {kDepthTextureDepth, false, false}, {kDepthTextureMotionVectors, false, true},
                        {kDepthTextureDepth | kDepthTextureMotionVectors, false, true}, {kDepthTextureMotionVectors, true, true}};
    FakeRenderTextures textures;
    GameObject* texture = MakeObject("Target");
    textures.Add(*texture, 16, 16);
    Matrix4x4f moved;
    moved.SetTranslate(Vector3f(5, 0, 0));
    for (const Row& row : rows)
    {
        Camera* asking = MakeCamera("Asking");
        Camera* other = MakeCamera("Other");
        asking->SetDepthTextureMode(row.depthTextureMode);
        if (row.offscreen)
            asking->SetTargetTexture(texture);
        EXPECT_EQ(engine->AnyCameraUsesMotionVectors(), row.advances) << row.depthTextureMode;
        other->SetPreviousViewProjectionMatrix(moved);
        ASSERT_FALSE(SameMatrix(other->GetPreviousViewProjectionMatrix(), moved));
        GetRenderManagerServices().BeginRendererSceneFrame();
        EXPECT_EQ(SameMatrix(other->GetPreviousViewProjectionMatrix(), moved), row.advances) << row.depthTextureMode;
        DestroyObjectChecked(asking->GetGameObjectPtr());
        DestroyObjectChecked(other->GetGameObjectPtr());
    }

    // A listed camera that is not enabled does not ask.
    RenderManager manager;
    Camera* disabled = MakeCamera("Disabled");
    disabled->SetDepthTextureMode(kDepthTextureMotionVectors);
    manager.AddCamera(disabled);
    disabled->SetEnabled(false);
    EXPECT_FALSE(manager.AnyCameraUsesMotionVectors());
    disabled->SetEnabled(true);
    EXPECT_TRUE(manager.AnyCameraUsesMotionVectors());
}

// A changed screen recomputes the aspect of the onscreen cameras that follow their viewport; a
// script-set aspect stays.
TEST_F(RenderManagerLists, AScreenChangeRecomputesTheAspectOfCamerasThatFollowTheirViewport)
{
    ScopedScreenSize screen{1136, 640};
    RenderManager manager;
    Camera* following = MakeCamera("Following");
    Camera* fixed = MakeCamera("Fixed");
    following->ResetAspect();
    fixed->SetAspect(2.0f);
    manager.AddCamera(following);
    manager.AddCamera(fixed);
    EXPECT_FLOAT_EQ(following->GetAspect(), 1.775f);
    screen.Resize(100, 100);
    manager.UpdateAllCameraAspects();
    EXPECT_FLOAT_EQ(following->GetAspect(), 1.0f);
    EXPECT_FLOAT_EQ(fixed->GetAspect(), 2.0f);
    EXPECT_FALSE(fixed->IsImplicitAspect());
}
} // namespace

namespace
{
int gReleasedSceneRenderers = 0;

class SceneFrameRenderer : public IntermediateRenderer
{
public:
    SceneFrameRenderer() : IntermediateRenderer(12) {}
    ~SceneFrameRenderer() override { ++gReleasedSceneRenderers; }
};
} // namespace

// The player loop's end of the renderer scene's frame, through the services the camera library
// installs: the renderers made for the frame outside any camera go, the next frame starts empty.
TEST_F(RenderManagerLists, TheSceneWideIntermediateRenderersGoAtTheEndOfTheFrame)
{
    IntermediateRenderers& scene = GetRendererScene().GetIntermediateRenderers();
    ASSERT_EQ(scene.GetRendererCount(), 0u);
    for (size_t count : {size_t(0), size_t(1), size_t(3)})
    {
        gReleasedSceneRenderers = 0;
        for (size_t i = 0; i < count; ++i)
        {
            SceneFrameRenderer* renderer = TOLVA_NEW(SceneFrameRenderer, kMemRenderer)();
            renderer->Initialize(Matrix4x4f::identity, AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), 0, 0, kDefaultSceneNodeMask, 0,
                                 false);
            scene.Add(renderer);
        }
        GetRenderManagerServices().ClearSceneIntermediateRenderers();
        EXPECT_EQ(scene.GetRendererCount(), 0u) << count;
        EXPECT_EQ(gReleasedSceneRenderers, int(count)) << count;
    }
}
