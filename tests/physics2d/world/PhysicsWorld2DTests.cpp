// The 2D world: stepping, pose write-back, Transform read-back, interpolation, world
// recreation, and the Rigidbody2D operations, on scenes built with the object model.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "box2d/b2_joint.h"
#include "box2d/b2_polygon_shape.h"
#include "box2d/b2_world.h"
#include "box2d/b2_world_callbacks.h"
#include "files/modules/ModuleCallbacks.h"
#include "objects/base/ObjectModel.h"
#include "objects/modules/ModuleInterfaces.h"
#include "player/loop/PlayerLoopSlots.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "support/LogCapture.h"

namespace
{
constexpr float kStep = 0.02f;

// Builds a fresh manager and world with gravity (0, -9.81) for a test and tears both down after
// it. Objects are remembered by instance ID, not by pointer, so one that a test has already
// destroyed resolves to null in TearDown and is skipped.
class PhysicsWorld2DTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreatePhysicsManager2D();
        manager = GetPhysicsManager2D();
        manager->CreateWorld(Vector2f(0.0f, -9.81f));
    }
    void TearDown() override
    {
        // Newest first, so a child goes before the parent it was attached to, and before the
        // manager, whose world holds the Box2D bodies these objects still own.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        DestroyPhysicsManager2D();
    }

    GameObject* MakeObject(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("body", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        Transform* t = go->QueryComponent<Transform>();
        if (parent != nullptr)
            t->SetParent(parent);
        // Set after parenting because the position is a world position: a child made at (1, 5)
        // under a parent at (0, 5) stands at y = 5, not 10.
        t->SetPosition(position);
        return go;
    }
    Rigidbody2D* MakeBody(const Vector3f& position, int32_t type = Rigidbody2D::kDynamic, Transform* parent = nullptr)
    {
        GameObject* go = MakeObject(position, parent);
        auto* body = static_cast<Rigidbody2D*>(AddComponentUnchecked(*go, TypeOf<Rigidbody2D>()));
        body->SetBodyType(type, false);
        return body;
    }
    static Transform& TransformOf(Rigidbody2D& body) { return *body.QueryTransform(); }

    PhysicsManager2D* manager = nullptr;
    std::vector<int32_t> objects;
};

// Runs the manager and a bare Box2D world side by side with the same gravity, mass and damping, so
// a difference in y or in velocity comes from the manager's own stepping or write-back. The depth
// and the tilt about x have no 2D counterpart and must survive the write-back unchanged.
TEST_F(PhysicsWorld2DTest, FreeFallMatchesBareBox2DAndKeepsDepthAndTilt)
{
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 10.0f, 3.0f));
    const Quaternionf tilt(std::sin(0.25f), 0.0f, 0.0f, std::cos(0.25f)); // about x
    TransformOf(*body).SetRotation(tilt);
    ASSERT_NE(body->GetBody(), nullptr);

    b2World reference(b2Vec2(0.0f, -9.81f));
    b2BodyDef def;
    def.type = b2_dynamicBody;
    def.position.Set(0.0f, 10.0f);
    // Equals the angular damping a new Rigidbody2D hands to its body; the MoveRotation test below
    // reads the same 0.05 back.
    def.angularDamping = 0.05f;
    b2Body* expected = reference.CreateBody(&def);
    b2MassData mass{1.0f, b2Vec2(0.0f, 0.0f), 1.0f, 0.0f};
    expected->SetMassData(&mass);

    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    int32_t watcher = dispatch.RegisterSystem(1u << kInterestPosition);
    const TransformAccess access = TransformOf(*body).GetTransformAccess();
    // The watcher sees a Transform's changes once it is marked as interested in that hierarchy
    // entry. The count it returns per step shows that the write-back reports its moves to other
    // systems.
    dispatch.SetSystemInterested(access.hierarchy, access.index, watcher, true);
    dynamic_array<TransformAccess> changed;
    // This first step stands outside the loop so that the changes left over from building the
    // scene can be thrown away before counting starts.
    manager->Simulate(kStep);
    dispatch.GetAndClearChangedTransforms(watcher, changed);
    for (int i = 0; i < 50; ++i)
    {
        reference.Step(kStep, 8, 3);
        // The manager has already taken its first step above, so here the reference alone catches
        // up. With the step after the loop both worlds take 51 steps, 1.02 seconds in all.
        if (i == 0)
            continue;
        ASSERT_TRUE(manager->Simulate(kStep));
        EXPECT_EQ(dispatch.GetAndClearChangedTransforms(watcher, changed), 1u) << "step " << i;
    }
    ASSERT_TRUE(manager->Simulate(kStep));
    reference.Step(kStep, 8, 3);
    dispatch.UnregisterSystem(watcher);

    const Vector3f position = TransformOf(*body).GetPosition();
    EXPECT_FLOAT_EQ(position.y, expected->GetPosition().y);
    EXPECT_FLOAT_EQ(body->GetVelocity().y, expected->GetLinearVelocity().y);
    EXPECT_LT(position.y, 10.0f - 0.5f * 9.81f * 0.9f); // it really fell for about a second
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    const Quaternionf rotation = TransformOf(*body).GetRotation();
    EXPECT_NEAR(rotation.x, tilt.x, 1e-6f);
    EXPECT_NEAR(rotation.w, tilt.w, 1e-6f);
}

TEST_F(PhysicsWorld2DTest, SimulateRefusesNegativeStepsAndAnEmptyWorldSucceeds)
{
    LogCapture log;
    EXPECT_TRUE(manager->Simulate(kStep)); // only the ground body
    EXPECT_TRUE(manager->IsWorldEmpty());

    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 10.0f, 0.0f));
    // A negative step is refused before anything moves: the body keeps its height and gains no
    // velocity from gravity. A zero step, further down, is accepted and changes nothing either.
    EXPECT_FALSE(manager->Simulate(-0.01f));
    EXPECT_TRUE(log.Contains("Physics2D.Simulate(...) was called with a negative time.  This is not supported therefore the simulation was not run."));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 10.0f);
    EXPECT_FLOAT_EQ(body->GetVelocity().y, 0.0f);

    EXPECT_TRUE(manager->Simulate(0.0f));
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 10.0f);
}

// A listener that steps the world again from inside the step.
class ReenteringListener : public b2ContactListener
{
public:
    // Box2D calls this in the middle of its own step, while the manager is still inside Simulate.
    // The nested result is stored rather than checked here, so the test can look at it once the
    // outer step has ended.
    void BeginContact(b2Contact*) override { results.push_back(GetPhysicsManager2D()->Simulate(kStep)); }
    std::vector<bool> results;
};

TEST_F(PhysicsWorld2DTest, SimulateFromInsideAStepIsRefusedAndTheStepEnds)
{
    // The body's box spans y from -0.1 to 0.9 and the ground's from -0.5 to 0.5, so they overlap
    // from the start and the contact begins within the first steps. The fixtures are put straight
    // on the Box2D bodies, as the scene has no colliders.
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.4f, 0.0f));
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    body->GetBody()->CreateFixture(&box, 1.0f);
    manager->GetGroundBody()->CreateFixture(&box, 0.0f);
    ReenteringListener listener;
    manager->GetPhysics2DWorld()->SetContactListener(&listener);
    LogCapture log;
    bool stepped = true;
    for (int i = 0; i < 3 && listener.results.empty(); ++i)
        stepped = manager->Simulate(kStep);
    // The listener is a local of this test while the world lives on until TearDown, so it is
    // detached first, and ahead of the ASSERT below, which may leave the function early.
    manager->GetPhysics2DWorld()->SetContactListener(nullptr);
    ASSERT_FALSE(listener.results.empty());
    EXPECT_FALSE(listener.results[0]);
    EXPECT_TRUE(stepped);
    EXPECT_FALSE(manager->IsInStep());
    EXPECT_TRUE(log.Contains("Physics2D.Simulate(...) was called from a physics callback.  This is not supported as it can cause many side effects therefore the simulation was not run."));
}

// Bodies are kept in lists by depth, where depth counts the bodies above them in the Transform
// hierarchy. Writing depth 0 before depth 1 matters because moving a parent's Transform carries
// its children along; in the other order, a child's freshly written pose would be shifted again by
// its parent.
TEST_F(PhysicsWorld2DTest, WriteBackGoesParentFirstAndFollowsTheStaticRules)
{
    Rigidbody2D* parent = MakeBody(Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D* child = MakeBody(Vector3f(1.0f, 5.0f, 0.0f), Rigidbody2D::kKinematic, &TransformOf(*parent));
    EXPECT_EQ(child->GetParentBody(), parent);
    EXPECT_TRUE(manager->GetDepthList(0).begin()->owner == parent);
    EXPECT_TRUE(manager->GetDepthList(1).begin()->owner == child);

    for (int i = 0; i < 10; ++i)
        manager->Simulate(kStep);
    // The kinematic child follows its Transform, which moved with the falling parent.
    const float parentY = TransformOf(*parent).GetPosition().y;
    EXPECT_LT(parentY, 5.0f);
    EXPECT_FLOAT_EQ(child->GetBody()->GetPosition().y, TransformOf(*child).GetPosition().y);
    EXPECT_FLOAT_EQ(TransformOf(*child).GetPosition().y, parentY);

    // A static child asleep is written back; a root static body is not.
    Rigidbody2D* staticChild = MakeBody(Vector3f(3.0f, 0.0f, 0.0f), Rigidbody2D::kStatic, &TransformOf(*parent));
    Rigidbody2D* staticRoot = MakeBody(Vector3f(6.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    // Moves the Box2D bodies behind the Transforms' backs. After one step the child's Transform
    // reads x = 7, taken from its body, while the root's still reads 6, the place it was created
    // at.
    staticChild->GetBody()->SetTransform(b2Vec2(7.0f, 7.0f), 0.0f);
    staticRoot->GetBody()->SetTransform(b2Vec2(8.0f, 8.0f), 0.0f);
    manager->Simulate(kStep);
    EXPECT_FLOAT_EQ(TransformOf(*staticChild).GetPosition().x, 7.0f);
    EXPECT_FLOAT_EQ(TransformOf(*staticRoot).GetPosition().x, 6.0f);
}

TEST_F(PhysicsWorld2DTest, ANonFinitePoseIsResetToTheOriginBeforeAnyWrite)
{
    Rigidbody2D* body = MakeBody(Vector3f(2.0f, 3.0f, 0.0f));
    // The NaN spreads from the velocity into the position during the step. The body starts at (2,
    // 3), so ending at (0, 0) shows a reset to the origin and not a return to the last good pose;
    // the whole velocity is cleared as well, including the finite y part.
    body->GetBody()->SetLinearVelocity(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 1.0f));
    manager->Simulate(kStep);
    const Vector3f position = TransformOf(*body).GetPosition();
    EXPECT_TRUE(std::isfinite(position.x) && std::isfinite(position.y));
    EXPECT_FLOAT_EQ(position.x, 0.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(body->GetVelocity().y, 0.0f);
}

TEST_F(PhysicsWorld2DTest, SyncTransformsTeleportsOnlyRealMovesAndReadsTheAngle)
{
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetGravityScale(0.0f);
    body->SetInterpolate(Rigidbody2D::kInterpolate);
    // Two steps are needed to fill both the previous and the current pose; from then on the record
    // is valid.
    manager->Simulate(kStep);
    manager->Simulate(kStep);
    ASSERT_TRUE(body->GetPoseRecord().valid);

    // A move of 0.00005 falls below the tolerance, so the body stays put and its pose record
    // survives. The 0.01 that follows is a real move: the body is teleported and the record
    // dropped, so that interpolation does not blend between the old place and the new one.
    TransformOf(*body).SetPosition(Vector3f(0.00005f, 0.0f, 0.0f));
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 0.0f);
    EXPECT_TRUE(body->GetPoseRecord().valid);

    TransformOf(*body).SetPosition(Vector3f(0.01f, 0.0f, 0.0f));
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 0.01f);
    EXPECT_FALSE(body->GetPoseRecord().valid);

    // A rotation stored with w < 0 gives the same angle as its w >= 0 form.
    const float half = 0.5f * 1.0f;
    // A quaternion and its negative are the same rotation. Here z = -0.479 and w = -0.878, for
    // which a plain 2 * atan2(z, w) gives about -5.28, a full turn away from the expected 1; the
    // reading must bring w to the positive side first.
    TransformOf(*body).SetRotation(Quaternionf(0.0f, 0.0f, -std::sin(half), -std::cos(half)));
    manager->SyncTransforms();
    EXPECT_NEAR(body->GetBody()->GetAngle(), 1.0f, 1e-5f);
}

struct InterpolationCase
{
    int32_t mode;
    bool asleep;
    float expectedX;
};

// Without a time manager the clock stands at 0, where the last step began: f = 0.
TEST_F(PhysicsWorld2DTest, InterpolationAndExtrapolationAtTheStepStart)
{
    // The body moves at 1 unit per second along x: the steps leave it at 0.02 and 0.04.
    const InterpolationCase cases[] = {
        {Rigidbody2D::kInterpolate, false, 0.02f}, // the previous pose
        {Rigidbody2D::kExtrapolate, false, 0.04f}, // the current pose plus v * 0
        {Rigidbody2D::kInterpolate, true, 0.5f},   // a sleeping body is left alone
    };
    // A case makes its own body and destroys it at the end, so the interpolation list holds one
    // entry while the case runs and none afterwards. With f = 0 the interpolated x is 0.02 + 0 *
    // (0.04 - 0.02) = 0.02.
    for (const InterpolationCase& c : cases)
    {
        Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
        body->SetGravityScale(0.0f);
        body->SetInterpolate(c.mode);
        body->SetVelocity(Vector2f(1.0f, 0.0f));
        manager->Simulate(kStep);
        manager->Simulate(kStep);
        ASSERT_TRUE(body->GetPoseRecord().valid);
        ASSERT_EQ(manager->GetInterpolationList().size_slow(), 1u);
        EXPECT_NEAR(body->GetPoseRecord().previous.position.x, 0.02f, 1e-6f);
        EXPECT_NEAR(body->GetPoseRecord().current.position.x, 0.04f, 1e-6f);
        if (c.asleep)
        {
            body->SetSleepState(true);
            TransformOf(*body).SetPosition(Vector3f(0.5f, 0.0f, 0.0f));
            // Forgets the move just made, so it is not taken as a teleport for the body to follow.
            // The 0.5 then survives if Interpolate passes over the sleeping body, and would turn
            // into 0.02 if it did not.
            manager->ClearTransformChanges();
        }
        manager->Interpolate();
        EXPECT_NEAR(TransformOf(*body).GetPosition().x, c.expectedX, 1e-6f) << c.mode;
        // Removes the component alone; the GameObject stays until TearDown. The body must leave
        // the interpolation list by itself, or the list would keep a link to a destroyed object.
        DestroyObjectChecked(body);
        EXPECT_EQ(manager->GetInterpolationList().size_slow(), 0u);
    }
}

// The child is added before the second root body, so plain insertion order would not put it last.
// It must come after the roots because a root's interpolated Transform moves its children, and the
// child's own pose has to be written on top of that.
TEST_F(PhysicsWorld2DTest, TheInterpolationListIsRebuiltInDepthOrder)
{
    Rigidbody2D* root = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    root->SetInterpolate(Rigidbody2D::kInterpolate);
    manager->Simulate(kStep);
    Rigidbody2D* child = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic, &TransformOf(*root));
    child->SetInterpolate(Rigidbody2D::kExtrapolate);
    Rigidbody2D* second = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    second->SetInterpolate(Rigidbody2D::kInterpolate);
    manager->Simulate(kStep);
    std::vector<Rigidbody2D*> order;
    for (auto* n = manager->GetInterpolationList().begin(); n != manager->GetInterpolationList().end(); n = n->next)
        order.push_back(n->owner->body);
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[2], child);
}

// One body is enough to keep the world, and the pointer proves it was left alone. After the body
// is gone the pointer is not compared, since a new world may well be allocated at the old address;
// that a world exists with the right gravity is checked instead.
TEST_F(PhysicsWorld2DTest, RecreateWorldIfEmptyKeepsANonEmptyWorld)
{
    b2World* before = manager->GetPhysics2DWorld();
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    manager->RecreateWorldIfEmpty();
    EXPECT_EQ(manager->GetPhysics2DWorld(), before);
    DestroyObjectChecked(body);
    manager->RecreateWorldIfEmpty();
    ASSERT_NE(manager->GetPhysics2DWorld(), nullptr);
    EXPECT_FLOAT_EQ(manager->GetPhysics2DWorld()->GetGravity().y, -9.81f); // no settings: the default gravity
}

// A new gravity wakes the dynamic bodies it pulls on (a non-zero gravity scale), and only
// them; zero gravity wakes nobody. An awake body keeps its sleep timer.
TEST_F(PhysicsWorld2DTest, ANewGravityWakesOnlyTheDynamicBodiesItPulls)
{
    Rigidbody2D* dynamic = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* weightless = MakeBody(Vector3f(2.0f, 0.0f, 0.0f));
    weightless->SetGravityScale(0.0f);
    Rigidbody2D* kinematic = MakeBody(Vector3f(4.0f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    Rigidbody2D* fixed = MakeBody(Vector3f(6.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    const auto sleepAll = [&] {
        for (Rigidbody2D* body : {dynamic, weightless, kinematic, fixed})
            body->GetBody()->SetAwake(false);
    };
    struct Case
    {
        Vector2f gravity;
        bool wakesDynamic;
    } cases[] = {{Vector2f(0.0f, 0.0f), false}, {Vector2f(0.0f, -1.0f), true}, {Vector2f(3.0f, 0.0f), true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "gravity " << c.gravity.x << " " << c.gravity.y);
        // Puts all four bodies to sleep again, as the previous gravity may have woken one; without
        // this the awake checks would show leftovers from an earlier case.
        sleepAll();
        manager->SetGravity(c.gravity.x, c.gravity.y);
        EXPECT_FLOAT_EQ(manager->GetPhysics2DWorld()->GetGravity().y, c.gravity.y);
        EXPECT_EQ(dynamic->GetBody()->IsAwake(), c.wakesDynamic);
        EXPECT_FALSE(weightless->GetBody()->IsAwake());
        EXPECT_FALSE(kinematic->GetBody()->IsAwake());
        EXPECT_FALSE(fixed->GetBody()->IsAwake());
    }

    // A gravity too weak to move the body, set again before every step, lets it fall asleep
    // after the time to sleep (0.5 s): the awake body's sleep timer runs on.
    manager->SetGravity(0.0f, -1e-9f);
    dynamic->GetBody()->SetAwake(true);
    int asleepAfter = -1;
    // At 0.02 per step, 0.5 seconds is 25 steps, and the range up to 27 leaves room for rounding
    // in the summed timer. If setting the gravity restarted the timer, the body would still be
    // awake after all 40 steps and asleepAfter would stay at -1.
    for (int i = 1; i <= 40 && asleepAfter < 0; ++i)
    {
        manager->SetGravity(0.0f, -1e-9f);
        manager->Simulate(kStep);
        if (!dynamic->GetBody()->IsAwake())
            asleepAfter = i;
    }
    EXPECT_GE(asleepAfter, 25);
    EXPECT_LE(asleepAfter, 27);
}

TEST_F(PhysicsWorld2DTest, DestroyingTheBodyRelinksChildrenAndDeactivationUnlists)
{
    Rigidbody2D* top = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* middle = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic, &TransformOf(*top));
    Rigidbody2D* bottom = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kDynamic, &TransformOf(*middle));
    EXPECT_EQ(bottom->GetParentBody(), middle);
    // Destroys the Rigidbody2D but leaves its GameObject and Transform in place, so the bottom
    // object is still below the top one. Its parent body must move up to the next ancestor that
    // has a body, since the old pointer now leads to a destroyed component.
    DestroyObjectChecked(middle);
    EXPECT_EQ(bottom->GetParentBody(), top);

    // Deactivation takes away the Box2D body and the place in the depth list together, so a later
    // step finds no entry without a body to write back from.
    bottom->GetGameObject().SetActive(false);
    EXPECT_EQ(bottom->GetBody(), nullptr);
    EXPECT_FALSE(bottom->GetDepthLink().IsInList());
}

// ---------------------------------------------------------------------------------------
TEST_F(PhysicsWorld2DTest, Rigidbody2DSettersClampWarnAndRefuse)
{
    LogCapture log;
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetMass(0.0f);
    EXPECT_FLOAT_EQ(body->GetMass(), 0.0001f);
    body->SetDrag(-3.0f);
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
    body->SetMass(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetMass(), 1.0f);

    body->SetUseAutoMass(true);
    body->SetMass(5.0f);
    EXPECT_TRUE(log.Contains("Mass cannot be set on the rigid-body when it is using auto-mass."));
    body->GetBody()->ResetMassData();
    EXPECT_FLOAT_EQ(body->GetMass(), 1.0f); // no density anywhere
    body->SetUseAutoMass(false);

    body->GetBody()->SetAwake(false);
    // Differs from the current scale of 1 by less than the tolerance, so it counts as no change
    // and the body sleeps on. The change to 0 is a real one, but a body without gravity has no
    // reason to wake.
    body->SetGravityScale(1.0000005f);
    EXPECT_FALSE(body->GetBody()->IsAwake());
    body->SetGravityScale(0.0f);
    EXPECT_FALSE(body->GetBody()->IsAwake());
    body->AddForce(Vector2f(1.0f, 0.0f), Rigidbody2D::kForce);
    EXPECT_TRUE(body->GetBody()->IsAwake());

    // An impulse changes the velocity at once, a force only at the next step.
    body->SetMass(2.0f);
    body->SetVelocity(Vector2f(0.0f, 0.0f));
    // Putting a Box2D body to sleep also clears its accumulated force. This drops the force of 1
    // added earlier, which would otherwise add 1 / 2 * 0.02 = 0.01 to the velocity checked after
    // the step, far above the tolerance of 1e-4.
    body->GetBody()->SetAwake(false);
    // The impulse of 4 on a mass of 2 gives a velocity of 2 at once. The force of 100 then adds
    // 100 / 2 * 0.02 = 1 during the step, for a final velocity of 3.
    body->AddForce(Vector2f(4.0f, 0.0f), Rigidbody2D::kImpulse);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 2.0f);
    body->AddForce(Vector2f(100.0f, 0.0f), Rigidbody2D::kForce);
    EXPECT_FLOAT_EQ(body->GetVelocity().x, 2.0f);
    manager->Simulate(kStep);
    EXPECT_NEAR(body->GetVelocity().x, 2.0f + 100.0f / 2.0f * kStep, 1e-4f);

    Rigidbody2D* kinematic = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kKinematic);
    kinematic->AddForce(Vector2f(0.0f, 100.0f), Rigidbody2D::kImpulse);
    EXPECT_FLOAT_EQ(kinematic->GetVelocity().y, 0.0f);

    Rigidbody2D* fixed = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    fixed->GetBody()->SetLinearVelocity(b2Vec2(5.0f, 5.0f));
    EXPECT_FLOAT_EQ(fixed->GetVelocity().x, 0.0f);
    EXPECT_FLOAT_EQ(fixed->GetAngularVelocity(), 0.0f);
    // On a static body the setters log a warning that names the member used, while the getters
    // above quietly answer zero.
    fixed->SetVelocity(Vector2f(1.0f, 1.0f));
    EXPECT_TRUE(log.Contains("Cannot use 'velocity' on a static body."));
    fixed->MoveRotation(90.0f);
    EXPECT_TRUE(log.Contains("Cannot use 'MoveRotation' on a static body."));
}

struct ConstraintCase
{
    int32_t type;
    // Bit flags: 1 freezes x, 2 freezes y and 4 freezes the rotation, so 3 freezes both axes.
    int32_t constraints;
    bool jointX;
    bool jointY;
    bool fixedRotation;
};

TEST_F(PhysicsWorld2DTest, ConstraintsMakeFreezeJointsTable)
{
    const ConstraintCase cases[] = {
        {Rigidbody2D::kDynamic, 3, true, true, false},
        {Rigidbody2D::kStatic, 3, false, false, false},
        {Rigidbody2D::kDynamic, 4, false, false, true},
        {Rigidbody2D::kDynamic, 1, true, false, false},
    };
    // Frozen axes are held by joints to the ground body, one per axis, while frozen rotation uses
    // Box2D's own fixed-rotation flag and needs no joint. A static body cannot move, so it gets no
    // joints even with both axes frozen.
    for (const ConstraintCase& c : cases)
    {
        Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f), c.type);
        body->SetConstraints(c.constraints);
        body->UpdateConstraints(false);
        EXPECT_EQ(body->GetFreezeJointX() != nullptr, c.jointX) << c.constraints;
        EXPECT_EQ(body->GetFreezeJointY() != nullptr, c.jointY) << c.constraints;
        EXPECT_EQ(body->GetBody()->IsFixedRotation(), c.fixedRotation) << c.constraints;
        if (c.jointX)
        {
            EXPECT_EQ(body->GetFreezeJointX()->GetBodyA(), manager->GetGroundBody());
        }
    }
    // Frozen in x and y, the body does not fall.
    Rigidbody2D* frozen = MakeBody(Vector3f(0.0f, 3.0f, 0.0f));
    frozen->SetConstraints(3);
    frozen->UpdateConstraints(false);
    // Twenty steps are 0.4 seconds, in which a free body would drop by about 0.8; the joints must
    // hold it within 0.001.
    for (int i = 0; i < 20; ++i)
        manager->Simulate(kStep);
    EXPECT_NEAR(TransformOf(*frozen).GetPosition().y, 3.0f, 1e-3f);
}

TEST_F(PhysicsWorld2DTest, SleepingModeTwoStartsAsleepAndMoveRotationTurnsInOneStep)
{
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetSleepingMode(2);
    EXPECT_TRUE(body->IsSleeping());
    body->AddForce(Vector2f(1.0f, 0.0f), Rigidbody2D::kForce);
    EXPECT_FALSE(body->IsSleeping());

    Rigidbody2D* turner = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    turner->SetGravityScale(0.0f);
    // The damping is switched off until the step is over. Left at 0.05, it would scale the turn by
    // 1 / (1 + 0.02 * 0.05) and leave it about 0.0016 radians short, more than the tolerance
    // allows. Afterwards the damping is back and the angular velocity is zero, so the body does
    // not spin on.
    turner->MoveRotation(90.0f);
    EXPECT_FLOAT_EQ(turner->GetBody()->GetAngularDamping(), 0.0f);
    manager->Simulate(kStep);
    EXPECT_NEAR(turner->GetBody()->GetAngle(), 1.5707964f, 1e-4f);
    EXPECT_FLOAT_EQ(turner->GetBody()->GetAngularDamping(), 0.05f);
    EXPECT_FLOAT_EQ(turner->GetBody()->GetAngularVelocity(), 0.0f);
    const Quaternionf rotation = TransformOf(*turner).GetRotation();
    EXPECT_NEAR(AngleFromRotation2D(rotation.z, rotation.w), 1.5707964f, 1e-4f);
}

TEST_F(PhysicsWorld2DTest, CheckConsistencyReplacesNonFiniteValuesAndBadEnums)
{
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    // With the Box2D body gone, the setters below work on the stored values alone, and the
    // out-of-range type or infinite mass does not reach Box2D.
    body->DestroyBody(0);
    body->SetConstraints(0);
    body->SetInterpolate(7);
    body->SetBodyType(3, false);
    body->SetSleepingMode(5);
    body->SetMass(std::numeric_limits<float>::infinity());
    body->SetGravityScale(std::numeric_limits<float>::quiet_NaN());
    body->SetDrag(-std::numeric_limits<float>::infinity());
    body->CheckConsistency();
    EXPECT_EQ(body->GetInterpolate(), 0);
    EXPECT_EQ(body->GetBodyType(), Rigidbody2D::kStatic);
    EXPECT_EQ(body->GetSleepingMode(), 1);
    EXPECT_FLOAT_EQ(body->GetMass(), 1000000.0f) << "an infinity clamps to the bound";
    EXPECT_FLOAT_EQ(body->GetGravityScale(), 1.0f) << "a NaN takes the default";
    EXPECT_FLOAT_EQ(body->GetDrag(), 0.0f);
}
} // namespace

namespace
{
// Does not use the fixture, because the module's own callbacks must create and free the manager.
// Registering alone creates nothing: the interface is still null until the initialize callback
// runs.
TEST(Physics2DModule, CreationRegistersTheManagerAndDestructionFreesIt)
{
    ModuleCallbacks callbacks;
    RegisterPhysics2DModule(callbacks);
    ASSERT_EQ(GetIPhysics2D(), nullptr);
    callbacks.initialize.Invoke();
    ASSERT_NE(GetPhysicsManager2D(), nullptr);
    EXPECT_EQ(GetIPhysics2D(), GetPhysicsManager2D());
    GetPhysicsManager2D()->InitializeWorld();
    EXPECT_NE(GetPhysicsManager2D()->GetPhysics2DWorld(), nullptr);
    EXPECT_NE(GetPlayerLoopSlots().steps[46], nullptr);
    EXPECT_NE(GetPlayerLoopSlots().steps[53], nullptr);
    // The query slots answer nothing yet.
    uint8_t hit[64] = {};
    EXPECT_FALSE(GetIPhysics2D()->GetRayIntersectionIntoBuffer(Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, 1.0f), -1, hit, 100.0f));
    EXPECT_EQ(GetIPhysics2D()->GetHitGameObject(hit), nullptr);
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    EXPECT_EQ(GetPhysicsManager2D(), nullptr);
    // Without a manager the hooks do nothing.
    GetPlayerLoopSlots().steps[46]();
    GetPlayerLoopSlots().steps[53]();
    // The slots are shared by the whole process and the cleanup callback leaves the hooks in them,
    // as the two calls above rely on, so the test empties them for those that follow.
    GetPlayerLoopSlots().steps[46] = nullptr;
    GetPlayerLoopSlots().steps[53] = nullptr;
}

TEST_F(PhysicsWorld2DTest, RootMotionMovesAKinematicBodyAtOnce)
{
    Rigidbody2D* body = MakeBody(Vector3f(1.0f, 2.0f, 0.0f), Rigidbody2D::kKinematic);
    Rigidbody2D::RootMotion motion{Vector3f(0.5f, -0.25f, 0.0f), Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f)), 1.0f, false};
    // No step is run: the body moves inside the call, from (1, 2) by (0.5, -0.25) to (1.5, 1.75),
    // and turns by 2 * 0.25 = 0.5 radians. The call also sets the handled flag, without which the
    // second call would push x on to 2.
    body->ApplyRootMotion(motion);
    EXPECT_TRUE(motion.handled);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 1.5f);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().y, 1.75f);
    EXPECT_NEAR(body->GetBody()->GetAngle(), 0.5f, 1e-6f);
    // A handled record is left alone.
    body->ApplyRootMotion(motion);
    EXPECT_FLOAT_EQ(body->GetBody()->GetPosition().x, 1.5f);
}
} // namespace
