// The follow camera's boundaries: 3D boxes on a boundary layer around a view of 20 x 10 units
// whose look point is the origin (an orthographic camera at (0, 0, -10), depth 10, XY plane).
// The centre-to-right ray runs from (0, 0) to (10, 0), the centre-to-top one to (0, 5).
#include "CameraTestWorld.h"

#include <cmath>

#include "api/objects/GameObject.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/camera/CameraBoundaryMarker.h"

namespace GameTests
{
namespace
{
using Game::CameraBoundaryMarker;
using Game::FollowCamera2D;

constexpr int32_t kBoundaryLayer = 8;

struct Box
{
    Vector3 centre, size;
    int32_t marker;  // blockedDirections, or -1 for no marker
};

struct Case
{
    const char* name;
    std::vector<Box> boxes;
    int32_t layers;
    Vector3 correction;
};

class CameraBoundaryTest : public CameraTest
{
protected:
    Vector3 CorrectionWith(const Case& c)
    {
        Ref<FollowCamera2D> camera = NewFollowCamera(Vector3(0, 0, -10));
        camera->boundaryLayers.m_Mask = c.layers;
        std::vector<Ref<TolvaEngine::GameObject>> made;
        for (const Box& box : c.boxes)
        {
            made.push_back(NewBoundary("Boundary", kBoundaryLayer, box.centre, box.size));
            if (box.marker >= 0)
                made.back()->AddComponent<CameraBoundaryMarker>()->blockedDirections = box.marker;
        }
        const Vector3 correction = camera->BoundaryCorrection(Vector3(0, 0, -10));
        // The next case starts from an empty scene.
        for (Ref<TolvaEngine::GameObject>& go : made)
            TolvaEngine::Object::DestroyImmediate(go);
        TolvaEngine::Object::DestroyImmediate(camera->get_gameObject());
        return correction;
    }
};

// Boxes 2 deep in z around the target plane.
const Box kRightWallAt7{Vector3(9, 0, 0), Vector3(4, 2, 2), -1};       // left face x 7: reaches 3
const Box kRightWallAt8{Vector3(10, 0, 0), Vector3(4, 2, 2), -1};      // reaches 2
const Box kLeftWallAtMinus7{Vector3(-9, 0, 0), Vector3(4, 2, 2), -1};  // reaches 3
const Box kRightCornerBlock{Vector3(10, 3, 0), Vector3(2, 2, 2), -1};  // only the right edge's upper ray meets it, at y 2
// Thin enough that the rays along the view's top and bottom edges pass them.
const Box kCeilingAt3{Vector3(0, 3.75f, 0), Vector3(4, 1.5f, 2), -1};    // reaches 2 down from the top
const Box kFloorAtMinus3{Vector3(0, -3.75f, 0), Vector3(4, 1.5f, 2), -1}; // reaches 2 up from the bottom
// Across the view's top edge right of centre: only the top edge's rightward ray meets it, at x 6.
const Box kTopEdgeBlock{Vector3(7, 5, 0), Vector3(2, 1, 2), -1};
// Across the bottom edge left of centre: only the bottom edge's leftward ray meets it, at x -6.
const Box kBottomEdgeBlock{Vector3(-7, -5, 0), Vector3(2, 1, 2), -1};

Box Marked(Box box, int32_t bits)
{
    box.marker = bits;
    return box;
}
} // namespace

TEST_F(CameraBoundaryTest, BoundariesPushTheDesiredPositionBack)
{
    const int32_t layer = 1 << kBoundaryLayer;
    const Case cases[] = {
        {"nothing in view", {}, layer, Vector3(0, 0, 0)},
        {"right wall 3 before the end", {kRightWallAt7}, layer, Vector3(-3, 0, 0)},
        {"the corner block alone", {kRightCornerBlock}, layer, Vector3(0, -3, 0)},
        {"a centre hit skips the corner rays", {kRightWallAt7, kRightCornerBlock}, layer, Vector3(-3, 0, 0)},
        {"reaches of 2 right and 3 left", {kRightWallAt8, kLeftWallAtMinus7}, layer, Vector3(3, 0, 0)},
        {"no marker: left", {kLeftWallAtMinus7}, layer, Vector3(3, 0, 0)},
        {"no marker: up", {kCeilingAt3}, layer, Vector3(0, -2, 0)},
        {"no marker: down", {kFloorAtMinus3}, layer, Vector3(0, 2, 0)},
        {"right-only marker on the right", {Marked(kRightWallAt7, CameraBoundaryMarker::kBlocksRight)}, layer, Vector3(-3, 0, 0)},
        {"right-only marker on the left", {Marked(kLeftWallAtMinus7, CameraBoundaryMarker::kBlocksRight)}, layer, Vector3(0, 0, 0)},
        {"right-only marker above", {Marked(kCeilingAt3, CameraBoundaryMarker::kBlocksRight)}, layer, Vector3(0, 0, 0)},
        {"right-only marker below", {Marked(kFloorAtMinus3, CameraBoundaryMarker::kBlocksRight)}, layer, Vector3(0, 0, 0)},
        {"the top edge's rightward ray alone", {kTopEdgeBlock}, layer, Vector3(-4, 0, 0)},
        {"the bottom edge's leftward ray alone", {kBottomEdgeBlock}, layer, Vector3(4, 0, 0)},
        {"equal reaches above and below: the top decides", {kCeilingAt3, kFloorAtMinus3}, layer, Vector3(0, -2, 0)},
        {"boundary layers 0", {kRightWallAt7, kCeilingAt3}, 0, Vector3(0, 0, 0)},
        {"another layer", {kRightWallAt7}, 1 << (kBoundaryLayer + 1), Vector3(0, 0, 0)},
    };
    TraceEachCase(cases, [&](const Case& c) {
        const Vector3 correction = CorrectionWith(c);
        EXPECT_NEAR(correction.x, c.correction.x, 1e-4f);
        EXPECT_NEAR(correction.y, c.correction.y, 1e-4f);
        EXPECT_NEAR(correction.z, c.correction.z, 1e-4f);
    });
}

TEST_F(CameraBoundaryTest, APerspectiveCameraLaysTheRaysOnThePlaneDepthAhead)
{
    Ref<TolvaEngine::GameObject> go = NewCameraObject(Vector3(0, 0, -10), false);
    Ref<FollowCamera2D> camera = go->AddComponent<FollowCamera2D>();
    camera->plane = Game::FollowPlane::XY;
    camera->depth = 10.0f;
    go->SetActive(true);
    // The default 60 degree view: half heights of tan(30) times 10, the aspect of 2 across.
    const float halfHeight = std::tan(30.0f * float(M_PI) / 180.0f) * 10.0f;
    for (int32_t i = 0; i < 12; ++i)
        EXPECT_NEAR(camera->EdgeRay(i)->get_offset().z, 0.0f, 1e-4f) << i;
    EXPECT_NEAR(camera->EdgeRay(0)->get_length(), 2.0f * halfHeight, 1e-3f);
    EXPECT_NEAR(camera->EdgeRay(6)->get_length(), halfHeight, 1e-3f);
    EXPECT_NEAR(camera->EdgeRay(6)->get_direction().y, 1.0f, 1e-5f);
    // The zoom base of a perspective camera is its depth.
    camera->set_Zoom(1.5f);
    EXPECT_FLOAT_EQ(camera->depth, 15.0f);
}
// Before it wakes a follow camera has no rays to probe with: a correction raises.
TEST_F(CameraBoundaryTest, ACorrectionBeforeTheRaysAreBuiltRaises)
{
    Ref<TolvaEngine::GameObject> go = NewCameraObject(Vector3(0, 0, -10));
    Ref<FollowCamera2D> camera = go->AddComponent<FollowCamera2D>();
    camera->boundaryLayers.m_Mask = 1 << kBoundaryLayer;
    EXPECT_EQ(EngineTests::Catch([&] { camera->BoundaryCorrection(Vector3(0, 0, -10)); }).className, "System.NullReferenceException");
}
} // namespace GameTests
