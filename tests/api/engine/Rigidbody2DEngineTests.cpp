// The 2D body's members over real bodies of a 2D world: velocity, mass, drag, gravity scale,
// body type, simulation and forces reach the Rigidbody2D; a destroyed body raises; and the
// instance-ID lookups a script's Collision2D uses find colliders and bodies.
#include "EngineTestWorld.h"

#include <vector>

#include "api/physics2d/Collision2D.h"
#include "api/physics2d/Physics2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "objects/base/PersistentManagerServices.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/contacts/PhysicsContacts2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"
#include "support/LogCapture.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Vector2;

// Files that hold one object under one instance ID: what the lookups load when the ID is
// not in memory.
class OneObjectFiles : public PersistentManagerServices
{
public:
    // The object is only pointed to and never freed here, so it must outlive the lookups made
    // through this class.
    OneObjectFiles(int32_t id, ::Object* object) : m_ID(id), m_Object(object) {}
    void MakeObjectUnpersistent(int32_t, bool) override {}
    ::Object* ReadObject(int32_t instanceID) override
    {
        // The ID is noted before it is compared, so the list also shows the reads that found
        // nothing.
        reads.push_back(instanceID);
        return instanceID == m_ID ? m_Object : nullptr;
    }
    ::Object* ReadObjectThreaded(int32_t instanceID) override { return ReadObject(instanceID); }
    ::Object* FindLoadedNotIntegrated(int32_t) override { return nullptr; }
    bool IsInstanceIDAvailableOnDisk(int32_t instanceID) override { return instanceID == m_ID; }
    // This and the following overrides give empty answers, because the lookups under test need
    // only the reading of one object.
    PPtrLocalIdentifier InstanceIDToLocalIdentifier(int32_t) override { return PPtrLocalIdentifier{0, 0}; }
    int32_t LocalIdentifierToInstanceID(const PPtrLocalIdentifier&) override { return 0; }
    int32_t GetInstanceIDFromPathAndLocalIdentifier(const char*, int64_t) override { return 0; }
    void LoadPreloadDataObjects(::Object*) override {}
    bool LoadAndIntegrateAllObjects(const char*) override { return false; }

    std::vector<int32_t> reads;

private:
    int32_t m_ID;
    ::Object* m_Object;
};

// Gives each test a 2D physics manager with a live world, so that bodies and colliders of active
// objects get real Box2D counterparts.
class Rigidbody2DEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The manager has to exist before a world can be created in it, and the world before a
        // test adds its bodies.
        CreatePhysicsManager2D();
        GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
    }
    void TearDown() override
    {
        // The base fixture goes down first, while the manager and its world still exist.
        // Destroying the manager first would take the world away from under components that may
        // still refer to it.
        EngineTest::TearDown();
        DestroyPhysicsManager2D();
    }
    template<class Managed>
    static Ref<Managed> Wrapper(::Object* object)
    {
        return Ref<Managed>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }
};

TEST_F(Rigidbody2DEngineTest, TheBodysMembersReachTheBody)
{
    ::GameObject* go = CreateGameObjectWithComponents("body", true, {"Transform", "Rigidbody2D", "BoxCollider2D"});
    m_Made.push_back(go->GetInstanceID());
    ::Rigidbody2D* native = go->QueryComponent<::Rigidbody2D>();
    Ref<TolvaEngine::Rigidbody2D> body = Wrapper<TolvaEngine::Rigidbody2D>(native);
    ASSERT_NE(body.Get(), nullptr);

    body->set_velocity(Vector2(1.0f, 2.0f));
    // One component is read from the native body and the other through the wrapper, so both
    // directions of the binding are covered.
    EXPECT_FLOAT_EQ(native->GetVelocity().y, 2.0f);
    EXPECT_FLOAT_EQ(body->get_velocity().x, 1.0f);
    body->set_mass(0.0f);
    // A mass of 0 is raised to the minimum of 0.0001, so the body keeps a positive mass to divide
    // by.
    EXPECT_FLOAT_EQ(native->GetMass(), 0.0001f);
    // This mass stays in force down to the impulse check, whose expected velocity depends on it.
    body->set_mass(2.0f);
    body->set_drag(-3.0f);
    // A negative drag is clamped to 0 and not refused.
    EXPECT_FLOAT_EQ(native->GetDrag(), 0.0f);
    body->set_gravityScale(0.5f);
    EXPECT_FLOAT_EQ(body->get_gravityScale(), 0.5f);
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Kinematic);
    EXPECT_EQ(native->GetBodyType(), ::Rigidbody2D::kKinematic);
    EXPECT_EQ(body->get_bodyType(), TolvaEngine::RigidbodyType2D::Kinematic);
    // Box2D applies forces and impulses to dynamic bodies only, so the type has to change back
    // from kinematic first. The velocity is zeroed so that the result below comes from the impulse
    // alone.
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Dynamic);
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->AddForce(Vector2(4.0f, 0.0f), TolvaEngine::ForceMode2D::Impulse);
    // The impulse changes the velocity at once, without a simulation step: 0 + 4 / 2 = 2. Gravity
    // and drag therefore have no part in the number.
    EXPECT_FLOAT_EQ(native->GetVelocity().x, 2.0f) << "an impulse of 4 on a mass of 2";
    body->AddTorque(1.0f, TolvaEngine::ForceMode2D::Impulse);
    // Only a change is checked, because the exact value depends on the inertia that the box
    // collider gives the body.
    EXPECT_NE(native->GetAngularVelocity(), 0.0f);
    body->set_simulated(false);
    EXPECT_FALSE(native->GetSimulated());

    // The lookups by instance ID: the right class or null.
    ::BoxCollider2D* box = go->QueryComponent<::BoxCollider2D>();
    EXPECT_EQ(TolvaEngine::Physics2D::GetColliderFromInstanceID(box->GetInstanceID()).Get(),
              Wrapper<TolvaEngine::Collider2D>(box).Get());
    EXPECT_EQ(TolvaEngine::Physics2D::GetRigidbodyFromInstanceID(native->GetInstanceID()).Get(), body.Get());
    // The ID belongs to a live object of the wrong class, so the lookup has to check the type and
    // not just whether the ID resolves.
    EXPECT_EQ(TolvaEngine::Physics2D::GetColliderFromInstanceID(native->GetInstanceID()).Get(), nullptr);
    EXPECT_EQ(TolvaEngine::Physics2D::GetRigidbodyFromInstanceID(0).Get(), nullptr);
    EXPECT_EQ(TolvaEngine::Physics2D::GetColliderFromInstanceID(0).Get(), nullptr);
    {
        // An ID that is not in memory is loaded from its file, then checked for its class.
        constexpr int32_t kStoredID = 0x7FFFFF00;
        // The current services are kept and put back below, because the replacement is a local
        // object and its pointer would dangle after this block.
        PersistentManagerServices* previous = GetPersistentManagerServices();
        // The files hand out the existing box under an ID that is not its own. The lookup can
        // therefore find it only by reading, and the result must be the box's usual wrapper.
        OneObjectFiles files(kStoredID, box);
        SetPersistentManagerServices(&files);
        const Ref<TolvaEngine::Collider2D> stored = TolvaEngine::Physics2D::GetColliderFromInstanceID(kStoredID);
        const Ref<TolvaEngine::Rigidbody2D> notABody = TolvaEngine::Physics2D::GetRigidbodyFromInstanceID(kStoredID);
        const Ref<TolvaEngine::Collider2D> missing = TolvaEngine::Physics2D::GetColliderFromInstanceID(kStoredID + 2);
        SetPersistentManagerServices(previous);
        EXPECT_EQ(stored.Get(), Wrapper<TolvaEngine::Collider2D>(box).Get());
        EXPECT_EQ(notABody.Get(), nullptr);
        EXPECT_EQ(missing.Get(), nullptr);
        // Each lookup reads exactly once. The second one reads kStoredID again, since these files
        // never register the box under that ID. The third also tries a read, although the files
        // would report its ID as not available.
        EXPECT_EQ(files.reads, (std::vector<int32_t>{kStoredID, kStoredID, kStoredID + 2}));
    }

    // A destroyed body raises a null reference.
    DestroyObjectChecked(native);
    // The managed wrapper outlives the native body. Setters and getters both have to notice that
    // the body is gone and raise, not touch freed memory.
    EXPECT_EQ(Catch([&] { body->set_mass(1.0f); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { body->get_velocity(); }).className, "System.NullReferenceException");
}
TEST_F(Rigidbody2DEngineTest, UnchangedTypesStoredFlagsAndRefusals)
{
    // A crate resting on a ground box: its contact record shows whether the body was rebuilt.
    ::GameObject* ground = CreateGameObjectWithComponents("ground", true, {"Transform", "BoxCollider2D"});
    m_Made.push_back(ground->GetInstanceID());
    ::GameObject* crate = CreateGameObjectWithComponents("crate", true, {"Transform"});
    m_Made.push_back(crate->GetInstanceID());
    // Two unit boxes with centres 0.99 apart overlap by 0.01, so they touch from the first step.
    // The position is set before the body and collider are added, so both are created there.
    crate->QueryComponent<::Transform>()->SetPosition(Vector3f(0.0f, 0.99f, 0.0f));
    AddComponentUnchecked(*crate, TypeOf<::Rigidbody2D>());
    AddComponentUnchecked(*crate, TypeOf<::BoxCollider2D>());
    ::Rigidbody2D* native = crate->QueryComponent<::Rigidbody2D>();
    ::Collider2D* crateBox = crate->QueryComponent<::BoxCollider2D>();
    ::Collider2D* groundBox = ground->QueryComponent<::BoxCollider2D>();
    PhysicsManager2D& manager = *GetPhysicsManager2D();
    manager.Simulate(0.02f);
    // The second step is needed: a new contact has to last into another step before its record
    // counts as staying.
    manager.Simulate(0.02f);
    ASSERT_NE(manager.GetContacts().FindRecord(crateBox, groundBox), nullptr);
    ASSERT_EQ(manager.GetContacts().FindRecord(crateBox, groundBox)->state, ContactRecord2D::kStay);
    Ref<TolvaEngine::Rigidbody2D> body = Wrapper<TolvaEngine::Rigidbody2D>(native);

    // The contact points a script's collision argument asks for, from the crate's side (the
    // argument stores the other side's collider first).
    Ref<TolvaEngine::Collision2D> collision = cilnat::NewObject<TolvaEngine::Collision2D>();
    collision->m_Collider = crateBox->GetInstanceID();
    collision->m_OtherCollider = groundBox->GetInstanceID();
    collision->m_Rigidbody = native->GetInstanceID();
    collision->m_Enabled = 1;
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> points = collision->get_contacts();
    ASSERT_NE(points.Get(), nullptr);
    // Two flat box edges resting on each other give a Box2D manifold of two points, one at each
    // end of the overlap.
    ASSERT_EQ(points->Length(), 2);
    for (int i = 0; i < 2; ++i)
    {
        const TolvaEngine::ContactPoint2D point = points->At<TolvaEngine::ContactPoint2D>(i);
        EXPECT_NEAR(point.get_normal().y, -1.0f, 1e-4f) << "from the crate towards the ground";
        // The ground's top is at 0.5 and the crate's bottom near 0.49, so the tolerance of 0.02
        // covers the overlap and a small shift during the two steps.
        EXPECT_NEAR(point.get_point().y, 0.5f, 0.02f);
        EXPECT_EQ(point.m_Collider, crateBox->GetInstanceID());
        EXPECT_EQ(point.m_OtherCollider, groundBox->GetInstanceID());
        EXPECT_EQ(point.m_Rigidbody, native->GetInstanceID());
        // The ground has a collider but no Rigidbody2D, so its body ID is 0.
        EXPECT_EQ(point.m_OtherRigidbody, 0);
        EXPECT_EQ(point.m_Enabled, 1);
    }
    // A collider that does not resolve gives an empty array.
    Ref<TolvaEngine::Collision2D> dangling = cilnat::NewObject<TolvaEngine::Collision2D>();
    dangling->m_Collider = 0;
    dangling->m_OtherCollider = groundBox->GetInstanceID();
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> none = dangling->get_contacts();
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(none->Length(), 0);

    // Rebuilding the fixtures ends the Box2D contacts behind the record.
    auto inStay = [&] {
        // The record is looked up anew on each call, since a rebuild may remove it and a kept
        // pointer would then be stale. A missing record counts as not staying.
        const ContactRecord2D* record = manager.GetContacts().FindRecord(crateBox, groundBox);
        return record != nullptr && record->state == ContactRecord2D::kStay && record->touchingCount > 0;
    };
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Dynamic);
    EXPECT_TRUE(inStay()) << "the same type keeps the body and its contacts";
    // No simulation step runs between the type change and the check, so the lost contact is the
    // direct result of the rebuild.
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Static);
    EXPECT_FALSE(inStay()) << "another type rebuilds the colliders";

    // Refusals are logged and the script goes on.
    {
        // The capture lives only inside this block, so the count covers the one velocity call and
        // none of the messages before or after it.
        LogCapture log;
        body->set_velocity(Vector2(1.0f, 0.0f));
        EXPECT_EQ(log.Count("Cannot use 'velocity' on a static body."), 1u) << log.Text();
    }
    // The crate is static since the last type change. The refused velocity must not be stored
    // either, or it could show up when the type changes again.
    EXPECT_FLOAT_EQ(native->GetVelocity().x, 0.0f);

    // Without a physics body (inactive GameObject) simulated only stores the flag.
    ::GameObject* idle = CreateGameObjectWithComponents("idle", false, {"Transform", "Rigidbody2D"});
    m_Made.push_back(idle->GetInstanceID());
    ::Rigidbody2D* idleNative = idle->QueryComponent<::Rigidbody2D>();
    ASSERT_EQ(idleNative->GetBody(), nullptr);
    // The flag has to be kept for the time the object becomes active. Setting it must neither fail
    // on the missing body nor create one.
    Wrapper<TolvaEngine::Rigidbody2D>(idleNative)->set_simulated(false);
    EXPECT_FALSE(idleNative->GetSimulated());
    EXPECT_EQ(idleNative->GetBody(), nullptr);
}
} // namespace
} // namespace EngineTests
