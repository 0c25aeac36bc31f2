// The player camera rig in this process: a player tagged as the player with its controllers,
// two anchor-tagged objects (at the origin and 500 units right), the rig on its own object.
#include "CameraTestWorld.h"

#include <vector>

#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "game/actors/CharacterController2D.h"
#include "game/actors/PlayerController.h"
#include "game/camera/PlayerCameraRig.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using TolvaEngine::Transform;

class RigTest : public CameraTest
{
protected:
    // One player at the origin and its anchors per case (by default at the origin and 500
    // units right).
    void MakeRig(void (*setUp)(Game::PlayerCameraRig&), const std::vector<Vector3>& anchors = {Vector3(0, 0, 0), Vector3(500, 0, 0)})
    {
        for (Ref<TolvaEngine::GameObject>& go : made)
            TolvaEngine::Object::DestroyImmediate(go);
        made.clear();
        for (const Vector3& at : anchors)
        {
            Ref<TolvaEngine::GameObject> anchor = NewGameObject("Anchor");
            made.push_back(anchor);
            anchor->set_tag(Str(Game::Text::kCameraAnchorTag));
            anchor->get_transform()->set_position(at);
        }
        Ref<TolvaEngine::GameObject> go = NewGameObject("Player");
        made.push_back(go);
        go->set_tag(Str(Game::Text::kPlayerTag));
        go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1, 1));
        go->AddComponent<Game::CharacterController2D>();
        controller = AddPlayerController(go);
        player = go->get_transform();
        rig = NewGameObject("Camera")->AddComponent<Game::PlayerCameraRig>();
        if (setUp != nullptr)
            setUp(*rig);
        rig->Start();
    }
    void PlayerAt(float x, float y)
    {
        player->set_position(Vector3(x, y, 0));
        rig->Update();
    }
    std::vector<Ref<TolvaEngine::GameObject>> made;
    Ref<Game::PlayerCameraRig> rig;
    Ref<Game::PlayerController> controller;
    Ref<Transform> player;
};
} // namespace


TEST_F(RigTest, VerticalFollowingStartsAtItsThresholdsInclusive)
{
    struct Case
    {
        bool up, down;
        float playerY, targetY;
    };
    // In the first frame the vertical offset is still 0.
    const Case cases[] = {
        {true, false, 40.0f, 40.0f}, {true, false, 39.99f, 0.0f}, {false, true, -55.0f, -55.0f},
        {false, true, -54.99f, 0.0f}, {false, false, 100.0f, 0.0f}, {true, true, -3.0f, -3.0f},
    };
    for (const Case& c : cases)
    {
        static bool up, down;
        up = c.up;
        down = c.down;
        MakeRig([](Game::PlayerCameraRig& r) {
            r.followUp = up;
            r.followDown = down;
        });
        PlayerAt(0.0f, c.playerY);
        EXPECT_FLOAT_EQ(rig->TargetY(), c.targetY) << c.up << c.down << c.playerY;
        // From the second frame the offset applies: 45 one way, 20 both ways.
        PlayerAt(0.0f, c.playerY);
        const float offset = c.targetY == 0.0f && !(c.up && c.down) ? 0.0f : (c.up && c.down ? 20.0f : 45.0f);
        EXPECT_FLOAT_EQ(rig->TargetY(), c.targetY + offset) << c.up << c.down << c.playerY;
    }
}

TEST_F(RigTest, WithoutAPlayerOrAnAnchorTheRigFailsBeforeMovingTheCamera)
{
    // No player-tagged object: the start fails and the rig never becomes ready.
    Ref<Game::PlayerCameraRig> alone = NewGameObject("Camera")->AddComponent<Game::PlayerCameraRig>();
    EXPECT_EQ(EngineTests::Catch([&] { alone->Start(); }).className, "System.NullReferenceException");
    EXPECT_FALSE(alone->Ready());
    EXPECT_EQ(EngineTests::Catch([&] { alone->Update(); }).className, "System.NullReferenceException");
    TolvaEngine::Object::DestroyImmediate(alone->get_gameObject());
    // No anchor set and none tagged: each frame fails where the anchor is needed.
    MakeRig(nullptr, {});
    EXPECT_EQ(rig->anchor, nullptr);
    const Vector3 camera = rig->get_transform()->get_position();
    player->set_position(Vector3(200, 100, 0));
    EXPECT_EQ(EngineTests::Catch([&] { rig->Update(); }).className, "System.NullReferenceException");
    EXPECT_EQ(rig->get_transform()->get_position(), camera);
}

TEST_F(RigTest, FollowingRightAloneNeverGoesLeftOfTheAnchor)
{
    MakeRig([](Game::PlayerCameraRig& r) { r.followRight = true; });
    const float xs[][2] = {{-100.0f, 0.0f}, {-0.5f, 0.0f}, {0.0f, 0.0f}, {12.0f, 12.0f}, {300.0f, 300.0f}};
    for (const auto& x : xs)
    {
        PlayerAt(x[0], 0.0f);
        EXPECT_FLOAT_EQ(rig->TargetX(), x[1]) << x[0];
    }
    // The camera eases toward the target behind the player.
    const Vector3 camera = rig->get_transform()->get_position();
    EXPECT_GT(camera.x, 0.0f);
    EXPECT_LT(camera.z, 0.0f);
}

TEST_F(RigTest, TheLookAheadTurnsOnlyBeyondTwentyFiveUnitsJudgedOnThePreviousFrame)
{
    MakeRig([](Game::PlayerCameraRig& r) {
        r.followRight = true;
        r.followLeft = true;
    });
    struct Frame
    {
        float x;
        bool rightHeld, rightKey, leftKey;
        float lookAhead;
    };
    const Frame frames[] = {
        {0.0f, false, false, false, 0.0f},    // no input: the rest point
        {20.0f, true, false, false, 0.0f},    // 20 from rest
        {30.0f, true, false, false, 0.0f},    // 30 now, but 20 in the previous frame
        {31.0f, true, false, false, 32.0f},   // 30 in the previous frame
        {-10.0f, true, false, false, -32.0f}, // left of rest, 31 away in the previous frame
        {5.0f, true, false, false, -32.0f},   // 10 away in the previous frame: kept
        {5.0f, true, true, false, 32.0f},     // the keys decide before the distance
        {5.0f, true, true, true, -32.0f},
    };
    for (const Frame& f : frames)
    {
        controller->moveRightHeld = f.rightHeld;
        controller->rightKeyHeld = f.rightKey;
        controller->leftKeyHeld = f.leftKey;
        PlayerAt(f.x, 0.0f);
        EXPECT_EQ(rig->LookAhead(), f.lookAhead) << f.x;
        EXPECT_FLOAT_EQ(rig->TargetX(), f.x + f.lookAhead) << f.x;
    }
}

// Start takes the anchor-tagged object nearest the player, strictly nearer than 1000 units and
// than any found before it, so the first found of equally near ones keeps the role.
TEST_F(RigTest, StartTakesTheNearestAnchorWithinRangeTheFirstFoundOfEquals)
{
    const struct
    {
        const char* name;
        std::vector<Vector3> anchors;
        bool found;
    } cases[] = {
        {"the nearer of two", {Vector3(300, 0, 0), Vector3(-200, 50, 0)}, true},
        {"equally near", {Vector3(100, 0, 0), Vector3(-100, 0, 0), Vector3(0, 100, 0)}, true},
        {"z does not count", {Vector3(0, 60, -900), Vector3(70, 0, 0)}, true},
        {"all 1000 or farther", {Vector3(1000, 0, 0), Vector3(0, -1500, 0)}, false},
    };
    for (const auto& c : cases)
    {
        MakeRig(nullptr, c.anchors);
        Ref<Transform> expected;
        float best = 1000.0f;
        auto tagged = TolvaEngine::GameObject::FindGameObjectsWithTag(Str(Game::Text::kCameraAnchorTag));
        for (int32_t i = 0; i < tagged->Length(); ++i)
        {
            const Vector3 at = (*tagged)[i]->get_transform()->get_position();
            const float d = Vector2(at.x, at.y).get_magnitude();
            if (best > d)
            {
                best = d;
                expected = (*tagged)[i]->get_transform();
            }
        }
        EXPECT_EQ(rig->anchor != nullptr, c.found) << c.name;
        EXPECT_TRUE(rig->anchor == expected) << c.name;
    }
}

// Lowered drops the target 50 below and eases at smoothDeltaTime x 1 instead of x 2.5; the
// target sits 20 behind the player.
TEST_F(RigTest, LoweredDropsTheTargetAndSlowsTheEasing)
{
    for (const bool lowered : {false, true})
    {
        static bool lower;
        lower = lowered;
        MakeRig([](Game::PlayerCameraRig& r) { r.lowered = lower; }, {Vector3(40, 30, 0)});
        const Vector3 start(10, -20, -5);
        rig->get_transform()->set_position(start);
        CameraTestTime::Smooth() = 0.04f;
        PlayerAt(0.0f, 0.0f);
        const Vector3 target(40.0f, lowered ? 30.0f - 50.0f : 30.0f, -20.0f);
        const Vector3 want = Vector3::Slerp(start, target, 0.04f * (lowered ? 1.0f : 2.5f));
        const Vector3 got = rig->get_transform()->get_position();
        EXPECT_NEAR(got.x, want.x, 1e-4f) << lowered;
        EXPECT_NEAR(got.y, want.y, 1e-4f) << lowered;
        EXPECT_NEAR(got.z, want.z, 1e-4f) << lowered;
        // The target y the rig chose is the anchor's; the drop comes after.
        EXPECT_FLOAT_EQ(rig->TargetY(), 30.0f) << lowered;
    }
}

} // namespace GameTests
