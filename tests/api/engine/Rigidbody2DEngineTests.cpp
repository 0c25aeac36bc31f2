// The 2D body's members over real bodies of a 2D world: velocity, mass, drag, gravity scale,
// body type, simulation and forces reach the Rigidbody2D; a destroyed body raises; and the
// instance-ID lookups a script's Collision2D uses find colliders and bodies.
#include "EngineTestWorld.h"

#include "api/physics2d/Physics2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Vector2;

class Rigidbody2DEngineTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        CreatePhysicsManager2D();
        GetPhysicsManager2D()->CreateWorld(Vector2f(0.0f, -9.81f));
    }
    void TearDown() override
    {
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
    EXPECT_FLOAT_EQ(native->GetVelocity().y, 2.0f);
    EXPECT_FLOAT_EQ(body->get_velocity().x, 1.0f);
    body->set_mass(0.0f);
    EXPECT_FLOAT_EQ(native->GetMass(), 0.0001f);
    body->set_mass(2.0f);
    body->set_drag(-3.0f);
    EXPECT_FLOAT_EQ(native->GetDrag(), 0.0f);
    body->set_gravityScale(0.5f);
    EXPECT_FLOAT_EQ(body->get_gravityScale(), 0.5f);
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Kinematic);
    EXPECT_EQ(native->GetBodyType(), ::Rigidbody2D::kKinematic);
    EXPECT_EQ(body->get_bodyType(), TolvaEngine::RigidbodyType2D::Kinematic);
    body->set_bodyType(TolvaEngine::RigidbodyType2D::Dynamic);
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->AddForce(Vector2(4.0f, 0.0f), TolvaEngine::ForceMode2D::Impulse);
    EXPECT_FLOAT_EQ(native->GetVelocity().x, 2.0f) << "an impulse of 4 on a mass of 2";
    body->AddTorque(1.0f, TolvaEngine::ForceMode2D::Impulse);
    EXPECT_NE(native->GetAngularVelocity(), 0.0f);
    body->set_simulated(false);
    EXPECT_FALSE(native->GetSimulated());

    // The lookups by instance ID: the right class or null.
    ::BoxCollider2D* box = go->QueryComponent<::BoxCollider2D>();
    EXPECT_EQ(TolvaEngine::Physics2D::GetColliderFromInstanceID(box->GetInstanceID()).Get(),
              Wrapper<TolvaEngine::Collider2D>(box).Get());
    EXPECT_EQ(TolvaEngine::Physics2D::GetRigidbodyFromInstanceID(native->GetInstanceID()).Get(), body.Get());
    EXPECT_EQ(TolvaEngine::Physics2D::GetColliderFromInstanceID(native->GetInstanceID()).Get(), nullptr);
    EXPECT_EQ(TolvaEngine::Physics2D::GetRigidbodyFromInstanceID(0).Get(), nullptr);

    // A destroyed body raises a null reference.
    DestroyObjectChecked(native);
    EXPECT_EQ(Catch([&] { body->set_mass(1.0f); }).className, "System.NullReferenceException");
    EXPECT_EQ(Catch([&] { body->get_velocity(); }).className, "System.NullReferenceException");
}
} // namespace
} // namespace EngineTests
