// Colliders and rigid bodies on GameObjects: which actor a shape lives on, the primitive
// geometry under scale, shape flags and filter words, the pair filter, the shape limit, the
// rigid body's settings and its fall onto a box, the write-back depth lists and the scene
// queries.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "graphics/renderer/MeshRenderer.h"
#include "graphics/renderer/RendererLocalBounds.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "support/LogCapture.h"

using namespace physicstest;

namespace
{
constexpr const char* kLimitMessage =
    "Could not create Collider. You cannot have more than 262143 Colliders enabled in total, including Tree "
    "Colliders. Try to disable some Colliders or merge adjacent Colliders together.";
constexpr const char* kDepthMessage =
    "Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange";

// Puts a physics manager in its slot for each test and tracks created objects by instance ID, so a
// test may destroy objects itself without upsetting the tear-down.
class ComponentFixture : public ::testing::Test
{
protected:
    void SetUp() override { SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager); }
    void TearDown() override
    {
        // Destroys the newest objects first, which takes children before the parents they were
        // attached to at creation. IDs that no longer resolve are skipped.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        // The limit is shared by the whole process, so a test that lowers it must not leave it
        // lowered for the next one.
        SetColliderShapeLimit(kDefaultColliderShapeLimit);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    GameObject* MakeObject(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("physics", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        Transform& t = go->GetTransform();
        if (parent != nullptr)
            t.SetParent(parent);
        // Sets the world position after the parent, so the argument is a world position for
        // children as well.
        t.SetPosition(position);
        return go;
    }
    // Adds the component to a GameObject that is normally active, so a collider has its shape, and
    // a body its actor, as soon as this returns.
    template<class T>
    T* Add(GameObject& go)
    {
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    // Advances the simulation in steps of 0.02 seconds: Step(150) is 3 seconds.
    void Step(int count)
    {
        for (int i = 0; i < count; ++i)
            manager->Simulate(0.02f);
    }
    ManagerObject manager;
    std::vector<int32_t> objects;
};

// Reads the rotation of the actor that carries the shape. For a collider without a body this
// includes the turn that lays a capsule along its chosen axis.
physics3d::Quat KitRotation(const Collider& collider)
{
    const physics3d::Pose actor = collider.GetShape()->getActor()->getGlobalPose();
    return actor.q;
}
} // namespace

TEST_F(ComponentFixture, ShapesLiveOnAStaticActorOrOnTheNearestActiveBody)
{
    GameObject* child = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    BoxCollider* box = Add<BoxCollider>(*child);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_FALSE(box->GetShape()->getActor()->isDynamic());
    EXPECT_EQ(box->GetAttachedRigidbody(), nullptr);
    EXPECT_FLOAT_EQ(box->GetShape()->getActor()->getGlobalPose().p.y, 2.0f);

    // A body on a new parent: after the re-parenting the shape hangs on the body's actor.
    GameObject* parent = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*parent);
    child->GetTransform().SetParent(&parent->GetTransform());
    // Makes the collider look for its body again after the change of parent and move its shape if
    // the answer differs.
    box->ReattachIfRigidbodyChanged();
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetAttachedRigidbody(), body);
    EXPECT_TRUE(box->GetShape()->getActor()->isDynamic());
    // On a body's actor the shape needs a pose relative to the body. The body is at the origin, so
    // the child's z of 3 becomes the local offset.
    EXPECT_FLOAT_EQ(box->GetShape()->getLocalPose().p.z, 3.0f);

    // An inactive body is skipped: the search goes on to the next ancestor.
    GameObject* middle = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &parent->GetTransform());
    GameObject* inner = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &middle->GetTransform());
    Add<Rigidbody>(*middle);
    middle->SetActive(false);
    GameObject* leaf = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &parent->GetTransform());
    inner->GetTransform().SetParent(&leaf->GetTransform());
    SphereCollider* sphere = Add<SphereCollider>(*inner);
    EXPECT_EQ(sphere->FindNewAttachedRigidbody(nullptr), body);

    // Disabling drops the shape; enabling builds a new one.
    box->SetEnabled(false);
    EXPECT_EQ(box->GetShape(), nullptr);
    box->SetEnabled(true);
    EXPECT_NE(box->GetShape(), nullptr);
}

TEST_F(ComponentFixture, ABodyAddedAboveExistingCollidersTakesTheirShapes)
{
    GameObject* parent = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    GameObject* child = MakeObject(Vector3f(0.0f, 1.0f, 0.0f), &parent->GetTransform());
    BoxCollider* own = Add<BoxCollider>(*parent);
    BoxCollider* below = Add<BoxCollider>(*child);
    // Before the body exists the shape sits on a static actor; the checks in the loop below only
    // mean something against this starting point.
    ASSERT_NE(below->GetShape(), nullptr);
    EXPECT_FALSE(below->GetShape()->getActor()->isDynamic());
    // Added to an active GameObject: the colliders of its hierarchy are made again on the body.
    Rigidbody* body = Add<Rigidbody>(*parent);
    for (BoxCollider* collider : {own, below})
    {
        ASSERT_NE(collider->GetShape(), nullptr);
        EXPECT_EQ(collider->GetAttachedRigidbody(), body);
        // Both shapes must hang on the very same actor, so the pointers are compared, with the
        // body's actor converted to the base type the shape returns.
        EXPECT_EQ(collider->GetShape()->getActor(), static_cast<physics3d::RigidActor*>(body->GetActor()));
    }
    EXPECT_FLOAT_EQ(below->GetShape()->getLocalPose().p.y, 1.0f);
}

// No physic-material asset exists in this system: whatever the reference holds (none, an id of
// nothing, another object), the shape carries the kit's default material, and the reference
// itself is kept as stored.
TEST_F(ComponentFixture, EveryMaterialReferenceGivesTheShapeTheDefaultMaterial)
{
    physics3d::Material* fallback = GetDefaultPhysicsMaterial();
    ASSERT_NE(fallback, nullptr);
    GameObject* go = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = Add<BoxCollider>(*go);
    ASSERT_NE(box->GetShape(), nullptr);
    EXPECT_EQ(box->GetMaterial(), 0);
    EXPECT_EQ(box->GetShape()->getMaterial(), fallback);
    // Tries an ID that should name nothing, the ID of an object that is no material, and 0 for
    // none.
    for (const int32_t reference : {123456, go->GetInstanceID(), 0})
    {
        box->SetMaterial(reference);
        EXPECT_EQ(box->GetMaterial(), reference);
        ASSERT_NE(box->GetShape(), nullptr);
        EXPECT_EQ(box->GetShape()->getMaterial(), fallback) << reference;
    }
}

TEST_F(ComponentFixture, PrimitiveGeometryFollowsTheLossyScale)
{
    GameObject* go = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    go->GetTransform().SetLocalScale(Vector3f(1.0f, -1.0f, 1.0f));
    BoxCollider* box = Add<BoxCollider>(*go);
    box->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    const physics3d::Geometry& boxGeometry = box->GetShape()->getGeometry();
    EXPECT_FLOAT_EQ(boxGeometry.halfExtents.x, 1.0f);
    // Half extents use the size of the scale without its sign: 4 * |-1| / 2 = 2. The negative
    // scale shows only in the queued warning.
    EXPECT_FLOAT_EQ(boxGeometry.halfExtents.y, 2.0f);
    EXPECT_FLOAT_EQ(boxGeometry.halfExtents.z, 3.0f);
    EXPECT_TRUE(box->IsNegativeScaleWarningQueued());
    {
        // Printed once at the next step, with the collider's place in the hierarchy.
        LogCapture log;
        manager->Simulate(0.02f);
        const std::string text = std::string(BoxCollider::kNegativeScaleMessage) + " " + FormatSceneHierarchyPath(go);
        EXPECT_EQ(log.Count(text), 1u);
        EXPECT_FALSE(box->IsNegativeScaleWarningQueued());
        // The step cleared the queued warning, but the scale is still negative, so the next scale
        // change queues it again. A scale change to positive values takes it back, as checked
        // further down.
        box->ScaleChanged();
        EXPECT_TRUE(box->IsNegativeScaleWarningQueued());
    }
    go->GetTransform().SetLocalScale(Vector3f(1.0f, 1.0f, 1.0f));
    box->ScaleChanged();
    EXPECT_FALSE(box->IsNegativeScaleWarningQueued());
    // No renderer bounds are supplied here, so the reset falls back to a unit box at the origin.
    box->SmartReset();
    EXPECT_EQ(box->GetSize(), Vector3f(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(box->GetCenter(), Vector3f(0.0f, 0.0f, 0.0f));

    struct Case
    {
        Vector3f scale;
        int32_t direction;
        float radius, halfHeight;
    };
    // The radius of 0.5 grows with the larger scale across the axis and the height of 1 with the
    // scale along it. The cylinder is what is left after two caps: 4 - 2 * 0.5 = 3 gives a half
    // height of 1.5, and 3 - 1 = 2 gives 1. In the first two rows nothing is left, so the minimum
    // applies.
    const Case capsules[] = {
        {Vector3f(2.0f, 1.0f, 1.0f), 1, 1.0f, 0.5e-5f}, // radius 1, cylinder raised to 1e-5
        {Vector3f(1.0f, 1.0f, 1.0f), 0, 0.5f, 0.5e-5f},
        {Vector3f(1.0f, 4.0f, 1.0f), 1, 0.5f, 1.5f},    // height 4, cylinder 3
        {Vector3f(3.0f, 1.0f, 1.0f), 7, 0.5f, 1.0f},    // an unknown direction counts as X
    };
    for (const Case& c : capsules)
    {
        GameObject* capsuleObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
        capsuleObject->GetTransform().SetLocalScale(c.scale);
        CapsuleCollider* capsule = Add<CapsuleCollider>(*capsuleObject);
        capsule->SetDirection(c.direction);
        capsule->SetHeight(1.0f);
        const physics3d::Geometry& g = capsule->GetShape()->getGeometry();
        EXPECT_FLOAT_EQ(g.radius, c.radius) << c.direction;
        EXPECT_NEAR(g.halfHeight, c.halfHeight, 1e-6f) << c.direction;
        // The unknown direction is handled when the geometry is built; the stored value is
        // returned as it was set.
        EXPECT_EQ(capsule->GetDirection(), c.direction);
    }

    GameObject* sphereObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    sphereObject->GetTransform().SetLocalScale(Vector3f(1.0f, 3.0f, 2.0f));
    // A sphere cannot be stretched, so the largest of the three scales applies: 0.5 * 3 = 1.5.
    EXPECT_FLOAT_EQ(Add<SphereCollider>(*sphereObject)->GetShape()->getGeometry().radius, 1.5f);

    // A Z capsule turns +90 degrees about Y; a Y capsule -90 degrees about Z.
    GameObject* zObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    CapsuleCollider* z = Add<CapsuleCollider>(*zObject);
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn shows as 0.7071
    // with the sign of the turn. The capsule has its default direction here, which is Y.
    EXPECT_NEAR(KitRotation(*z).z, -0.70710677f, 1e-6f);
    z->SetDirection(2);
    EXPECT_NEAR(KitRotation(*z).y, 0.70710677f, 1e-6f);
    EXPECT_NEAR(KitRotation(*z).w, 0.70710677f, 1e-6f);

    // World bounds: a box of size (2, 4, 6) turned a quarter about Y swaps its X and Z.
    GameObject* turned = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    turned->GetTransform().SetRotation(AxisAngleToQuaternion(Vector3f(0.0f, 1.0f, 0.0f), 1.5707964f));
    BoxCollider* turnedBox = Add<BoxCollider>(*turned);
    turnedBox->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    Vector3f center, extents;
    turnedBox->GetBounds(center, extents);
    EXPECT_NEAR(center.y, 2.0f, 1e-4f);
    // The size of 6 along Z now points along X, so the extent there is 3, and the size of 2 gives
    // 1 along Z.
    EXPECT_NEAR(extents.x, 3.0f, 1e-4f);
    EXPECT_NEAR(extents.y, 2.0f, 1e-4f);
    EXPECT_NEAR(extents.z, 1.0f, 1e-4f);

    // A centre change moves the static actor, not the geometry.
    BoxCollider* moved = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 1.0f, 0.0f)));
    moved->SetCenter(Vector3f(0.0f, 2.0f, 0.0f));
    // The object's y of 1 plus the centre's 2.
    EXPECT_FLOAT_EQ(moved->GetShape()->getActor()->getGlobalPose().p.y, 3.0f);
    EXPECT_FLOAT_EQ(moved->GetShape()->getGeometry().halfExtents.y, 0.5f);
}

TEST_F(ComponentFixture, ShapeFlagsFilterWordsAndThePairFilter)
{
    GameObject* go = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    go->SetLayer(5);
    BoxCollider* box = Add<BoxCollider>(*go);
    const physics3d::FilterData data = box->GetShape()->getSimulationFilterData();
    // The layer is kept in the low byte of word 0, and with nothing above it the whole word equals
    // the layer.
    EXPECT_EQ(data.word0, 5u);
    EXPECT_EQ(data.word2, kFilterStaticActor);
    EXPECT_EQ(ColliderFromFilterData(data), box);
    // The simulation and the query filter data both lead back to the collider, so callbacks of
    // either kind can find it.
    EXPECT_EQ(ColliderFromFilterData(box->GetShape()->getQueryFilterData()), box);
    EXPECT_EQ(box->GetShape()->getFlags(), physics3d::kShapeSimulation | physics3d::kShapeSceneQuery);
    box->SetIsTrigger(true);
    // A trigger swaps the simulation flag for the trigger flag but keeps the scene query flag, so
    // queries can still find it.
    EXPECT_EQ(box->GetShape()->getFlags(), physics3d::kShapeSceneQuery | physics3d::kShapeTrigger);

    // Builds filter data with just the two words the pair filter cases vary; the others keep their
    // defaults.
    auto words = [](uint32_t w0, uint32_t w2) {
        physics3d::FilterData d;
        d.word0 = w0;
        d.word2 = w2;
        return d;
    };
    struct Case
    {
        bool trigger0;
        physics3d::FilterData a;
        bool trigger1;
        physics3d::FilterData b;
        int result, flags;
    };
    // Separates layers 3 and 4 in the matrix, which is the reason the sixth row is suppressed.
    manager->IgnoreCollision(3, 4, true);
    // Word 0 above its low byte holds contact report bits, which appear in the expected flags
    // moved down by eight: 0x21C00 gives 0x21C. Rows three to five differ in how the 0x801 part is
    // earned: by a static partner in row three, and by the extra bit 8 against a moving one in row
    // five.
    const Case cases[] = {
        {false, words(0, 1), false, words(0, 2), 0, 0x401},
        {true, words(0x21400, 1), false, words(0, 2), 0, 0x414 | 0x214},
        {false, words(0, 1), false, words(0x21C00, 2 | 4), 0, 0x401 | 0x801 | 0x21C},
        {false, words(0, 2), false, words(0, 2 | 4), 0, 0x401},       // continuous only against statics
        {false, words(0, 2), false, words(0, 2 | 4 | 8), 0, 0x401 | 0x801},
        {false, words(3, 1), false, words(4, 2), kPairFilterSuppress, -1},
        {false, words(0, 1), false, words(0, 2 | 0x10), kPairFilterSuppress, -1},
    };
    for (const Case& c : cases)
    {
        // Starts at -1 so that the suppressed rows can show that the filter leaves the flags
        // untouched.
        int flags = -1;
        EXPECT_EQ(ColliderPairFilter(c.trigger0, c.a, c.trigger1, c.b, flags), c.result);
        EXPECT_EQ(flags, c.flags);
    }
    EXPECT_EQ(ContactReportBits(0), 0u);
}

TEST_F(ComponentFixture, TheShapeLimitStopsTheNextCollider)
{
    // The limit is set from the number of shapes that exist now, so exactly one more fits whatever
    // other shapes are alive.
    SetColliderShapeLimit(uint32_t(physics3d::Physics::getNbShapes() + 1));
    LogCapture log;
    BoxCollider* first = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_NE(first->GetShape(), nullptr);
    BoxCollider* second = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(second->GetShape(), nullptr);
    // The refused collider still exists as a component but has no shape, so code that uses
    // GetShape has to allow for null.
    EXPECT_GE(log.Count(kLimitMessage), 1u);
    EXPECT_EQ(log.Count(kLimitMessage), log.Levels().size()) << "the limit logs nothing else";
}

TEST_F(ComponentFixture, ANaNTransformKeepsThePreviousLocalPose)
{
    GameObject* parent = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    // The body makes the child's offset a local pose on the shape. On a static actor the offset
    // would lie in the actor's pose instead, and the last check would have nothing to look at.
    Add<Rigidbody>(*parent);
    GameObject* child = MakeObject(Vector3f(0.0f, 1.0f, 0.0f), &parent->GetTransform());
    BoxCollider* box = Add<BoxCollider>(*child);
    ASSERT_NE(box->GetShape(), nullptr);
    LogCapture log;
    child->GetTransform().SetLocalPosition(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f));
    // Called twice to show that the message is logged each time and not only for the first bad
    // transform.
    box->TransformChanged(false);
    box->TransformChanged(false);
    const std::string text = std::string("Infinity or NaN floating point numbers appear when calculating the transform "
                                         "matrix for a Collider. ") +
                             FormatSceneHierarchyPath(child);
    EXPECT_EQ(log.Count(text), 2u);
    // The bad pose is thrown away as a whole, so the shape keeps the y of 1 from before the
    // change.
    EXPECT_FLOAT_EQ(box->GetShape()->getLocalPose().p.y, 1.0f);
}

TEST_F(ComponentFixture, RigidbodySettings)
{
    GameObject* go = MakeObject(Vector3f(0.0f, 10.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*go);
    ASSERT_NE(body->GetActor(), nullptr);
    EXPECT_TRUE(body->IsInScene());

    body->SetConstraints(Rigidbody::kFreezePositionY);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    // The frozen component is removed as the velocity is set, without waiting for a step.
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 0.0f, 3.0f));
    body->SetConstraints(0);

    // Velocity change with mass 4: four times the impulse.
    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    body->SetMass(4.0f);
    body->SetUseGravity(false);
    body->AddForce(Vector3f(1.0f, 0.0f, 0.0f), Rigidbody::kVelocityChange);
    Step(1);
    // The velocity changes by exactly 1 whatever the mass: the impulse of 4 divided by the mass of
    // 4. Gravity is off, so nothing else acts on the body.
    EXPECT_NEAR(body->GetVelocity().x, 1.0f, 1e-4f);

    LogCapture log;
    // The rotation's length may be slightly off 1: 1.005 passes without a message and 1.02 is
    // reported. The same log is used for both, so the count goes from 0 to 1.
    body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.005f));
    EXPECT_EQ(log.Count(Rigidbody::kRotationMessage), 0u);
    body->SetRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.02f));
    EXPECT_EQ(log.Count(Rigidbody::kRotationMessage), 1u);

    // A kinematic body moved by its Transform gets the pose as target once.
    body->SetIsKinematic(true);
    go->GetTransform().SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    body->SyncFromTransform(false);
    physics3d::Pose target;
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(target.p.y, 3.0f);
    // The step uses up the target, so the next query finds none.
    Step(1);
    EXPECT_FALSE(body->GetActor()->getKinematicTarget(target));
    body->SyncFromTransform(false);
    EXPECT_FALSE(body->GetActor()->getKinematicTarget(target)) << "an equal pose is not sent again";
}

TEST_F(ComponentFixture, TheMassUpdateTakesTheInertiaFromTheSolidShapes)
{
    struct Case
    {
        const char* name;
        int shape; // 0 none, 1 trigger box, 2 solid box
        int32_t constraints;
        Vector3f inertia;
    };
    // A 1 x 2 x 3 box of mass 6: m / 12 (b² + c²) about each axis.
    const Case cases[] = {
        {"no shape", 0, 0, Vector3f(1.0f, 1.0f, 1.0f)},
        {"trigger only", 1, 0, Vector3f(1.0f, 1.0f, 1.0f)},
        {"solid box", 2, 0, Vector3f(6.5f, 5.0f, 2.5f)},
        {"solid box, rotation Y frozen", 2, Rigidbody::kFreezeRotationY, Vector3f(6.5f, 0.0f, 2.5f)},
        {"no shape, rotation X and Z frozen", 0, Rigidbody::kFreezeRotationX | Rigidbody::kFreezeRotationZ,
         Vector3f(0.0f, 1.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody* body = Add<Rigidbody>(*go);
        if (c.shape != 0)
        {
            BoxCollider* box = Add<BoxCollider>(*go);
            box->SetSize(Vector3f(1.0f, 2.0f, 3.0f));
            // The size is set for both kinds of box, so the trigger row differs from the solid one
            // only in this flag.
            box->SetIsTrigger(c.shape == 1);
        }
        body->SetConstraints(c.constraints);
        // The mass comes last, when shapes and constraints are in place, so the tensor read below
        // reflects all of them.
        body->SetMass(6.0f);
        // For the solid box m / 12 is 0.5, so X is 0.5 * (4 + 9) = 6.5, Y is 0.5 * (1 + 9) = 5 and
        // Z is 0.5 * (1 + 4) = 2.5. Without a solid shape each axis has 1. A frozen rotation axis
        // shows as 0 in either case.
        const physics3d::Vec3 inertia = body->GetActor()->getMassSpaceInertiaTensor();
        EXPECT_NEAR(inertia.x, c.inertia.x, 1e-4f) << c.name;
        EXPECT_NEAR(inertia.y, c.inertia.y, 1e-4f) << c.name;
        EXPECT_NEAR(inertia.z, c.inertia.z, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(body->GetActor()->getMass(), 6.0f) << c.name;
        go->SetActive(false);
    }
}

TEST_F(ComponentFixture, FrozenAxesHoldThroughTheStepWhileFreeAxesMove)
{
    struct Case
    {
        const char* name;
        int32_t constraints;
    };
    const Case cases[] = {
        {"position X", Rigidbody::kFreezePositionX},
        {"position Y", Rigidbody::kFreezePositionY},
        {"position Z", Rigidbody::kFreezePositionZ},
        {"rotation X", Rigidbody::kFreezeRotationX},
        {"rotation Y", Rigidbody::kFreezeRotationY},
        {"rotation Z", Rigidbody::kFreezeRotationZ},
        {"all rotation", Rigidbody::kFreezeRotation},
        {"position X and rotation Z", Rigidbody::kFreezePositionX | Rigidbody::kFreezeRotationZ},
    };
    const Vector3f start(1.0f, 2.0f, 3.0f);
    for (const Case& c : cases)
    {
        GameObject* go = MakeObject(start);
        Rigidbody* body = Add<Rigidbody>(*go);
        Add<BoxCollider>(*go);
        body->SetUseGravity(false);
        body->SetConstraints(c.constraints);
        physics3d::RigidDynamic& actor = *body->GetActor();
        // A force off the centre pushes along and turns about every axis.
        for (int i = 0; i < 10; ++i)
        {
            // The centre is read again before each push, so the force keeps the same offset while
            // the body moves. The offset (0.5, -0.5, 0.5) with the force (3, 4, -5) gives a torque
            // of (0.5, 4, 3.5), which is not zero about any axis.
            const physics3d::Vec3 centre = actor.getGlobalPose().p;
            actor.addForceAtPosition(physics3d::Vec3{3.0f, 4.0f, -5.0f},
                                     physics3d::Vec3{centre.x + 0.5f, centre.y - 0.5f, centre.z + 0.5f});
            Step(1);
        }
        Vector3f position;
        Quaternionf rotation;
        go->GetTransform().GetPositionAndRotation(position, rotation);
        // Turns the angular velocity from world space into the body's own frame, because the
        // frozen rotation axes are the body's. For a body that has turned, the world components
        // would mix frozen and free axes.
        const Vector3f angular = RotateVectorByQuat(Conjugate(rotation), body->GetAngularVelocity());
        const int32_t positionBits[3] = {Rigidbody::kFreezePositionX, Rigidbody::kFreezePositionY,
                                         Rigidbody::kFreezePositionZ};
        const int32_t rotationBits[3] = {Rigidbody::kFreezeRotationX, Rigidbody::kFreezeRotationY,
                                         Rigidbody::kFreezeRotationZ};
        for (int axis = 0; axis < 3; ++axis)
        {
            if ((c.constraints & positionBits[axis]) != 0)
            {
                EXPECT_NEAR(position[axis], start[axis], 1e-5f) << c.name << " axis " << axis;
                EXPECT_EQ(body->GetVelocity()[axis], 0.0f) << c.name << " axis " << axis;
            }
            else
            {
                // Free axes must really move; otherwise a body that did nothing at all would pass
                // the checks on the frozen ones.
                EXPECT_GT(std::fabs(position[axis] - start[axis]), 0.01f) << c.name << " axis " << axis;
            }
            if ((c.constraints & rotationBits[axis]) != 0)
            {
                EXPECT_NEAR(angular[axis], 0.0f, 1e-4f) << c.name << " axis " << axis;
            }
            else
            {
                EXPECT_GT(std::fabs(angular[axis]), 0.01f) << c.name << " axis " << axis;
            }
        }
        // Applies only when all three rotation bits are set. The absolute value is used because a
        // quaternion and its negative are the same rotation.
        if ((c.constraints & Rigidbody::kFreezeRotation) == Rigidbody::kFreezeRotation)
        {
            EXPECT_NEAR(std::fabs(rotation.w), 1.0f, 1e-5f) << c.name << ": the body did not turn";
        }
        // Takes the body out of the scene, since the next case starts at the same place and the
        // two would collide.
        go->SetActive(false);
    }
}

TEST_F(ComponentFixture, ABodyDroppedOntoABoxComesToRestOnItsTop)
{
    GameObject* ground = MakeObject(Vector3f(0.0f, -0.5f, 0.0f));
    // The ground is centred at y -0.5 and 1 thick, so its top is at 0 and the unit box dropped on
    // it must settle with its centre at 0.5.
    Add<BoxCollider>(*ground)->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    GameObject* ball = MakeObject(Vector3f(0.0f, 5.0f, 0.0f));
    Add<Rigidbody>(*ball);
    Add<BoxCollider>(*ball);
    // Three simulated seconds, which has to cover both the fall of 4.5 units and the settling.
    Step(150);
    EXPECT_NEAR(ball->GetTransform().GetPosition().y, 0.5f, 0.01f);
}

TEST_F(ComponentFixture, DepthListsFileBodiesByHierarchyDepth)
{
    GameObject* root = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*root);
    EXPECT_TRUE(manager->HasRigidbodyInDepthList(0, *body));
    LogCapture log;
    // The depth is set directly, which avoids building a hierarchy of that many levels. 62 is
    // filed without complaint; 63 is still filed, but with the message.
    manager->SetRigidbodyDepth(body->GetDepthLink(), 62);
    EXPECT_EQ(log.Count(kDepthMessage), 0u);
    EXPECT_TRUE(manager->HasRigidbodyInDepthList(62, *body));
    manager->SetRigidbodyDepth(body->GetDepthLink(), 63);
    EXPECT_EQ(log.Count(kDepthMessage), 1u);
    EXPECT_TRUE(manager->HasRigidbodyInDepthList(63, *body));
    // A body is in one list at a time: filing it under the new depth takes it out of the old one.
    EXPECT_FALSE(manager->HasRigidbodyInDepthList(62, *body));
}

TEST_F(ComponentFixture, RaycastsFilterTriggersLayersAndBodies)
{
    // The ray runs down through the trigger sphere first and then the floor, so which of them is
    // reported shows how the triggers were treated.
    const Ray3 down{Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)};
    GameObject* floor = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    Add<BoxCollider>(*floor)->SetSize(Vector3f(4.0f, 1.0f, 4.0f));
    GameObject* triggerObject = MakeObject(Vector3f(0.0f, 5.0f, 0.0f));
    Add<SphereCollider>(*triggerObject)->SetIsTrigger(true);

    RaycastHit hit{};
    ASSERT_TRUE(PhysicsQuery::Raycast(down, hit, std::numeric_limits<float>::infinity(), -1, kQueryTriggerCollide));
    EXPECT_EQ(hit.collider->GetGameObjectPtr(), triggerObject);
    EXPECT_EQ(hit.faceID, -1);
    // The sphere's top is at 5 + 0.5, which is 4.5 below the ray's start at 10.
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    ASSERT_TRUE(PhysicsQuery::Raycast(down, hit, 100.0f, -1, kQueryTriggerIgnore));
    EXPECT_EQ(hit.collider->GetGameObjectPtr(), floor);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
    // With the global setting off, a query that defers to it must pass through the trigger and
    // find the floor.
    manager->SetQueriesHitTriggers(false);
    ASSERT_TRUE(PhysicsQuery::Raycast(down, hit, 100.0f, -1, kQueryTriggerUseGlobal));
    EXPECT_EQ(hit.collider->GetGameObjectPtr(), floor);
    ASSERT_TRUE(PhysicsQuery::Raycast(down, hit, 100.0f, -1, 9)) << "an unknown interaction counts as 0";
    EXPECT_EQ(hit.collider->GetGameObjectPtr(), floor);

    // Masked layers pass through.
    floor->SetLayer(8);
    // The new layer must reach the shape's query data straight away, since no sync or step comes
    // before the raycasts.
    EXPECT_EQ(floor->QueryComponent<BoxCollider>()->GetShape()->getQueryFilterData().word0 & 0xFF, 8u);
    // The mask leaves out layer 8 only, and the trigger is ignored too, so nothing on the ray is
    // left to hit.
    EXPECT_FALSE(PhysicsQuery::RaycastTest(down, 100.0f, ~(1 << 8), kQueryTriggerIgnore));
    EXPECT_TRUE(PhysicsQuery::RaycastTest(down, 100.0f, 1 << 8, kQueryTriggerIgnore));

    // An origin inside a box does not report it, but reports what lies further on.
    const Ray3 inside{Vector3f(0.0f, 0.2f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f)};
    const std::vector<RaycastHit>& all = PhysicsQuery::RaycastAll(inside, 100.0f, -1, kQueryTriggerCollide);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].collider->GetGameObjectPtr(), triggerObject);

    // A body that does not detect collisions is invisible; a child collider's hit names the body.
    GameObject* bodyObject = MakeObject(Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*bodyObject);
    body->SetUseGravity(false);
    GameObject* child = MakeObject(Vector3f(5.0f, 0.0f, 0.0f), &bodyObject->GetTransform());
    Add<BoxCollider>(*child);
    // A ray at x 5 is clear of the floor, which ends at x 2, so only the child's box can be hit.
    const Ray3 side{Vector3f(5.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f)};
    ASSERT_TRUE(PhysicsQuery::Raycast(side, hit, 100.0f, -1, kQueryTriggerIgnore));
    EXPECT_EQ(PhysicsQuery::GetHitGameObject(hit), bodyObject);
    body->SetDetectCollisions(false);
    EXPECT_FALSE(PhysicsQuery::RaycastTest(side, 100.0f, -1, kQueryTriggerIgnore));
}

TEST_F(ComponentFixture, RaycastAllReportsEveryColliderAndOverlapBoxHonoursTheMask)
{
    // The boxes stand at x 2, 4 and so on up to 400, each 1 wide, so they do not touch and the ray
    // crosses every one of them.
    for (int i = 0; i < 200; ++i)
        Add<BoxCollider>(*MakeObject(Vector3f(float(i) * 2.0f + 2.0f, 0.0f, 0.0f)));
    const Ray3 ray{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 0.0f, 0.0f)};
    EXPECT_EQ(PhysicsQuery::RaycastAll(ray, std::numeric_limits<float>::infinity(), -1, 0).size(), 200u);

    // OverlapBox reports through a visitor and returns no list, so the test needs one that counts
    // the calls.
    struct Counter : IColliderVisitor
    {
        void Visit(Collider&) override { ++count; }
        int count = 0;
    };
    GameObject* layered = MakeObject(Vector3f(0.0f, 5.0f, 0.0f));
    layered->SetLayer(9);
    Add<BoxCollider>(*layered);
    Counter all, masked;
    // The query box covers x -3 to 3 and y 0 to 6. The row's first box at x 2 reaches up to y 0.5
    // and is inside, while the second begins at x 3.5 and is not.
    PhysicsQuery::OverlapBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(3.0f, 3.0f, 1.0f), Quaternionf(0, 0, 0, 1), -1, 0, all);
    PhysicsQuery::OverlapBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(3.0f, 3.0f, 1.0f), Quaternionf(0, 0, 0, 1), 1 << 9, 0,
                             masked);
    EXPECT_EQ(all.count, 2); // the layered box and the first of the row
    EXPECT_EQ(masked.count, 1);
    // The trigger interaction applies as well.
    layered->QueryComponent<BoxCollider>()->SetIsTrigger(true);
    Counter ignoring, hitting;
    PhysicsQuery::OverlapBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(3.0f, 3.0f, 1.0f), Quaternionf(0, 0, 0, 1), -1,
                             kQueryTriggerIgnore, ignoring);
    PhysicsQuery::OverlapBox(Vector3f(0.0f, 3.0f, 0.0f), Vector3f(3.0f, 3.0f, 1.0f), Quaternionf(0, 0, 0, 1), -1,
                             kQueryTriggerCollide, hitting);
    // Only the layered box became a trigger, so ignoring triggers leaves the one from the row.
    EXPECT_EQ(ignoring.count, 1);
    EXPECT_EQ(hitting.count, 2);
}

TEST_F(ComponentFixture, WakingRulesAndReactivation)
{
    GameObject* go = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*go);
    Add<BoxCollider>(*go);
    struct Case
    {
        const char* name;
        void (*setUp)(Rigidbody&);
        void (*change)(Rigidbody&);
        bool wakes;
    };
    // Changes that can set a resting body in motion wake it: a real force, a released constraint,
    // gravity switched on. A zero force, an added constraint or gravity switched off lets it
    // sleep. The lambdas capture nothing, so they convert to the plain function pointers of Case.
    const Case cases[] = {
        {"zero force", [](Rigidbody&) {}, [](Rigidbody& b) { b.AddForce(Vector3f(0.0f, 0.0f, 0.0f), 0); }, false},
        {"force", [](Rigidbody&) {}, [](Rigidbody& b) { b.AddForce(Vector3f(0.0f, 1.0f, 0.0f), 0); }, true},
        {"constraints 0x10 to 0", [](Rigidbody& b) { b.SetConstraints(0x10); }, [](Rigidbody& b) { b.SetConstraints(0); }, true},
        {"constraints 0 to 0x10", [](Rigidbody& b) { b.SetConstraints(0); }, [](Rigidbody& b) { b.SetConstraints(0x10); }, false},
        {"gravity off", [](Rigidbody& b) { b.SetUseGravity(true); }, [](Rigidbody& b) { b.SetUseGravity(false); }, false},
        {"gravity on", [](Rigidbody& b) { b.SetUseGravity(false); }, [](Rigidbody& b) { b.SetUseGravity(true); }, true},
    };
    for (const Case& c : cases)
    {
        c.setUp(*body);
        // Put to sleep after the set-up, because the set-up change may itself wake the body. The
        // assertion that follows makes sure each case really starts asleep.
        body->GetActor()->putToSleep();
        ASSERT_TRUE(body->IsSleeping()) << c.name;
        c.change(*body);
        EXPECT_EQ(!body->IsSleeping(), c.wakes) << c.name;
    }

    // Deactivation keeps the actor outside the scene; re-activation restores its state.
    body->SetUseGravity(false);
    body->SetVelocity(Vector3f(1.0f, 2.0f, 3.0f));
    body->SetAngularVelocity(Vector3f(0.0f, 0.5f, 0.0f));
    // These two values are set on the kit's actor and not through the component, so they are still
    // there after re-activation only if the actor's own state was kept or carried over.
    body->GetActor()->setSolverIterationCounts(17, 3);
    body->GetActor()->setSleepThreshold(0.25f);
    go->SetActive(false);
    EXPECT_FALSE(body->IsInScene());
    go->SetActive(true);
    ASSERT_TRUE(body->IsInScene());
    // No step runs in between, so the velocities must match exactly and not just closely.
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(body->GetAngularVelocity().y, 0.5f);
    int position = 0, velocity = 0;
    body->GetActor()->getSolverIterationCounts(position, velocity);
    EXPECT_EQ(position, 17);
    EXPECT_EQ(velocity, 3);
    EXPECT_FLOAT_EQ(body->GetActor()->getSleepThreshold(), 0.25f);
    EXPECT_NE(go->QueryComponent<BoxCollider>()->GetShape(), nullptr);
    // The collider comes back together with the GameObject and must find the same body again, not
    // end up on a static actor.
    EXPECT_EQ(go->QueryComponent<BoxCollider>()->GetAttachedRigidbody(), body);
}

TEST_F(ComponentFixture, SyncTransformsPushesMovedCollidersAndBodies)
{
    GameObject* wall = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = Add<BoxCollider>(*wall);
    // The manager counts colliders by the GameObject's instance ID, so the wall's one box gives 1.
    EXPECT_EQ(manager->GetRegisteredColliderCount(wall->GetInstanceID()), 1);
    GameObject* mover = MakeObject(Vector3f(5.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*mover);
    body->SetUseGravity(false);

    wall->GetTransform().SetPosition(Vector3f(0.0f, 3.0f, 0.0f));
    wall->GetTransform().SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
    mover->GetTransform().SetPosition(Vector3f(5.0f, 7.0f, 0.0f));
    // Nothing reaches the kit before the sync.
    EXPECT_FLOAT_EQ(box->GetShape()->getActor()->getGlobalPose().p.y, 0.0f);
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(box->GetShape()->getActor()->getGlobalPose().p.y, 3.0f);
    // The default size of 1 times the new scale of 2, halved. The sync has to rebuild the geometry
    // for this, not only move the actor.
    EXPECT_FLOAT_EQ(box->GetShape()->getGeometry().halfExtents.x, 1.0f);
    EXPECT_FLOAT_EQ(body->GetActor()->getGlobalPose().p.y, 7.0f);

    // A step's own write-back is not read back as a change.
    body->SetVelocity(Vector3f(0.0f, 1.0f, 0.0f));
    manager->Simulate(0.02f);
    // Taken from the Transform after the step, so the comparison below is between what was written
    // back and what the actor holds.
    const float after = mover->GetTransform().GetPosition().y;
    EXPECT_GT(after, 7.0f);
    body->SetVelocity(Vector3f(0.0f, 0.0f, 0.0f));
    manager->SyncTransforms();
    EXPECT_FLOAT_EQ(body->GetActor()->getGlobalPose().p.y, after);

    // The registry counts the GameObject's colliders while enabled.
    Add<SphereCollider>(*wall);
    EXPECT_EQ(manager->GetRegisteredColliderCount(wall->GetInstanceID()), 2);
    box->SetEnabled(false);
    // A disabled collider leaves the count, and the sphere beside it stays.
    EXPECT_EQ(manager->GetRegisteredColliderCount(wall->GetInstanceID()), 1);
}

TEST_F(ComponentFixture, IgnoringAColliderOrALayerPairLetsABodyFallThrough)
{
    GameObject* ground = MakeObject(Vector3f(0.0f, -0.5f, 0.0f));
    BoxCollider* floor = Add<BoxCollider>(*ground);
    floor->SetSize(Vector3f(10.0f, 1.0f, 10.0f));
    GameObject* ball = MakeObject(Vector3f(0.0f, 0.5f, 0.0f));
    Add<Rigidbody>(*ball);
    SphereCollider* sphere = Add<SphereCollider>(*ball);
    Step(20);
    // The ball first has to rest on the floor; only then does falling through later prove that the
    // ignore took effect, and that it also ends a contact that already exists.
    EXPECT_NEAR(ball->GetTransform().GetPosition().y, 0.5f, 0.02f);
    // One-sided lists: a symmetric ignore sets both.
    sphere->IgnoreCollisionWith(*floor, true);
    floor->IgnoreCollisionWith(*sphere, true);
    Step(20);
    EXPECT_LT(ball->GetTransform().GetPosition().y, 0.0f);

    // Layers the matrix separates, after a layer change.
    GameObject* second = MakeObject(Vector3f(3.0f, 0.5f, 0.0f));
    Add<Rigidbody>(*second);
    Add<SphereCollider>(*second);
    Step(20);
    EXPECT_NEAR(second->GetTransform().GetPosition().y, 0.5f, 0.02f);
    // The ground and the ball are both on layer 0 until the next line moves the ball to 6.
    // Changing the layer must refilter a pair that is already touching.
    manager->IgnoreCollision(0, 6, true);
    second->SetLayer(6);
    Step(20);
    EXPECT_LT(second->GetTransform().GetPosition().y, 0.0f);
}

TEST_F(ComponentFixture, ThePairIgnoreTestReadsTheCollidersOfBothFilterData)
{
    BoxCollider* a = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f)));
    BoxCollider* b = Add<BoxCollider>(*MakeObject(Vector3f(5.0f, 0.0f, 0.0f)));
    a->IgnoreCollisionWith(*b, true);
    // Filter data that belongs to no collider. Paired with either side, it must give "not ignored"
    // and not fail.
    const physics3d::FilterData none{};
    const physics3d::FilterData& dataA = a->GetShape()->getSimulationFilterData();
    const physics3d::FilterData& dataB = b->GetShape()->getSimulationFilterData();
    // Holds pointers to the filter data, so that the failure text can name each side by comparing
    // addresses.
    struct Row
    {
        const physics3d::FilterData* first;
        const physics3d::FilterData* second;
        bool ignored;
    };
    // The lists are one-sided: only the first collider's list is read.
    const Row rows[] = {{&dataA, &dataB, true}, {&dataB, &dataA, false}, {&dataA, &none, false},
                        {&none, &dataB, false}, {&none, &none, false}, {&dataA, &dataA, false}};
    for (const Row& row : rows)
        EXPECT_EQ(PhysicsManager::IsPairIgnored(*row.first, *row.second), row.ignored)
            << (row.first == &dataA ? "a" : row.first == &dataB ? "b" : "none") << " / "
            << (row.second == &dataA ? "a" : row.second == &dataB ? "b" : "none");
    // The ignore list belongs to the collider, so the filter data taken earlier gives the new
    // answer without being fetched again.
    a->IgnoreCollisionWith(*b, false);
    EXPECT_FALSE(PhysicsManager::IsPairIgnored(dataA, dataB));
}

// Needs no fixture, because the conversion is a static function that works on its arguments alone,
// with the mass passed in as 4.
TEST(RigidbodyForceModes, TheKitGetsAForceOrAnImpulseScaledByTheMassWhereTheModeAsks)
{
    struct Row
    {
        int32_t mode;
        Rigidbody::KitForceMode kitMode;
        float factor;
    };
    // Velocity change and acceleration do not depend on mass, so their vectors are multiplied by 4
    // to cancel the kit's division by mass. Modes that are not known, below, between or above the
    // named ones, count as a plain force.
    const Row rows[] = {{Rigidbody::kForce, Rigidbody::kKitForce, 1.0f},
                        {Rigidbody::kImpulse, Rigidbody::kKitImpulse, 1.0f},
                        {Rigidbody::kVelocityChange, Rigidbody::kKitImpulse, 4.0f},
                        {3, Rigidbody::kKitForce, 1.0f},
                        {4, Rigidbody::kKitForce, 1.0f},
                        {Rigidbody::kAcceleration, Rigidbody::kKitForce, 4.0f},
                        {-1, Rigidbody::kKitForce, 1.0f},
                        {6, Rigidbody::kKitForce, 1.0f}};
    const Vector3f force(1.0f, -2.0f, 3.0f);
    for (const Row& row : rows)
    {
        // Start from the other answer, so that a conversion that leaves the mode alone fails.
        Rigidbody::KitForceMode kitMode =
            row.kitMode == Rigidbody::kKitForce ? Rigidbody::kKitImpulse : Rigidbody::kKitForce;
        Vector3f kitForce;
        Rigidbody::ConvertForceMode(force, row.mode, 4.0f, kitMode, kitForce);
        EXPECT_EQ(kitMode, row.kitMode) << "mode " << row.mode;
        EXPECT_EQ(kitForce, force * row.factor) << "mode " << row.mode;
    }
}

TEST_F(ComponentFixture, KinematicTargetsReplaceOnlyThePositionOrTheRotation)
{
    GameObject* go = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    Rigidbody* body = Add<Rigidbody>(*go);
    body->SetIsKinematic(true);
    physics3d::Pose target;
    ASSERT_FALSE(body->GetActor()->getKinematicTarget(target));
    // Without a pending target the current pose is the base.
    body->SetKinematicTargetPosition(Vector3f(4.0f, 5.0f, 6.0f));
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(target.p.x, 4.0f);
    EXPECT_FLOAT_EQ(target.q.w, 1.0f);
    // A pending target keeps its position when only the rotation changes.
    const Quaternionf turned(0.0f, 0.70710677f, 0.0f, 0.70710677f);
    body->SetKinematicTargetRotation(turned);
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    EXPECT_FLOAT_EQ(target.p.x, 4.0f);
    EXPECT_FLOAT_EQ(target.p.z, 6.0f);
    EXPECT_FLOAT_EQ(target.q.y, turned.y);
    EXPECT_FLOAT_EQ(target.q.w, turned.w);
    // MoveRotation reaches the same target step.
    body->MoveRotation(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(body->GetActor()->getKinematicTarget(target));
    // The position of the pending target survives this way of setting the rotation too: y is still
    // 5 and has not gone back to the body's 2.
    EXPECT_FLOAT_EQ(target.p.y, 5.0f);
    EXPECT_FLOAT_EQ(target.q.w, 1.0f);
}

namespace
{
// What TestRendererBounds answers with. A test sets both values before it resets a collider.
AABB g_RendererBounds;
bool g_HasRenderer = false;
// Writes the bounds even when it reports no renderer, so the return value alone decides whether
// they may be used.
bool TestRendererBounds(const GameObject&, bool, AABB& bounds)
{
    bounds = g_RendererBounds;
    return g_HasRenderer;
}
} // namespace

TEST_F(ComponentFixture, SmartResetFitsThePrimitivesToTheRendererBounds)
{
    // The function is installed for the whole process, so the test puts null back at its end.
    SetRendererLocalBoundsFunction(&TestRendererBounds);
    struct Case
    {
        bool hasRenderer;
        Vector3f center, extent;
        Vector3f boxSize;
        float sphereRadius, capsuleRadius, capsuleHeight;
        Vector3f fittedCenter;
        float controllerRadius, controllerHeight;
    };
    // Extents are half sizes. In the second row (1, 2, 0.5) gives a box of (2, 4, 1), a sphere of
    // the largest extent 2, and a capsule of radius 1 and height 4. The controller has no fitted
    // centre, so its half height is 1 + 2 = 3 and its height 6.
    const Case cases[] = {
        {false, Vector3f(0, 0, 0), Vector3f(0, 0, 0), Vector3f(1, 1, 1), 0.5f, 0.5f, 1.0f, Vector3f(0, 0, 0), 0.5f,
         2.0f},
        {true, Vector3f(0, 1, 0), Vector3f(1, 2, 0.5f), Vector3f(2, 4, 1), 2.0f, 1.0f, 4.0f, Vector3f(0, 1, 0), 1.0f,
         6.0f},
        {true, Vector3f(0.5f, 0, 0), Vector3f(0.25f, 0.5f, 3), Vector3f(0.5f, 1, 6), 3.0f, 3.0f, 1.0f,
         Vector3f(0.5f, 0, 0), 3.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        g_HasRenderer = c.hasRenderer;
        g_RendererBounds = AABB(c.center, c.extent);
        GameObject* go = MakeObject(Vector3f(0, 0, 0));
        auto* box = Add<BoxCollider>(*go);
        auto* sphere = Add<SphereCollider>(*go);
        auto* capsule = Add<CapsuleCollider>(*go);
        box->SmartReset();
        sphere->SmartReset();
        capsule->SmartReset();
        EXPECT_EQ(box->GetSize(), c.boxSize) << c.hasRenderer;
        EXPECT_EQ(box->GetCenter(), c.fittedCenter);
        EXPECT_FLOAT_EQ(sphere->GetRadius(), c.sphereRadius);
        EXPECT_EQ(sphere->GetCenter(), c.fittedCenter);
        EXPECT_FLOAT_EQ(capsule->GetRadius(), c.capsuleRadius);
        EXPECT_FLOAT_EQ(capsule->GetHeight(), c.capsuleHeight);
        EXPECT_EQ(capsule->GetCenter(), c.fittedCenter);
        // The capsule stays along Y even in the third row, where Z is by far the longest side and
        // becomes the radius of 3.
        EXPECT_EQ(capsule->GetDirection(), 1);
        // The controller reaches out to the far corner of the bounds.
        auto* controller = Add<CharacterController>(*MakeObject(Vector3f(20, 0, 0)));
        controller->SmartReset();
        EXPECT_FLOAT_EQ(controller->GetRadius(), c.controllerRadius);
        EXPECT_FLOAT_EQ(controller->GetHeight(), c.controllerHeight);
    }
    SetRendererLocalBoundsFunction(nullptr);
}

TEST_F(ComponentFixture, ABoxFittedToAStaticallyBatchedRendererWarns)
{
    SetRendererLocalBoundsFunction(&TestRendererBounds);
    g_HasRenderer = true;
    g_RendererBounds = AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // The first round, without batch information, shows that the warning depends on batching and
    // not on the reset itself.
    for (bool batched : {false, true})
    {
        GameObject* go = MakeObject(Vector3f(0, 0, 0));
        auto* renderer = Add<MeshRenderer>(*go);
        if (batched)
            renderer->SetStaticBatchInfo(0, 1);
        auto* box = Add<BoxCollider>(*go);
        ASSERT_NE(box->GetShape(), nullptr);
        // The renderer is examined during the reset, so its batch information has to be set before
        // this call.
        box->SmartReset();
        EXPECT_EQ(box->IsStaticBatchingWarningQueued(), batched);
        LogCapture log;
        // The warning is only queued by the reset; the next step prints it, which is why the log
        // is captured around the step.
        manager->Simulate(0.02f);
        EXPECT_EQ(log.Count("BoxColliders created at Runtime does not work well with Statically Combined meshes."),
                  batched ? 1u : 0u);
    }
    SetRendererLocalBoundsFunction(nullptr);
}
