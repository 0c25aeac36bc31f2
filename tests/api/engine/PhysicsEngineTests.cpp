// The 3D physics script API over real colliders and bodies: the collider members through
// their bindings, the ray casts filling the script's RaycastHit with the collider's wrapper,
// and every hit as a managed array.
#include "EngineTestWorld.h"

#include <cmath>

#include "api/physics/Physics.h"
#include "api/physics/Colliders.h"
#include "api/physics/RaycastHit.h"
#include "objects/modules/ModuleInterfaces.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/colliders/CapsuleCollider.h"
#include "physics/colliders/SphereCollider.h"
#include "physics/meshcollider/MeshCollider.h"
#include "physics/rigidbody/Rigidbody.h"
#include "physics/settings/PhysicsManager.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Physics;
using TolvaEngine::RaycastHit;
using TolvaEngine::Vector3;

// Gives each test its own PhysicsManager, installed in the global manager slot that the physics
// code under test reads. The tests add native components to GameObjects, then reach them through
// their managed wrappers or through Physics casts.
class PhysicsEngineTest : public EngineTest
{
protected:
    // The base fixture comes up first. The manager is then produced, reset and only after that put
    // in its slot, so nothing can look it up before Reset has run.
    void SetUp() override
    {
        EngineTest::SetUp();
        manager = static_cast<PhysicsManager*>(
            Object::Produce(TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemTest, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, manager);
    }
    // The base fixture is torn down while the manager is still in its slot. The slot is then
    // emptied before the manager is destroyed, so it never points at a dead object.
    void TearDown() override
    {
        EngineTest::TearDown();
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(manager);
    }
    ::GameObject* MakeBox(const char* name, const Vector3f& position)
    {
        ::GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        // The base fixture's list keeps the instance ID and not a pointer, so an entry does not
        // dangle if the object is destroyed earlier.
        m_Made.push_back(go->GetInstanceID());
        // The position is set before the collider is added, so the collider is created with its
        // object already in its final place.
        go->GetTransform().SetPosition(position);
        AddComponentUnchecked(*go, TypeOf<BoxCollider>());
        return go;
    }
    template<class T>
    Ref<T> Wrapper(::Object* object)
    {
        // The reinterpret_cast checks nothing, so the caller must name the managed class that
        // matches the native object.
        return Ref<T>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }
    PhysicsManager* manager = nullptr;
};
} // namespace

TEST_F(PhysicsEngineTest, ColliderMembersReachTheNativeComponents)
{
    ::GameObject* go = MakeBox("box", Vector3f(0.0f, 0.0f, 0.0f));
    BoxCollider* box = go->QueryComponent<BoxCollider>();
    Ref<TolvaEngine::BoxCollider> managed = Wrapper<TolvaEngine::BoxCollider>(box);
    // Three different extents are used, so a mix-up of axes in the conversion between managed and
    // native vectors would show.
    managed->set_size(Vector3(2.0f, 4.0f, 6.0f));
    EXPECT_EQ(box->GetSize(), Vector3f(2.0f, 4.0f, 6.0f));
    EXPECT_FLOAT_EQ(managed->get_size().y, 4.0f);
    managed->set_isTrigger(true);
    EXPECT_TRUE(box->GetIsTrigger());
    EXPECT_TRUE(managed->get_isTrigger());
    managed->set_enabled(false);
    // A disabled collider stays on the GameObject but has no shape, which is how it drops out of
    // the physics scene.
    EXPECT_EQ(box->GetShape(), nullptr);

    // The body is added to the same object after its collider was disabled, so the velocity check
    // does not depend on a collider shape.
    auto* body = static_cast<::Rigidbody*>(AddComponentUnchecked(*go, TypeOf<::Rigidbody>()));
    Ref<TolvaEngine::Rigidbody> managedBody = Wrapper<TolvaEngine::Rigidbody>(body);
    managedBody->set_velocity(Vector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body->GetVelocity(), Vector3f(1.0f, 2.0f, 3.0f));
}

TEST_F(PhysicsEngineTest, SphereCapsuleAndMeshColliderMembers)
{
    ::GameObject* go = CreateGameObjectWithComponents("shapes", true, {"Transform"});
    m_Made.push_back(go->GetInstanceID());
    auto* sphere = static_cast<::SphereCollider*>(AddComponentUnchecked(*go, TypeOf<::SphereCollider>()));
    auto* capsule = static_cast<::CapsuleCollider*>(AddComponentUnchecked(*go, TypeOf<::CapsuleCollider>()));
    auto* meshCollider = static_cast<::MeshCollider*>(AddComponentUnchecked(*go, TypeOf<::MeshCollider>()));
    // The pointers are used without further checks below, so the test has to stop here if a
    // component could not be added.
    ASSERT_TRUE(sphere != nullptr && capsule != nullptr && meshCollider != nullptr);

    Ref<TolvaEngine::SphereCollider> managedSphere = Wrapper<TolvaEngine::SphereCollider>(sphere);
    // Values are written through the wrapper and read back both from the native component and from
    // the wrapper, so a setter and getter that are wrong in the same way cannot hide each other.
    managedSphere->set_center(Vector3(1.0f, 2.0f, 3.0f));
    managedSphere->set_radius(2.5f);
    EXPECT_EQ(sphere->GetCenter(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_FLOAT_EQ(sphere->GetRadius(), 2.5f);
    EXPECT_FLOAT_EQ(managedSphere->get_center().z, 3.0f);
    EXPECT_FLOAT_EQ(managedSphere->get_radius(), 2.5f);

    Ref<TolvaEngine::CapsuleCollider> managedCapsule = Wrapper<TolvaEngine::CapsuleCollider>(capsule);
    managedCapsule->set_center(Vector3(0.0f, -1.0f, 0.0f));
    managedCapsule->set_radius(0.75f);
    managedCapsule->set_height(4.0f);
    managedCapsule->set_direction(2);
    EXPECT_EQ(capsule->GetCenter(), Vector3f(0.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(managedCapsule->get_center().y, -1.0f);
    EXPECT_FLOAT_EQ(managedCapsule->get_radius(), 0.75f);
    EXPECT_FLOAT_EQ(managedCapsule->get_height(), 4.0f);
    EXPECT_EQ(capsule->GetDirection(), 2);
    EXPECT_EQ(managedCapsule->get_direction(), 2);

    Ref<TolvaEngine::MeshCollider> managedMesh = Wrapper<TolvaEngine::MeshCollider>(meshCollider);
    // A fresh mesh collider has no mesh. The getter must give a null reference here and not raise.
    EXPECT_EQ(managedMesh->get_sharedMesh().Get(), nullptr);
    managedMesh->set_sharedMesh(Ref<TolvaEngine::Mesh>());
    EXPECT_EQ(meshCollider->GetSharedMesh(), 0) << "a null mesh stores instance ID 0";
    managedMesh->set_convex(true);
    EXPECT_TRUE(meshCollider->GetConvex());
    EXPECT_TRUE(managedMesh->get_convex());
}

TEST_F(PhysicsEngineTest, RayCastsFillTheScriptsHitsWithColliderWrappers)
{
    ::GameObject* near = MakeBox("near", Vector3f(0.0f, 0.0f, 5.0f));
    MakeBox("far", Vector3f(0.0f, 0.0f, 10.0f));
    RaycastHit hit;
    // The direction has length 2 on purpose. The near box is centred at z = 5 with a half size of
    // 0.5, so its front face is at 4.5. A distance counted in multiples of the direction would
    // come out as 2.25.
    ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 2.0f), hit));
    EXPECT_NEAR(hit.get_distance(), 4.5f, 1e-3f);
    // The normal is that of the face that was hit, so it points back along -z towards the ray's
    // start.
    EXPECT_NEAR(hit.get_normal().z, -1.0f, 1e-3f);
    // This compares object identity: the hit must carry the very wrapper the collider already has,
    // not a second managed object for it.
    EXPECT_EQ(hit.get_collider().Object(),
              reinterpret_cast<System::Object*>(GetScriptingWrapper(near->QueryComponent<BoxCollider>())));
    EXPECT_TRUE(Physics::Raycast(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f)));
    // Both boxes lie along the z axis and the nearer one starts at z = 4.5, so a ray going up from
    // the origin meets neither.
    EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)));
    // A cast that finds nothing, after a hit, leaves no collider in the record.
    const Vector3 misses[] = {Vector3(0.0f, 0.0f, 0.0f), Vector3(NAN, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f)};
    // The three directions fail in different ways: a zero vector and a NaN vector give no usable
    // direction, while straight up is a valid ray that meets nothing.
    for (const Vector3& direction : misses)
    {
        // The record is filled by a real hit in each round, so the null collider checked
        // afterwards must come from the failed cast and not from an earlier round.
        ASSERT_TRUE(Physics::Raycast(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f), hit));
        ASSERT_NE(hit.get_collider().Object(), nullptr);
        EXPECT_FALSE(Physics::Raycast(Vector3(0.0f, 0.0f, 0.0f), direction, hit)) << direction.y;
        EXPECT_EQ(hit.get_collider().Object(), nullptr) << direction.y;
    }

    Ref<Physics::Hits> all = Physics::RaycastAll(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 1.0f));
    ASSERT_NE(all.Get(), nullptr);
    // The ray passes through both boxes, and both are reported. Only the count is checked, so the
    // test relies on no order of the hits.
    EXPECT_EQ(all->Length(), 2);
    // A zero direction gives an empty array and not null, so a script can loop over the result
    // without a check.
    Ref<Physics::Hits> none = Physics::RaycastAll(Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(none->Length(), 0);
}

TEST_F(PhysicsEngineTest, TheCollisionOfAMessageNamesTheOtherPartysBody)
{
    ::GameObject* go = MakeBox("body", Vector3f(0.0f, 0.0f, 0.0f));
    auto* body = static_cast<::Rigidbody*>(AddComponentUnchecked(*go, TypeOf<::Rigidbody>()));
    PhysicsContactRecord record;
    // Only side 0 is filled in. If the receiver's own side were read by mistake, the two results
    // would be swapped and both checks would fail.
    record.rigidbodies[0] = body;
    record.colliders[0] = go->QueryComponent<BoxCollider>();
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    // The receiver on side 1 sees side 0's body; the receiver on side 0 sees none.
    record.receiverSide = 1;
    auto* seenFromOne = reinterpret_cast<TolvaEngine::Collision*>(physics->CreateCollisionObject(&record));
    ASSERT_NE(seenFromOne, nullptr);
    EXPECT_EQ(seenFromOne->m_Rigidbody.Object(), reinterpret_cast<System::Object*>(GetScriptingWrapper(body)));
    record.receiverSide = 0;
    auto* seenFromZero = reinterpret_cast<TolvaEngine::Collision*>(physics->CreateCollisionObject(&record));
    ASSERT_NE(seenFromZero, nullptr);
    EXPECT_EQ(seenFromZero->m_Rigidbody.Get(), nullptr);
}
} // namespace EngineTests
