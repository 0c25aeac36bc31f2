// The target zoom fitter in this process: a follow camera held still by manual follow on the
// 800 x 400 screen (a 20 x 10 unit view at zoom 1), its targets placed by viewport x.
#include "CameraTestWorld.h"

#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/camera/CameraSpawnAndZoom.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Transform;

class ZoomFitterTest : public CameraTest
{
protected:
    // A camera held still by manual follow, its targets pushed and arrived, and the fitter.
    void MakeFitter(const std::vector<float>& viewportXs, float zoom)
    {
        // One main camera per case.
        if (camera.Get() != nullptr)
            TolvaEngine::Object::DestroyImmediate(camera->get_gameObject());
        camera = NewFollowCamera(Vector3(0, 0, -10), [](Game::FollowCamera2D& f) { f.manualFollow = true; });
        camera->set_FollowPosition(Vector3(0, 0, -10));
        // The zoom first: it changes where the targets project.
        camera->set_Zoom(zoom);
        targets.clear();
        Ref<Game::FollowCamera2D::TargetArray> set = Game::FollowCamera2D::TargetArray::New(int32_t(viewportXs.size()));
        for (size_t i = 0; i < viewportXs.size(); ++i)
        {
            targets.push_back(NewTarget("Target", WorldAtViewportX(viewportXs[i])));
            (*set)[int32_t(i)] = targets.back();
        }
        if (!viewportXs.empty())
        {
            camera->PushTargets(set);
            camera->LateUpdate();
        }
        ASSERT_FALSE(camera->get_IsMoving());
        fitter = NewGameObject("Fitter")->AddComponent<Game::TargetZoomFitter>();
        fitter->Start();
        ASSERT_EQ(fitter->followCamera.Get(), camera.Get()) << "the main camera's";
    }
    // A point on the target plane at viewport x vx (to the float steps of the conversion).
    Vector3 WorldAtViewportX(float vx) { return camera->targetCamera->ViewportToWorldPoint(Vector3(vx, 0.5f, 10.0f)); }
    float ViewportXOf(Vector3 p) { return camera->targetCamera->WorldToViewportPoint(p).x; }
    Ref<Game::FollowCamera2D> camera;
    std::vector<Ref<Transform>> targets;
    Ref<Game::TargetZoomFitter> fitter;
};
} // namespace


TEST_F(ZoomFitterTest, ZoomsOutNearTheEdgeInWhenInsideWithinItsLimits)
{
    struct Case
    {
        const char* name;
        std::vector<float> viewportXs;
        float zoom, zoomAfter;
        // The margin is set to where the first target projects: a point on it is inside.
        bool marginAtTarget = false;
    };
    const Case cases[] = {
        {"on the outer margin", {0.05f}, 1.0f, 1.0f, true},
        {"just beyond it", {0.049f}, 1.0f, 1.02f},
        {"beyond it on the right", {0.5f, 0.951f}, 1.5f, 1.52f},
        {"never past the maximum", {0.049f}, 1.99f, 2.0f},
        {"inside the inner box", {0.5f}, 1.5f, 1.48f},
        {"never below 1", {0.6f}, 1.01f, 1.0f},
        {"no targets", {}, 1.5f, 1.48f},
    };
    TraceEachCase(cases, [&](const Case& c) {
        MakeFitter(c.viewportXs, c.zoom);
        if (c.marginAtTarget)
        {
            fitter->outerMargin = ViewportXOf(targets[0]->get_position());
            ASSERT_NEAR(fitter->outerMargin, 0.05f, 1e-6f);
        }
        fitter->Update();
        EXPECT_NEAR(camera->get_Zoom(), c.zoomAfter, 1e-5f);
    });
}

TEST_F(ZoomFitterTest, NoZoomDuringATransitionAndEdgeRaysRebuiltAtRest)
{
    MakeFitter({0.049f}, 1.0f);
    camera->PushTargets(NewTarget("Elsewhere", Vector3(30, 0, 0)));
    ASSERT_TRUE(camera->get_IsMoving());
    fitter->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.0f);

    // Between the margins at rest, the edge rays follow the size the zoom left.
    MakeFitter({0.2f}, 1.5f);
    EXPECT_NEAR(camera->EdgeRay(0)->get_length(), 10.0f, 1e-4f);
    fitter->Update();
    EXPECT_EQ(camera->get_Zoom(), 1.5f);
    EXPECT_NEAR(camera->EdgeRay(0)->get_length(), 15.0f, 1e-4f);
}
TEST_F(ZoomFitterTest, MoreTargetsThanPointsGrowTheListAndAMissingCameraRaises)
{
    // Twelve targets well inside: two more than the first list holds.
    MakeFitter(std::vector<float>(12, 0.5f), 1.5f);
    EXPECT_EQ(EngineTests::Catch([&] { fitter->Update(); }).className, "");
    EXPECT_NEAR(camera->get_Zoom(), 1.48f, 1e-5f);

    // A follow camera whose object has lost its camera raises where a target is projected.
    TolvaEngine::Object::DestroyImmediate(camera->GetComponent<TolvaEngine::Camera>());
    EXPECT_EQ(EngineTests::Catch([&] { fitter->Update(); }).className, "System.NullReferenceException");
    EXPECT_NEAR(camera->get_Zoom(), 1.48f, 1e-5f) << "the failed frame leaves the zoom";

    // Without a follow camera every frame raises at its first step.
    fitter->followCamera = nullptr;
    for (int frame = 0; frame < 2; ++frame)
        EXPECT_EQ(EngineTests::Catch([&] { fitter->Update(); }).className, "System.NullReferenceException") << frame;

    // The spawner raises after spawning when it has no camera to hand the copy to.
    Ref<Game::SpawnAndFollow> spawner = NewGameObject("Spawner")->AddComponent<Game::SpawnAndFollow>();
    spawner->spawnPrefab = NewGameObject("Spark");
    spawner->spawnPoint = NewTarget("SpawnPoint", Vector3(5, 3, 0));
    EXPECT_EQ(EngineTests::Catch([&] { spawner->Start(); }).className, "System.NullReferenceException");
}
} // namespace GameTests
