// The character controller component: creation and its refusals, Move and its hit delivery,
// the pre-filter over the controller's own hierarchy, controllers meeting each other,
// root-motion gravity and the serialized form.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransfer.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics3d/Controller.h"
#include "player/platform/PlatformClock.h"
#include "player/time/TimeManager.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
// Every hit record handed out during a move, in order of delivery. It outlives a single test, so
// SetUp empties it.
std::vector<ControllerHitRecord> g_Hits;

// Installed in place of the function that makes the managed hit object. It copies the record and
// returns null, so hits can be inspected without any managed object.
MonoObject* RecordHit(CharacterController&, const ControllerHitRecord& record)
{
    g_Hits.push_back(record);
    return nullptr;
}

// Gives each test a physics manager, a floor and a wall, and remembers created objects by instance
// ID. With the controller's height of 2 and skin width of 0.08, a capsule centred at y 1.08 starts
// exactly one skin width above the floor.
class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager);
        SetCreateManagedControllerHitFunction(&RecordHit);
        g_Hits.clear();
        PhysicsMessageRecorder::Log().clear();
        // Ground with its top at y 0 and a wall whose near face is at x 3.
        Box(Vector3f(0, -0.5f, 0), Vector3f(20, 1, 20));
        wall = Box(Vector3f(3.5f, 2, 0), Vector3f(1, 4, 20));
    }
    void TearDown() override
    {
        // Newest objects go first, so a child made after its parent is destroyed before it.
        // Looking each one up by ID skips those a test has already destroyed, where a kept pointer
        // would dangle.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        SetCreateManagedControllerHitFunction(nullptr);
        // The manager leaves its slot only after the colliders are gone, and the object itself is
        // destroyed later, with the fixture's member.
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    GameObject* MakeObject(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("controller", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->GetTransform().SetParent(parent);
        // The world position is set after the parent, so the position passed in is where the
        // object ends up, whatever the parent's own placement.
        go->GetTransform().SetPosition(position);
        return go;
    }
    BoxCollider* Box(const Vector3f& centre, const Vector3f& size, Transform* parent = nullptr)
    {
        GameObject* go = MakeObject(centre, parent);
        auto* box = static_cast<BoxCollider*>(AddComponentUnchecked(*go, TypeOf<BoxCollider>()));
        box->SetSize(size);
        return box;
    }
    CharacterController* Controller(const Vector3f& position, float stepOffset = 0.3f, float slope = 45.0f,
                                    Transform* parent = nullptr)
    {
        GameObject* go = MakeObject(position, parent);
        auto* controller = static_cast<CharacterController*>(AddComponentUnchecked(*go, TypeOf<CharacterController>()));
        controller->SetStepOffset(stepOffset);
        controller->SetSlopeLimit(slope);
        // Create comes after both setters so that the kit controller is built from the values
        // passed in. It may refuse them, so callers that expect a refusal must check
        // GetKitController.
        controller->Create(nullptr);
        return controller;
    }
    PhysicsMessageRecorder* Recorder(CharacterController& controller)
    {
        return static_cast<PhysicsMessageRecorder*>(
            AddComponentUnchecked(*controller.GetGameObjectPtr(), TypeOf<PhysicsMessageRecorder>()));
    }
    ManagerObject manager;
    std::vector<int32_t> objects;
    BoxCollider* wall = nullptr;
};

float X(const Tolva::Component& component)
{
    return component.QueryTransform()->GetPosition().x;
}
} // namespace

TEST_F(ControllerFixture, CreationRefusalsAndTheirMessages)
{
    struct Case
    {
        float stepOffset;
        float slope;
        bool created;
        const char* message;
        float kitSlope;
    };
    // The step offset may be at most the height plus twice the radius: 2 + 2 * 0.3 = 2.6, so 3.0
    // is refused. The kit holds the slope limit as a cosine: 45 degrees gives 0.7071, while 100
    // degrees is accepted without a message and gives 0, the cosine of 90.
    const Case cases[] = {
        {0.3f, 45.0f, true, nullptr, 0.70710677f},
        {3.0f, 45.0f, false, "Step Offset must be less or equal to <scaled Height> + <scaled Radius> * 2", 0.0f},
        {0.3f, 100.0f, true, nullptr, 0.0f},
        {0.0f, 45.0f, true, nullptr, 0.70710677f},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        CharacterController* controller = Controller(Vector3f(0, 1.08f, 0), c.stepOffset, c.slope);
        EXPECT_EQ(controller->GetKitController() != nullptr, c.created) << c.stepOffset << " " << c.slope;
        if (c.message != nullptr)
        {
            EXPECT_EQ(log.Count(c.message), 1u) << log.Text();
            // With no kit controller, a move reports no collision flags and leaves the Transform
            // where it was.
            EXPECT_EQ(controller->Move(Vector3f(1, 0, 0)), 0);
            EXPECT_EQ(controller->QueryTransform()->GetPosition(), Vector3f(0, 1.08f, 0));
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
            EXPECT_NEAR(controller->GetKitController()->getSlopeLimit(), c.kitSlope, 1e-6f);
        }
        // Each case builds its controller at the same spot, so the previous one has to go before
        // the next round.
        DestroyObjectChecked(controller->GetGameObjectPtr());
    }
}

TEST_F(ControllerFixture, AnInvalidDescriptionNamesEachCauseInOrder)
{
    const char* const steep = "Slope Limit must be smaller than 90 degrees.";
    const char* const negativeSlope = "Slope Limit should be positive or zero, clamping to zero.";
    const char* const skin = "Skin Width must be positive.";
    const char* const step = "Step Offset must be positive.";
    struct Case
    {
        float skinWidth;
        float stepOffset;
        float slope;
        std::vector<const char*> messages;
    };
    // The slope is named first, then the skin width, then the step offset. A slope of 100 does not
    // make a description invalid by itself, as the previous test shows, so its message is expected
    // only beside another cause.
    const Case cases[] = {
        {0.0f, 0.3f, 45.0f, {skin}},
        {0.08f, -0.1f, 45.0f, {step}},
        {0.0f, 0.3f, 100.0f, {steep, skin}},
        {-1.0f, -0.1f, -10.0f, {negativeSlope, skin, step}},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(Vector3f(0, 1.08f, 0));
        auto* controller = static_cast<CharacterController*>(AddComponentUnchecked(*go, TypeOf<CharacterController>()));
        controller->SetSkinWidth(c.skinWidth);
        controller->SetStepOffset(c.stepOffset);
        controller->SetSlopeLimit(c.slope);
        // Capturing begins after the setters, so the lines counted below come from Create alone.
        LogCapture log;
        controller->Create(nullptr);
        EXPECT_EQ(controller->GetKitController(), nullptr);
        // The checks leave the stored values alone.
        EXPECT_EQ(controller->GetSlopeLimit(), c.slope);
        const std::vector<std::string> lines = log.Lines();
        ASSERT_EQ(lines.size(), c.messages.size()) << log.Text();
        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_NE(lines[i].find(c.messages[i]), std::string::npos) << lines[i];
        EXPECT_EQ(log.Count("Uncaught error"), 0u);
        DestroyObjectChecked(go);
    }
}

TEST_F(ControllerFixture, TriggerFlagIsRefused)
{
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0));
    LogCapture log;
    controller->SetIsTrigger(true);
    EXPECT_FALSE(controller->GetIsTrigger());
    EXPECT_EQ(log.Count("A Character Controller cannot be a trigger."), 1u);
}

TEST_F(ControllerFixture, BoundsAreTheSizedCapsuleAroundTheScaledCentre)
{
    CharacterController* controller = Controller(Vector3f(2, 1, 0));
    controller->QueryTransform()->SetLocalScale(Vector3f(2, 1, 2));
    controller->SetCenter(Vector3f(0, 0.5f, 0));
    // Builds the kit controller again, now from the changed scale and centre.
    controller->Create(nullptr);
    ASSERT_NE(controller->GetKitController(), nullptr);
    Collider& collider = *controller;
    Vector3f centre, extents;
    collider.GetBounds(centre, extents);
    // Radius 0.3 by the wider horizontal scale; the cylinder is the height less both caps.
    EXPECT_NEAR(centre.x, 2.0f, 1e-5f);
    // The Transform's y of 1 plus the local centre 0.5 times the Y scale of 1.
    EXPECT_NEAR(centre.y, 1.5f, 1e-5f);
    EXPECT_NEAR(centre.z, 0.0f, 1e-5f);
    EXPECT_NEAR(extents.x, 0.6f, 1e-5f);
    // The height of 2 less two caps of 0.6 leaves a cylinder of 0.8, so half the capsule is 0.6 +
    // 0.4 = 1.
    EXPECT_NEAR(extents.y, 0.6f + 0.4f, 1e-5f);
    EXPECT_NEAR(extents.z, 0.6f, 1e-5f);
    // Without a kit controller: the Transform's position and no size.
    controller->Cleanup();
    collider.GetBounds(centre, extents);
    EXPECT_EQ(centre, Vector3f(2, 1, 0));
    EXPECT_EQ(extents, Vector3f(0, 0, 0));
}

TEST_F(ControllerFixture, MovesAgainstTheWallAndReportsEachHitOnce)
{
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0));
    Recorder(*controller);
    int flags = 0;
    for (int i = 0; i < 40; ++i)
        flags = controller->Move(Vector3f(0.1f, -0.2f, 0));
    // Forty moves of 0.1 would reach x 4, but the capsule's centre has to stop a radius and a skin
    // width short of the wall's face, at 3 - 0.3 - 0.08 = 2.62.
    EXPECT_NEAR(X(*controller), 3.0f - 0.3f - 0.08f, 0.01f);
    // The last move presses against the wall and the floor at once, so both bits must be set.
    EXPECT_EQ(flags & 0x5, 0x5);
    int wallHits = 0;
    for (const ControllerHitRecord& hit : g_Hits)
        if (hit.collider == wall)
        {
            ++wallHits;
            EXPECT_NEAR(hit.point.x, 3.0f, 0.01f);
            EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
        }
    // The capsule stays on the wall from the move that reaches it on: one hit per move.
    EXPECT_GE(wallHits, 10);
    size_t messages = 0;
    for (const RecordedPhysicsMessage& m : PhysicsMessageRecorder::Log())
        messages += m.message == "OnControllerColliderHit";
    // Each hit record must come with exactly one message to the recorder, floor hits included.
    EXPECT_EQ(messages, g_Hits.size());
}

TEST_F(ControllerFixture, SlidingAlongAWallKeepsTheSkinWidth)
{
    // A long course of its own, well above the fixture's: grazing slides used to creep into
    // the wall a little per move until the capsule walked through it.
    Box(Vector3f(0, 49.5f, 0), Vector3f(200, 1, 200));
    Box(Vector3f(3.5f, 52, 0), Vector3f(1, 4, 200));
    CharacterController* controller = Controller(Vector3f(2.6f, 51.08f, -50));
    // The x at which the capsule's centre rests against the wall, 2.62, and not the skin width
    // itself.
    const float skin = 3.0f - 0.3f - 0.08f;
    float direction = 1.0f, farthest = -10.0f, nearest = 10.0f;
    int offSkin = 0;
    // At 0.1 along z per move this is about twelve runs over the 100 units between the turning
    // points. Floor and wall reach 100 units to each side, so the capsule never comes near their
    // ends.
    const int moves = 12000;
    for (int i = 0; i < moves; ++i)
    {
        controller->Move(Vector3f(0.05f, -0.1f, 0.1f * direction));
        const Vector3f p = controller->QueryTransform()->GetPosition();
        // The start at x 2.6 is not yet at the resting distance, so the first moves are left out
        // while the capsule settles.
        if (i > 2)
        {
            farthest = std::max(farthest, p.x);
            nearest = std::min(nearest, p.x);
            offSkin += std::fabs(p.x - skin) > 0.005f;
        }
        // Turning round once past either end brings the next move back inside the range, so the
        // direction changes once per run.
        if (p.z > 50.0f || p.z < -50.0f)
            direction = -direction;
    }
    // The capsule never reaches the wall; a sweep that only just reaches the surface at its
    // far end is now and then missed (floating-point GJK against a long box), and the next
    // move backs out to the skin width again.
    EXPECT_LT(farthest + 0.3f, 3.0f);
    EXPECT_NEAR(nearest, skin, 0.005f);
    // Fewer than 120 of the 12000 moves may be off the resting distance by more than 0.005.
    EXPECT_LT(offSkin, moves / 100);
    EXPECT_NEAR(controller->QueryTransform()->GetPosition().x, skin, 0.005f);
}

TEST_F(ControllerFixture, MovesPassTheFixedClockDifference)
{
    ManualPlatformClock clock;
    SetPlatformClock(&clock);
    auto* time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemTest, kCreateObjectDefault));
    time->Reset();
    time->AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    SetGameManagerByIndex(kTimeManagerIndex, time);
    // The time manager must be in its slot and reset while the manual clock is active, so that the
    // frame times set below count from a known start.
    time->ResetTime(true);
    time->Update();
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0));
    // The fixed clock at each move (whole fixed steps of 0.02) and the elapsed time handed on.
    struct Case
    {
        double frame;
        float elapsed;
    };
    const Case cases[] = {
        {0.1, 0.0f},   // the first move: nothing to measure from
        {0.3, 0.2f},   // two frames' fixed steps later
        {0.3, 0.0f},   // a second move within the same fixed step
        {0.36, 0.06f},
    };
    for (const Case& c : cases)
    {
        clock.Set(c.frame);
        time->Update();
        // Runs all fixed steps that are due, so the fixed clock has caught up with the frame
        // before the move reads it.
        while (time->StepFixedTime())
        {
        }
        controller->Move(Vector3f(0.01f, -0.1f, 0));
        // The expected value is the distance between the fixed times of two moves: 0.3 - 0.1 =
        // 0.2, then 0.36 - 0.3 = 0.06.
        EXPECT_NEAR(controller->GetKitController()->getLastElapsedTime(), c.elapsed, 1e-4f) << c.frame;
    }
    // The manager leaves its slot before it is destroyed, and the clock is unset before the local
    // object behind it goes out of scope.
    SetGameManagerByIndex(kTimeManagerIndex, nullptr);
    DestroySingleObject(time);
    SetPlatformClock(nullptr);
}

TEST_F(ControllerFixture, ChildCollidersArePassedThroughParentCollidersAreNot)
{
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0));
    // The child box lies straight in the path, yet the controller covers the full 15 * 0.1 = 1.5.
    Box(Vector3f(1, 1, 0), Vector3f(0.2f, 2, 2), controller->QueryTransform());
    for (int i = 0; i < 15; ++i)
        controller->Move(Vector3f(0.1f, -0.2f, 0));
    EXPECT_NEAR(X(*controller), 1.5f, 1e-3f);

    // Now the box is the parent. Its near face is at x -2.1, so the controller starting at -3
    // stops at -2.48 instead of reaching -1.5.
    BoxCollider* parentBox = Box(Vector3f(-2, 1, 5), Vector3f(0.2f, 2, 2));
    CharacterController* child = Controller(Vector3f(-3, 1.08f, 5), 0.3f, 45.0f, parentBox->QueryTransform());
    for (int i = 0; i < 15; ++i)
        child->Move(Vector3f(0.1f, -0.2f, 0));
    EXPECT_NEAR(X(*child), -2.1f - 0.3f - 0.08f, 0.01f);
}

TEST_F(ControllerFixture, AControllerHittingAControllerReportsIt)
{
    CharacterController* mover = Controller(Vector3f(-1, 1.08f, 0));
    CharacterController* other = Controller(Vector3f(0, 1.08f, 0));
    Recorder(*mover);
    // Two capsules of radius 0.3 touch when their centres are 0.6 apart. Five moves of 0.1 would
    // bring a gap of 1 down to 0.5, so contact is certain.
    for (int i = 0; i < 5; ++i)
        mover->Move(Vector3f(0.1f, -0.2f, 0));
    bool sawOther = false;
    for (const ControllerHitRecord& hit : g_Hits)
        sawOther = sawOther || hit.collider == other;
    EXPECT_TRUE(sawOther);
}

TEST_F(ControllerFixture, GroundedMoveResetsNegativeVerticalSpeed)
{
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0));
    controller->SetVerticalSpeed(-3.0f);
    EXPECT_NE(controller->Move(Vector3f(0, -0.1f, 0)) & 0x4, 0);
    EXPECT_EQ(controller->GetVerticalSpeed(), 0.0f);
    controller->SetVerticalSpeed(2.0f);
    // Only a downward speed is cleared on landing; an upward one, such as the start of a jump, has
    // to survive a move that still touches the ground.
    controller->Move(Vector3f(0, -0.1f, 0));
    EXPECT_EQ(controller->GetVerticalSpeed(), 2.0f);
}

TEST_F(ControllerFixture, AHandlerThatDisablesTheControllerEndsDelivery)
{
    // Starting at x 2.5, a move of 0.3 passes the resting place at 2.62 and also presses on the
    // floor, so more than one hit is there to deliver.
    CharacterController* controller = Controller(Vector3f(2.5f, 1.08f, 0));
    PhysicsMessageRecorder* recorder = Recorder(*controller);
    int calls = 0;
    recorder->onControllerHit = [&](PhysicsMessageRecorder& self) {
        ++calls;
        self.GetGameObjectPtr()->QueryComponent<CharacterController>()->SetEnabled(false);
    };
    const Vector3f before = controller->QueryTransform()->GetPosition();
    const int flags = controller->Move(Vector3f(0.3f, -0.2f, 0));
    EXPECT_NE(flags, 0);
    EXPECT_EQ(calls, 1);
    // Once the handler has disabled the controller, the move's result is not written to the
    // Transform, although the flags are still returned.
    EXPECT_EQ(controller->QueryTransform()->GetPosition(), before);
    EXPECT_EQ(controller->Move(Vector3f(0.3f, -0.2f, 0)), 0);
}

TEST_F(ControllerFixture, ObjectsDestroyedFromTheHitHandlerGoLater)
{
    CharacterController* controller = Controller(Vector3f(2.5f, 1.08f, 0));
    PhysicsMessageRecorder* recorder = Recorder(*controller);
    GameObject* victim = MakeObject(Vector3f(0, 10, 0));
    // The handler keeps the ID and not the pointer, because the object may be gone when a further
    // hit calls it again.
    const int32_t victimID = victim->GetInstanceID();
    bool aliveInHandler = false;
    recorder->onControllerHit = [&](PhysicsMessageRecorder&) {
        if (Object* o = PPtrToObject(victimID))
            DestroyObjectChecked(o);
        // Looks the object up straight after the destroy call: it must still be found while hits
        // are being delivered. The flag stays set once any call has seen this.
        aliveInHandler = aliveInHandler || PPtrToObject(victimID) != nullptr;
    };
    controller->Move(Vector3f(0.3f, -0.2f, 0));
    EXPECT_TRUE(aliveInHandler);
}

TEST_F(ControllerFixture, VersionOneSlopeLimitLoadsAtMost45)
{
    CharacterController* controller = Controller(Vector3f(0, 1.08f, 0), 0.3f, 60.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(*controller, bytes, 0));
    TypeTree tree;
    GenerateObjectTypeTree(*controller, tree, 0);
    for (int version : {1, 2})
    {
        // The same bytes are read twice and only the root node's version differs, so any
        // difference in the result comes from the version. The stored 60 becomes 45 under version
        // 1 and stays 60 under version 2, while the step offset is untouched in both.
        tree.m_Nodes[0].m_Version = version;
        GameObject* go = MakeObject(Vector3f(5, 5, 5));
        auto* loaded = static_cast<CharacterController*>(AddComponentUnchecked(*go, TypeOf<CharacterController>()));
        ASSERT_TRUE(ReadObjectConverting(*loaded, tree, bytes));
        EXPECT_EQ(loaded->GetSlopeLimit(), version == 1 ? 45.0f : 60.0f);
        EXPECT_EQ(loaded->GetStepOffset(), 0.3f);
    }
}
