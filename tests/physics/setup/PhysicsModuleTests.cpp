// The module interfaces: IPhysics's collider queries, shape descriptions, body state,
// cooked-data entry and height fields, and IRaycast's hits and hit GameObjects.
#include <gtest/gtest.h>

#include <cmath>

#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/transform/Transform.h"
#include "physics/PhysicsTestSupport.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Physics.h"
#include "player/loop/PlayerLoopSlots.h"

using namespace physicstest;

namespace
{
// Drives the physics and raycast interfaces against real GameObjects, with the fixture's own
// manager registered for the length of each test. Objects are made through `MakeObject`, get their
// colliders and bodies through `Add`, and are remembered by instance ID so that teardown can
// destroy them. Queries are then checked against poses, sizes and distances that follow from the
// numbers set in the test. Kit objects made directly, such as the height field and its ground
// actor, are outside that list and are released by the test itself.
class ModuleFixture : public ::testing::Test
{
protected:
    void SetUp() override { SetGameManagerByIndex(kPhysicsManagerIndex, manager.manager); }
    void TearDown() override
    {
        // Newest first, so children made after their parents go before them. An ID that no longer
        // resolves is skipped, which lets a test destroy objects itself. The manager stays
        // registered until all of them are gone.
        for (auto it = objects.rbegin(); it != objects.rend(); ++it)
            if (Object* o = PPtrToObject(*it))
                DestroyObjectChecked(o);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
    }
    GameObject* MakeObject(const Vector3f& position, Transform* parent = nullptr)
    {
        GameObject* go = CreateGameObjectWithComponents("module", true, {"Transform"});
        objects.push_back(go->GetInstanceID());
        // The parent comes first, so that the position is applied to the object where it finally
        // hangs.
        if (parent != nullptr)
            go->GetTransform().SetParent(parent);
        go->GetTransform().SetPosition(position);
        return go;
    }
    template<class T>
    T* Add(GameObject& go)
    {
        // The cast is unchecked; it holds because the component is created from the same `T`.
        return static_cast<T*>(AddComponentUnchecked(go, TypeOf<T>()));
    }
    ManagerObject manager;
    std::vector<int32_t> objects;
};
} // namespace

TEST_F(ModuleFixture, StartUpInstallsTheInterfacesAndTheLoopSteps)
{
    ASSERT_NE(GetIPhysics(), nullptr);
    ASSERT_NE(GetIRaycast(), nullptr);
    for (int slot : {33, 45, 52})
        EXPECT_NE(GetPlayerLoopSlots().steps[slot], nullptr) << slot;
}

TEST_F(ModuleFixture, CollidersInChildrenLeaveDisabledOnesOut)
{
    IPhysics& physics = *GetIPhysics();
    // The colliders sit on two children while the root has none, so everything found comes from
    // walking down the hierarchy.
    GameObject* root = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* a = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &root->GetTransform()));
    SphereCollider* b = Add<SphereCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &root->GetTransform()));
    dynamic_array<Tolva::Component*> found(kMemTest);
    physics.GetCollidersInChildren(*root, false, true, found);
    EXPECT_EQ(found.size(), 2u);
    a->SetEnabled(false);
    // Cleared before each query, so that the size counts the results of one call alone.
    found.clear();
    physics.GetCollidersInChildren(*root, false, false, found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], b);
    b->SetEnabled(false);
    found.clear();
    physics.GetCollidersInChildren(*root, false, false, found);
    EXPECT_TRUE(found.empty());
}

TEST_F(ModuleFixture, ShapeDescriptionsInWorldSpace)
{
    IPhysics& physics = *GetIPhysics();
    // Half a radian about Z gives z = sin(0.25), about 0.247, w = cos(0.25), about 0.969, and x =
    // 0. The zero x is what makes the later check on a Z capsule telling.
    const Quaternionf turned = AxisAngleToQuaternion(Vector3f(0.0f, 0.0f, 1.0f), 0.5f);
    GameObject* go = MakeObject(Vector3f(1.0f, 2.0f, 3.0f));
    go->GetTransform().SetRotation(turned);
    CapsuleCollider* capsule = Add<CapsuleCollider>(*go);
    capsule->SetHeight(3.0f);
    PhysicsColliderShapeDescription description;
    ASSERT_TRUE(physics.GetColliderShapeDescription(capsule, description));
    EXPECT_EQ(description.kind, 3);
    // A Y capsule keeps the Transform's rotation.
    EXPECT_NEAR(description.rotation.z, turned.z, 1e-6f);
    EXPECT_NEAR(description.rotation.w, turned.w, 1e-6f);
    EXPECT_NEAR(description.size.y, 3.0f, 1e-5f);
    EXPECT_NEAR(description.size.x, 1.0f, 1e-6f);
    EXPECT_NEAR(description.center.y, 2.0f, 1e-6f);
    // Turning Y onto Z is a quarter turn about X. Combined with the half radian about Z, x becomes
    // about 0.969 * 0.707 = 0.685 in magnitude, well above the 0.1 asked for.
    capsule->SetDirection(2);
    ASSERT_TRUE(physics.GetColliderShapeDescription(capsule, description));
    EXPECT_GT(std::fabs(description.rotation.x), 0.1f) << "a Z capsule turns Y onto Z";

    BoxCollider* box = Add<BoxCollider>(*MakeObject(Vector3f(0.0f, 0.0f, 0.0f)));
    box->SetSize(Vector3f(2.0f, 4.0f, 6.0f));
    ASSERT_TRUE(physics.GetColliderShapeDescription(box, description));
    EXPECT_EQ(description.kind, 1);
    EXPECT_FLOAT_EQ(description.size.z, 6.0f);
    // Null and a component that is not a collider both answer false, so a caller has to look at
    // the result before reading the description.
    EXPECT_FALSE(physics.GetColliderShapeDescription(nullptr, description));
    EXPECT_FALSE(physics.GetColliderShapeDescription(&go->GetTransform(), description));

    // A mesh collider is described by its mesh and the Transform's scale; without a mesh it
    // is not described at all.
    GameObject* meshObject = MakeObject(Vector3f(5.0f, 0.0f, 0.0f));
    meshObject->GetTransform().SetLocalScale(Vector3f(2.0f, 3.0f, 4.0f));
    MeshCollider* meshCollider = Add<MeshCollider>(*meshObject);
    EXPECT_FALSE(physics.GetColliderShapeDescription(meshCollider, description));
    Mesh* mesh = static_cast<Mesh*>(Object::Produce(TypeOf<Mesh>(), TypeOf<Mesh>(), 0, kMemTest, kCreateObjectDefault));
    // Registered after the collider's GameObject, so teardown destroys the mesh while the collider
    // is still there.
    objects.push_back(mesh->GetInstanceID());
    meshCollider->SetSharedMesh(mesh->GetInstanceID());
    ASSERT_TRUE(physics.GetColliderShapeDescription(meshCollider, description));
    EXPECT_EQ(description.kind, 0);
    // The description carries the mesh as an untyped pointer to its Object base. The expected
    // value takes the same cast, since the address of another base could differ.
    EXPECT_EQ(description.mesh, static_cast<void*>(static_cast<Object*>(mesh)));
    EXPECT_EQ(description.center, Vector3f(5.0f, 0.0f, 0.0f));
    EXPECT_EQ(description.size, Vector3f(2.0f, 3.0f, 4.0f));
}

TEST_F(ModuleFixture, BodyStateCookedDataAndRaycastHits)
{
    IPhysics& physics = *GetIPhysics();
    EXPECT_EQ(physics.CreateMeshFromCookedData(false, nullptr, 0), nullptr);
    EXPECT_EQ(physics.CreateMeshFromCookedData(true, nullptr, 0), nullptr);
    // Null must be accepted here, as there is no buffer to free.
    physics.FreeBuffer(nullptr);

    GameObject* bodyObject = MakeObject(Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody* body = Add<Rigidbody>(*bodyObject);
    body->SetUseGravity(false);
    // The box hangs on a child of the body, which lets the raycast below tell the collider's own
    // GameObject from that of its body.
    GameObject* child = MakeObject(Vector3f(0.0f, 0.0f, 0.0f), &bodyObject->GetTransform());
    Add<BoxCollider>(*child);
    PhysicsRigidbodyState state{Vector3f(0.0f, 1.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f),
                                Vector3f(2.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f)};
    // No step runs between writing the state and reading it back, so the values must arrive on the
    // body directly and the velocity must survive the change of pose.
    physics.SetRigidbodyState(*body, state);
    PhysicsRigidbodyState read{};
    physics.GetRigidbodyState(*body, read);
    EXPECT_FLOAT_EQ(read.position.y, 1.0f);
    EXPECT_FLOAT_EQ(read.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(physics.GetRigidbodyVelocity(*body).x, 2.0f);
    EXPECT_FALSE(physics.IsRigidbodyKinematic(*body));
    EXPECT_FLOAT_EQ(physics.GetGravity().y, -9.81f);
    physics.SetAutoSyncTransforms(false);
    EXPECT_FALSE(physics.GetAutoSyncTransforms());
    // Switched on again, so that the queries below do not run with syncing off.
    physics.SetAutoSyncTransforms(true);

    IRaycast& raycast = *GetIRaycast();
    PhysicsRaycastHit hit{};
    ASSERT_TRUE(raycast.Raycast(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), -1, 0, hit, 100.0f));
    // The answer is the GameObject of the body, not the child that holds the box.
    EXPECT_EQ(raycast.GetHitGameObject(hit), bodyObject);
    dynamic_array<PhysicsRaycastHit> hits(kMemTest);
    hits.push_back(hit);
    raycast.RaycastAll(Vector3f(0.0f, 10.0f, 0.0f), Vector3f(0.0f, -1.0f, 0.0f), -1, 0, hits, 100.0f);
    EXPECT_EQ(hits.size(), 2u) << "hits are appended after what the array holds";
    // A hit without a collider is a valid input, as the height field test shows, and has no
    // GameObject to name.
    hit.collider = nullptr;
    EXPECT_EQ(raycast.GetHitGameObject(hit), nullptr);
}

TEST_F(ModuleFixture, AHeightFieldFromTheInterfaceHoldsABodyAndAnswersRays)
{
    IPhysics& physics = *GetIPhysics();
    EXPECT_EQ(physics.CreateHeightField(nullptr), nullptr);
    // A default description holds no samples and is refused just like a null one.
    physics3d::HeightFieldDesc bad;
    EXPECT_EQ(physics.CreateHeightField(&bad), nullptr) << "no samples";

    // 3 x 3 samples of 40 x 0.025 = 1 over x and z 0..4.
    std::vector<physics3d::HeightFieldSample> samples(9);
    for (physics3d::HeightFieldSample& sample : samples)
        sample.height = 40;
    physics3d::HeightFieldDesc description;
    description.nbRows = 3;
    description.nbColumns = 3;
    description.samples = samples.data();
    const size_t meshesBefore = physics3d::Physics::getNbMeshes();
    void* made = physics.CreateHeightField(&description);
    ASSERT_NE(made, nullptr);
    // The untyped pointer is the address of the RefCountedMesh base, so it has to be cast back to
    // that base before going down to the height field.
    auto* field = static_cast<physics3d::HeightField*>(static_cast<physics3d::RefCountedMesh*>(made));
    EXPECT_EQ(field->getNbRows(), 3u);
    // Three samples leave two gaps; at a spacing of 2 they make the side of 4. A stored height of
    // 40 times 0.025 gives the surface at y = 1.
    physics3d::Shape* shape = GetKitPhysics()->createShape(physics3d::Geometry::Heights(field, 0.025f, 2.0f, 2.0f),
                                                           *GetDefaultPhysicsMaterial());
    ASSERT_NE(shape, nullptr);
    physics3d::RigidStatic* ground = GetKitPhysics()->createRigidStatic(physics3d::Pose());
    ground->attachShape(*shape);
    GetPhysicsScene()->addActor(*ground);
    // Drops the creator's reference. One remains, held by the shape, so `field` may still be read
    // until the ground is released.
    physics.ReleaseKitObject(made); // the shape keeps the field
    EXPECT_EQ(field->getReferenceCount(), 1u);

    GameObject* ballObject = MakeObject(Vector3f(2.0f, 3.0f, 2.0f));
    Add<Rigidbody>(*ballObject);
    Add<SphereCollider>(*ballObject)->SetRadius(0.5f);
    // 150 steps of 0.02 are 3 seconds. The fall of 1.5 takes about 0.55 seconds, and the rest lets
    // the ball settle with its centre one radius above the surface: 1 + 0.5 = 1.5.
    for (int i = 0; i < 150; ++i)
        manager->Simulate(0.02f);
    EXPECT_NEAR(ballObject->GetTransform().GetPosition().y, 1.5f, 0.02f);

    // A ray beside the ball meets the field, which has no collider to report.
    PhysicsRaycastHit hit{};
    ASSERT_TRUE(GetIRaycast()->Raycast(Vector3f(3.5f, 10.0f, 0.5f), Vector3f(0.0f, -1.0f, 0.0f), -1, 0, hit, 100.0f));
    // From y = 10 down to the surface at y = 1 is a distance of 9.
    EXPECT_NEAR(hit.distance, 9.0f, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    EXPECT_EQ(hit.collider, nullptr);
    // The teardown list does not know this actor. Releasing it lets go of the shape and with it
    // the last reference to the field, so it must come before the count is read.
    ground->release();
    EXPECT_EQ(physics3d::Physics::getNbMeshes(), meshesBefore);
}
