// The ray-cast character controller on scenes built in this process: boxes on a ground layer
// and a one-way layer, slopes as turned boxes, and the controller's box stepped by Move.
#include "GameTestWorld.h"

#include <cmath>
#include <functional>

#include "api/math/Mathf.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Delegate.h"
#include "game/actors/CharacterController2D.h"
#include "game/util/GameText.h"

namespace GameTests
{
namespace
{
using Game::CharacterController2D;
using Game::ControllerTriggerRelay;

constexpr int32_t kGroundLayer = 8;
constexpr int32_t kOneWayLayer = 9;
constexpr int32_t kPlayerLayer = 10;
constexpr float kSkin = 0.02f;

class ControllerTest : public GameTest
{
protected:
    // A 1 x 1 controller at the position, colliding with the ground and one-way layers; the
    // settings are made before it wakes.
    Ref<CharacterController2D> NewController(Vector3 position, const std::function<void(CharacterController2D&)>& setUp = {})
    {
        Ref<TolvaEngine::GameObject> go = NewInactive("Player", kPlayerLayer, position);
        go->AddComponent<TolvaEngine::BoxCollider2D>()->set_size(Vector2(1.0f, 1.0f));
        Ref<CharacterController2D> controller = go->AddComponent<CharacterController2D>();
        controller->collisionLayers.m_Mask = 1 << kGroundLayer;
        controller->oneWayLayers.m_Mask = 1 << kOneWayLayer;
        if (setUp)
            setUp(*controller);
        go->SetActive(true);
        return controller;
    }
    static Vector3 PositionOf(const Ref<CharacterController2D>& controller) { return controller->get_transform()->get_position(); }
    // A slope whose top face passes through `point` at `angle` degrees: rising to the right for
    // a positive angle (normal toward -x), falling to the right for a negative one.
    void NewSlope(const char* name, int32_t layer, Vector2 point, float angle)
    {
        const float radians = angle * float(M_PI) / 180.0f;
        const Vector2 along(std::cos(radians), std::sin(radians));
        const Vector2 normal(-std::sin(radians), std::cos(radians));
        const Vector2 centre = point + along * 4.0f - normal * 5.0f;
        NewBox(name, layer, Vector3(centre.x, centre.y, 0.0f), Vector2(10.0f, 10.0f), angle);
    }
};

struct Flags
{
    bool right, left, above, below, landed, descending;
};

Flags FlagsOf(const CharacterController2D& controller)
{
    const Game::ControllerCollisionState& s = *controller.collisionState;
    return {s.right, s.left, s.above, s.below, s.landed, s.descendingSlope};
}

void ExpectFlags(const Flags& got, const Flags& want, const std::string& row)
{
    EXPECT_EQ(got.right, want.right) << row;
    EXPECT_EQ(got.left, want.left) << row;
    EXPECT_EQ(got.above, want.above) << row;
    EXPECT_EQ(got.below, want.below) << row;
    EXPECT_EQ(got.landed, want.landed) << row;
    EXPECT_EQ(got.descending, want.descending) << row;
}
} // namespace

TEST_F(ControllerTest, ZeroMoveCastsNothingAndClearsTheFlags)
{
    NewBox("Ground", kGroundLayer, Vector3(0.0f, -0.5f, 0.0f), Vector2(20.0f, 1.0f));
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 0.55f, 0.0f));
    // A 1-high box with the default skin and 8 rays.
    EXPECT_FLOAT_EQ(controller->HorizontalRaySpacing(), (1.0f - 2.0f * kSkin) / 7.0f);
    EXPECT_FLOAT_EQ(controller->VerticalRaySpacing(), (1.0f - 2.0f * kSkin) / 3.0f);
    controller->Move(Vector3(0.0f, -0.2f, 0.0f));
    ASSERT_TRUE(controller->get_isGrounded());
    EXPECT_TRUE(controller->collisionState->hasCollision());
    EXPECT_EQ(Text(controller->collisionState->ToString()),
              "right: False, left: False, above: False, below: True, descendingSlope: False, slopeAngle: 0");
    int hits = 0;
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D) { ++hits; }));
    const Vector3 before = PositionOf(controller);
    DrawnLines().clear();
    controller->Move(Vector3(0.0f, 0.0f, 0.0f));
    EXPECT_TRUE(DrawnLines().empty()) << "no ray cast";
    EXPECT_EQ(hits, 0);
    ExpectFlags(FlagsOf(*controller), {}, "zero move");
    EXPECT_FALSE(controller->get_isGrounded());
    EXPECT_FALSE(controller->collisionState->hasCollision());
    EXPECT_EQ(PositionOf(controller).y, before.y);
}

// Each ray a move casts is drawn where it was cast: red for the sweeps, yellow for the slope probe.
TEST_F(ControllerTest, EveryCastRayIsDrawnRedForTheSweepsAndYellowForTheSlopeProbe)
{
    const auto isColor = [](const TolvaEngine::Color& got, const TolvaEngine::Color& want) {
        return got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a;
    };
    Ref<CharacterController2D> flying = NewController(Vector3(0.0f, 5.0f, 0.0f));
    flying->Move(Vector3(0.5f, 0.0f, 0.0f));
    ASSERT_EQ(DrawnLines().size(), 8u) << "one horizontal sweep";
    for (size_t i = 0; i < DrawnLines().size(); ++i)
    {
        const DrawnLine& line = DrawnLines()[i];
        EXPECT_TRUE(isColor(line.color, TolvaEngine::Color::get_red())) << i;
        EXPECT_FLOAT_EQ(line.start.x, 0.5f - kSkin) << i;
        EXPECT_NEAR(line.start.y, 5.0f - 0.5f + kSkin + float(i) * flying->HorizontalRaySpacing(), 1e-4f) << i;
        EXPECT_FLOAT_EQ(line.end.x - line.start.x, 0.5f + kSkin) << i;
        EXPECT_EQ(line.end.y, line.start.y) << i;
    }
    DrawnLines().clear();
    flying->Move(Vector3(0.0f, -0.5f, 0.0f));
    ASSERT_EQ(DrawnLines().size(), 4u) << "one vertical sweep";
    for (const DrawnLine& line : DrawnLines())
    {
        EXPECT_TRUE(isColor(line.color, TolvaEngine::Color::get_red()));
        EXPECT_FLOAT_EQ(line.start.y - line.end.y, 0.5f + kSkin);
    }

    NewBox("Ground", kGroundLayer, Vector3(0.0f, -0.5f, 0.0f), Vector2(20.0f, 1.0f));
    Ref<CharacterController2D> walker = NewController(Vector3(0.0f, 0.55f, 0.0f));
    walker->Move(Vector3(0.0f, -0.2f, 0.0f));
    ASSERT_TRUE(walker->get_isGrounded());
    DrawnLines().clear();
    walker->Move(Vector3(0.1f, -0.2f, 0.0f));
    ASSERT_FALSE(DrawnLines().empty());
    EXPECT_TRUE(isColor(DrawnLines()[0].color, TolvaEngine::Color::get_yellow())) << "the grounded downward move probes first";
    int yellow = 0;
    for (const DrawnLine& line : DrawnLines())
        yellow += isColor(line.color, TolvaEngine::Color::get_yellow()) ? 1 : 0;
    EXPECT_EQ(yellow, 1);
    EXPECT_EQ(DrawnLines().size(), 1u + 8u + 1u) << "the probe, the horizontal sweep, the first downward ray on the ground";
}

// A level move of a grounded box keeps the ground flag while ground is under where the move
// takes it, raises no hit and leaves y alone; off a ledge, or without ground before, the flag
// clears as for any move.
TEST_F(ControllerTest, ALevelMoveKeepsTheGroundOnlyWhereThereIsGround)
{
    struct Row
    {
        const char* name;
        float groundWidth;  // the ground's right edge is at half this from the start
        bool settled;       // grounded by a falling move first
        float deltaX;
        bool below;
    };
    const Row rows[] = {
        {"along the ground to the right", 20.0f, true, 0.3f, true},
        {"along the ground to the left", 20.0f, true, -0.3f, true},
        {"past the ledge", 1.2f, true, 1.5f, false},
        {"not grounded before", 20.0f, false, 0.3f, false},
    };
    float x = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        x += 100.0f;
        NewBox(row.name, kGroundLayer, Vector3(x, -0.5f, 0.0f), Vector2(row.groundWidth, 1.0f));
        Ref<CharacterController2D> controller = NewController(Vector3(x, 0.5f, 0.0f));
        if (row.settled)
        {
            controller->Move(Vector3(0.0f, -0.1f, 0.0f));
            ASSERT_TRUE(controller->get_isGrounded());
        }
        int hits = 0;
        controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D) { ++hits; }));
        const Vector3 before = PositionOf(controller);
        controller->Move(Vector3(row.deltaX, 0.0f, 0.0f));
        ExpectFlags(FlagsOf(*controller), {false, false, false, row.below, false, false}, row.name);
        EXPECT_EQ(hits, 0);
        EXPECT_NEAR(PositionOf(controller).x, before.x + row.deltaX, 1e-5f);
        EXPECT_EQ(PositionOf(controller).y, before.y);
    }
}

// A first horizontal ray meeting a slope while not rising: climbed below the limit, refused
// at and above it; while rising the sweep ends with the move unchanged.
TEST_F(ControllerTest, SlopesAreClimbedBelowTheLimitAndRefusedAbove)
{
    struct Row
    {
        const char* name;
        float angle;
        float deltaY;
        bool climbs, tooSteep;
    };
    const Row rows[] = {
        {"29.9 degrees", 29.9f, 0.0f, true, false},
        {"31 degrees", 31.0f, 0.0f, false, true},
        {"rising into 29.9 degrees", 29.9f, 0.07f, false, false},
        {"rising fast into 20 degrees", 20.0f, 0.3f, false, false},
    };
    float x = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        Record().logs.clear();
        // Each row far from the others.
        x += 100.0f;
        NewSlope(row.name, kGroundLayer, Vector2(x + 0.6f, 0.0f), row.angle);
        Ref<CharacterController2D> controller = NewController(Vector3(x, 0.5f, 0.0f));
        const Vector3 start = PositionOf(controller);
        controller->Move(Vector3(0.5f, row.deltaY, 0.0f));
        const Vector3 moved = PositionOf(controller) - start;
        const Flags flags = FlagsOf(*controller);
        EXPECT_FALSE(flags.right);
        EXPECT_FALSE(flags.left);
        if (row.climbs)
        {
            const float dx = controller->slopeSpeedCurve->Evaluate(row.angle) * 0.5f - kSkin;
            EXPECT_NEAR(moved.x, dx, 1e-5f);
            EXPECT_NEAR(moved.y, std::fabs(std::tan(row.angle * 0.017453292f) * dx), 1e-5f);
            EXPECT_TRUE(flags.below);
        }
        else if (row.tooSteep)
        {
            EXPECT_EQ(moved.x, 0.0f);
            EXPECT_EQ(moved.y, 0.0f);
            EXPECT_FALSE(flags.below);
        }
        else
        {
            // Rising: the horizontal move stays whole.
            EXPECT_NEAR(moved.x, 0.5f, 1e-6f);
            EXPECT_NEAR(moved.y, row.deltaY, 1e-6f);
        }
        const std::vector<std::string> logs = Logged(3);
        EXPECT_EQ(logs.size(), row.tooSteep ? 1u : 0u);
        if (row.tooSteep && !logs.empty())
        {
            EXPECT_EQ(logs.front(), Game::Text::kSlopeTooSteepText);
        }
    }
}

// Grounded and moving down: the probe under the box's centre snaps the move to a slope that
// falls the way the move goes (a zero x counts as +x).
TEST_F(ControllerTest, GroundedDescentFollowsTheSlope)
{
    struct Row
    {
        const char* name;
        float angle;     // of the face: negative falls to the right (normal toward +x)
        float deltaX;
        int32_t layer;
        bool descends;
    };
    const Row rows[] = {
        {"down to the right", -20.0f, 0.3f, kGroundLayer, true},
        {"standing, normal toward +x", -20.0f, 0.0f, kGroundLayer, true},
        {"standing, normal toward -x", 20.0f, 0.0f, kGroundLayer, false},
        {"against the fall", -20.0f, -0.3f, kGroundLayer, false},
        {"one-way slope", -20.0f, 0.3f, kOneWayLayer, true},
    };
    float x = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        x += 100.0f;
        NewSlope(row.name, row.layer, Vector2(x, 0.0f), row.angle);
        Ref<CharacterController2D> controller = NewController(Vector3(x, 1.0f, 0.0f));
        controller->Move(Vector3(0.0f, -0.6f, 0.0f));
        ASSERT_TRUE(controller->get_isGrounded());
        controller->Move(Vector3(row.deltaX, -0.1f, 0.0f));
        EXPECT_EQ(controller->collisionState->descendingSlope, row.descends);
        if (row.descends)
        {
            EXPECT_NEAR(controller->collisionState->slopeAngle, std::fabs(row.angle), 1e-3f);
        }
        else
        {
            EXPECT_EQ(controller->collisionState->slopeAngle, 0.0f);
        }
    }
}

// One-way platforms stop falling rays only; sweeps end at a hit nearer than the skin plus
// 0.001; landed marks the move that became grounded; every hit reaches collidedEvent once,
// in order.
TEST_F(ControllerTest, OneWayPlatformsSweepsLandingAndHitEvents)
{
    struct Row
    {
        const char* name;
        int32_t layer;
        Vector3 box, size;
        float boxAngle;
        Vector3 start, delta;
        Flags flags;
        int hits;     // -1: at least one (rays meeting a flat face at one distance may all report it)
        Vector3 end;  // x or y of NaN: not checked
    };
    const float any = NAN;
    const Row rows[] = {
        {"falls onto a one-way platform", kOneWayLayer, {0, -0.5f, 0}, {20, 1, 0}, 0, {0, 0.8f, 0}, {0, -0.5f, 0},
         {false, false, false, true, true, false}, -1, {0, 0.5f, 0}},
        {"rises through a one-way platform", kOneWayLayer, {0, 1.6f, 0}, {20, 0.2f, 0}, 0, {0, 0.5f, 0}, {0, 0.5f, 0},
         {}, 0, {0, 1.0f, 0}},
        {"walks through a one-way wall", kOneWayLayer, {1.0f, 0.5f, 0}, {0.2f, 4, 0}, 0, {0, 0.5f, 0}, {0.5f, 0, 0},
         {}, 0, {0.5f, 0.5f, 0}},
        {"walks into a wall", kGroundLayer, {1.05f, 0.5f, 0}, {0.2f, 4, 0}, 0, {0, 0.5f, 0}, {0.5f, 0, 0},
         {true, false, false, false, false, false}, -1, {0.45f, any, 0}},
        {"jumps into a ceiling", kGroundLayer, {0, 1.55f, 0}, {20, 0.2f, 0}, 0, {0, 0.5f, 0}, {0, 0.5f, 0},
         {false, false, true, false, false, false}, -1, {0, 0.95f, 0}},
        // The ground under the skin: the first ray is already nearer than skin + 0.001.
        {"starts on the ground", kGroundLayer, {0, -0.5f, 0}, {20, 1, 0}, 0, {0, 0.5f, 0}, {0, -0.2f, 0},
         {false, false, false, true, true, false}, 1, {0, 0.5f, 0}},
    };
    float x = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        x += 100.0f;
        NewBox(row.name, row.layer, Vector3(x + row.box.x, row.box.y, 0.0f), Vector2(row.size.x, row.size.y), row.boxAngle);
        Ref<CharacterController2D> controller = NewController(Vector3(x + row.start.x, row.start.y, 0.0f));
        std::vector<TolvaEngine::RaycastHit2D> hits;
        controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D hit) { hits.push_back(hit); }));
        controller->Move(row.delta);
        ExpectFlags(FlagsOf(*controller), row.flags, row.name);
        if (row.hits < 0)
        {
            EXPECT_GE(hits.size(), 1u);
        }
        else
        {
            EXPECT_EQ(int(hits.size()), row.hits);
        }
        const Vector3 end = PositionOf(controller);
        if (!std::isnan(row.end.x))
        {
            EXPECT_NEAR(end.x, x + row.end.x, 1e-4f);
        }
        if (!std::isnan(row.end.y))
        {
            EXPECT_NEAR(end.y, row.end.y, 1e-4f);
        }
        // A second move against the same surface is not a landing.
        if (row.flags.landed)
        {
            controller->Move(Vector3(0.0f, -0.1f, 0.0f));
            EXPECT_TRUE(controller->collisionState->below);
            EXPECT_FALSE(controller->collisionState->landed);
        }
    }
}

// Each ray that finds a nearer surface adds a hit: on a ground rising to the right every
// vertical ray does, and the event sees them in ray order.
TEST_F(ControllerTest, HitsReachTheEventOncePerHitInRayOrder)
{
    NewSlope("Incline", kGroundLayer, Vector2(-1.0f, 0.0f), 2.0f);
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 1.0f, 0.0f));
    std::vector<float> xs;
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D hit) { xs.push_back(hit.get_point().x); }));
    int second = 0;
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D) { ++second; }));
    controller->Move(Vector3(0.0f, -1.0f, 0.0f));
    ASSERT_EQ(xs.size(), 4u);
    EXPECT_EQ(second, 4);
    for (size_t i = 1; i < xs.size(); ++i)
        EXPECT_GT(xs[i], xs[i - 1]) << i;
    EXPECT_TRUE(controller->get_isGrounded());
}

// A handler that destroys the controller's object breaks nothing: the hit being delivered
// reaches every handler, and no later hit is delivered by the controller that is gone.
TEST_F(ControllerTest, AHandlerMayDestroyTheControllersObject)
{
    NewSlope("Incline", kGroundLayer, Vector2(-1.0f, 0.0f), 2.0f);
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 1.0f, 0.0f));
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D) {
        if (controller->get_gameObject() != nullptr)
            TolvaEngine::Object::DestroyImmediate(controller->get_gameObject());
    }));
    int seen = 0;
    controller->collidedEvent.Add(CharacterController2D::HitHandler::New([&](TolvaEngine::RaycastHit2D) { ++seen; }));
    EXPECT_EQ(EngineTests::Catch([&] { controller->Move(Vector3(0.0f, -1.0f, 0.0f)); }).className, "");
    EXPECT_EQ(seen, 1);
    EXPECT_TRUE(controller == nullptr);
}

// Moved by its body: the body's velocity is the move over the fixed step, without z; the
// transform stays where it is.
TEST_F(ControllerTest, BodyVelocityMoves)
{
    TestTime::FixedDelta() = 0.02f;
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 5.0f, 0.0f), [](CharacterController2D& c) {
        c.moveByBodyVelocity = true;
        c.get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>();
    });
    const Vector3 before = PositionOf(controller);
    controller->Move(Vector3(0.1f, 0.2f, 3.0f));
    const Vector2 body = controller->GetComponent<TolvaEngine::Rigidbody2D>()->get_velocity();
    EXPECT_NEAR(body.x, 5.0f, 1e-4f);
    EXPECT_NEAR(body.y, 10.0f, 1e-4f);
    EXPECT_NEAR(controller->velocity.x, 5.0f, 1e-4f);
    EXPECT_NEAR(controller->velocity.y, 10.0f, 1e-4f);
    EXPECT_EQ(controller->velocity.z, 0.0f);
    EXPECT_EQ(PositionOf(controller).x, before.x);
    EXPECT_EQ(PositionOf(controller).y, before.y);
}

// Moved through its transform: velocity is the move over the frame time, z included; a frame
// time of 0 leaves the last velocity as it was.
TEST_F(ControllerTest, TransformMovesGiveTheVelocityOverTheFrameTime)
{
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 5.0f, 0.0f));
    TestTime::Delta() = 0.02f;
    controller->Move(Vector3(0.1f, 0.2f, 0.3f));
    const Vector3 moved = PositionOf(controller);
    EXPECT_NEAR(moved.x, 0.1f, 1e-6f);
    EXPECT_NEAR(moved.y, 5.2f, 1e-6f);
    EXPECT_NEAR(moved.z, 0.3f, 1e-6f);
    EXPECT_NEAR(controller->velocity.x, 5.0f, 1e-4f);
    EXPECT_NEAR(controller->velocity.y, 10.0f, 1e-4f);
    EXPECT_NEAR(controller->velocity.z, 15.0f, 1e-4f);
    TestTime::Delta() = 0.0f;
    controller->Move(Vector3(1.0f, 1.0f, 0.0f));
    EXPECT_NEAR(PositionOf(controller).x, 1.1f, 1e-5f);
    EXPECT_NEAR(controller->velocity.x, 5.0f, 1e-4f);
    EXPECT_NEAR(controller->velocity.y, 10.0f, 1e-4f);
}

// The ray origins sit a skin inside the box as the collider's size, offset and the signed scale
// place it; the spacing takes the absolute scale and follows a skin set after waking.
TEST_F(ControllerTest, RayOriginsAndSpacingFollowTheScaledOffsetBoxAndTheSkin)
{
    struct Row
    {
        const char* name;
        Vector3 scale;
        Vector2 offset;
        float skin;  // set after waking; 0 keeps the default
    };
    const Row rows[] = {
        {"scaled 2 x 3", Vector3(2.0f, 3.0f, 1.0f), Vector2(0.0f, 0.0f), 0.0f},
        {"mirrored and offset", Vector3(-2.0f, 1.0f, 1.0f), Vector2(0.5f, 0.25f), 0.0f},
        {"a wider skin set later", Vector3(1.0f, 1.0f, 1.0f), Vector2(0.0f, 0.0f), 0.1f},
    };
    float x = 0.0f;
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        x += 100.0f;
        Ref<CharacterController2D> controller = NewController(Vector3(x, 50.0f, 0.0f), [&](CharacterController2D& c) {
            c.get_transform()->set_localScale(row.scale);
            c.GetComponent<TolvaEngine::BoxCollider2D>()->set_offset(row.offset);
        });
        if (row.skin > 0.0f)
            controller->set_skinWidth(row.skin);
        const float skin = row.skin > 0.0f ? row.skin : kSkin;
        const Vector2 half(std::fabs(row.scale.x) / 2.0f, std::fabs(row.scale.y) / 2.0f);
        const Vector2 centre(x + row.offset.x * row.scale.x, 50.0f + row.offset.y * row.scale.y);
        EXPECT_FLOAT_EQ(controller->HorizontalRaySpacing(), (2.0f * half.y - 2.0f * skin) / 7.0f);
        EXPECT_FLOAT_EQ(controller->VerticalRaySpacing(), (2.0f * half.x - 2.0f * skin) / 3.0f);
        DrawnLines().clear();
        controller->Move(Vector3(0.5f, 0.0f, 0.0f));
        ASSERT_EQ(DrawnLines().size(), 8u);
        EXPECT_NEAR(DrawnLines()[0].start.x, centre.x + half.x - skin, 1e-4f);
        EXPECT_NEAR(DrawnLines()[0].start.y, centre.y - half.y + skin, 1e-4f);
        EXPECT_NEAR(DrawnLines()[7].start.y, centre.y + half.y - skin, 1e-4f);
        DrawnLines().clear();
        controller->Move(Vector3(0.0f, 0.5f, 0.0f));
        ASSERT_EQ(DrawnLines().size(), 4u);
        // Moving up from the top-left corner, after the first move's 0.5 to the right.
        EXPECT_NEAR(DrawnLines()[0].start.x, centre.x + 0.5f - half.x + skin, 1e-4f);
        EXPECT_NEAR(DrawnLines()[0].start.y, centre.y + half.y - skin, 1e-4f);
    }
}

// Ray counts below 2 become 2, with one error each naming the field.
TEST_F(ControllerTest, RayCountsBelowTwoBecomeTwo)
{
    struct Row
    {
        int32_t horizontal, vertical;
        size_t errors;
    };
    const Row rows[] = {{0, 4, 1}, {1, 4, 1}, {8, 0, 1}, {1, 1, 2}, {2, 2, 0}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.horizontal) + " " + std::to_string(row.vertical));
        Record().logs.clear();
        Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 50.0f, 0.0f), [&](CharacterController2D& c) {
            c.horizontalRayCount = row.horizontal;
            c.verticalRayCount = row.vertical;
        });
        const std::vector<std::string> errors = Logged(0);
        EXPECT_EQ(errors.size(), row.errors);
        if (row.horizontal < 2)
        {
            EXPECT_EQ(controller->horizontalRayCount, 2);
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.front().find("horizontalRayCount"), std::string::npos) << errors.front();
        }
        if (row.vertical < 2)
        {
            EXPECT_EQ(controller->verticalRayCount, 2);
            ASSERT_FALSE(errors.empty());
            EXPECT_NE(errors.back().find("verticalRayCount"), std::string::npos) << errors.back();
        }
        EXPECT_TRUE(std::isfinite(controller->HorizontalRaySpacing()));
        EXPECT_TRUE(std::isfinite(controller->VerticalRaySpacing()));
        TolvaEngine::Object::DestroyImmediate(controller->get_gameObject());
    }
}

// The relay hands on triggers only; a destroyed controller takes its companion with it.
TEST_F(ControllerTest, TriggerRelayForwardsTriggersAndGoesWithItsController)
{
    Ref<CharacterController2D> controller = NewController(Vector3(0.0f, 3.0f, 0.0f), [](CharacterController2D& c) {
        c.useTriggerCompanion = true;
        c.get_gameObject()->AddComponent<TolvaEngine::Rigidbody2D>();
    });
    Ref<TolvaEngine::GameObject> companion = controller->TriggerCompanion();
    ASSERT_TRUE(companion != nullptr);
    EXPECT_EQ(Text(companion->get_name()), Game::Text::kTriggerCompanionName);
    EXPECT_EQ(Text(companion->get_tag()), Game::Text::kPlayerTag);
    EXPECT_EQ(companion->get_layer(), kPlayerLayer);
    Ref<ControllerTriggerRelay> relay = companion->GetComponent<ControllerTriggerRelay>();
    ASSERT_TRUE(relay != nullptr);
    EXPECT_EQ(relay->controller.Get(), controller.Get());
    Ref<TolvaEngine::BoxCollider2D> box = companion->GetComponent<TolvaEngine::BoxCollider2D>();
    ASSERT_TRUE(box != nullptr);
    EXPECT_TRUE(box->get_isTrigger());
    // The controller's unscaled box on an unparented object at its position, scaled by 0.95,
    // on a weightless body.
    EXPECT_EQ(box->get_size().x, 1.0f);
    EXPECT_TRUE(companion->get_transform()->get_parent() == nullptr);
    EXPECT_EQ(companion->get_transform()->get_position().y, 3.0f);
    EXPECT_FLOAT_EQ(companion->get_transform()->get_localScale().x, 0.95f);
    Ref<TolvaEngine::Rigidbody2D> companionBody = companion->GetComponent<TolvaEngine::Rigidbody2D>();
    ASSERT_TRUE(companionBody != nullptr);
    EXPECT_EQ(companionBody->get_gravityScale(), 0.0f);
    EXPECT_TRUE(companion->GetComponent<TolvaEngine::DistanceJoint2D>() != nullptr);

    std::vector<std::string> seen;
    auto record = [&](const char* event) {
        return CharacterController2D::TriggerHandler::New([&seen, event](Ref<TolvaEngine::Collider2D> other) {
            seen.push_back(std::string(event) + " " + Text(other->get_name()));
        });
    };
    controller->triggerEnteredEvent.Add(record("enter"));
    controller->triggerStayedEvent.Add(record("stay"));
    controller->triggerExitedEvent.Add(record("exit"));
    Ref<TolvaEngine::BoxCollider2D> coin = NewBox("Coin", 0, Vector3(30.0f, 0.0f, 0.0f), Vector2(1.0f, 1.0f));
    coin->set_isTrigger(true);
    Ref<TolvaEngine::BoxCollider2D> crate = NewBox("Crate", 0, Vector3(40.0f, 0.0f, 0.0f), Vector2(1.0f, 1.0f));
    for (Ref<TolvaEngine::Collider2D> other : {Ref<TolvaEngine::Collider2D>(coin), Ref<TolvaEngine::Collider2D>(crate)})
    {
        relay->OnTriggerEnter2D(other);
        relay->OnTriggerStay2D(other);
        relay->OnTriggerExit2D(other);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"enter Coin", "stay Coin", "exit Coin"}));

    TolvaEngine::Object::DestroyImmediate(controller->get_gameObject());
    EndFrame();
    EXPECT_TRUE(companion == nullptr);
}
} // namespace GameTests
