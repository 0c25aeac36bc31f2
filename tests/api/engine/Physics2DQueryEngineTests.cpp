// The 2D world's script queries and collider members over real colliders: ray casts into a
// single record or the script's array, the 3D ray through the 2D world, point overlaps,
// collision ignoring and the collider and box members, with their refusals.
#include "EngineTestWorld.h"

#include <cmath>

#include "api/bindings/InternalCall.h"
#include "api/math/Ray.h"
#include "api/physics2d/Physics2D.h"
#include "api/physics2d/Physics2DComponents.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/world/PhysicsManager2D.h"
#include "scripting/runtime/ScriptingWrappers.h"

namespace EngineTests
{
namespace
{
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;
using HitArray = cilnat::Array<TolvaEngine::RaycastHit2D>;

class Physics2DQueryEngineTest : public EngineTest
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
    ::BoxCollider2D* MakeBox(const char* name, const Vector3f& position)
    {
        ::GameObject* go = CreateGameObjectWithComponents(name, true, {"Transform"});
        m_Made.push_back(go->GetInstanceID());
        go->QueryComponent<::Transform>()->SetPosition(position);
        return static_cast<::BoxCollider2D*>(AddComponentUnchecked(*go, TypeOf<::BoxCollider2D>()));
    }
    // The parameter an ArgumentException names, or "" when none was raised.
    template<class F>
    static std::string RaisedParameter(F f)
    {
        try
        {
            f();
        }
        catch (const cilnat::CilnatExceptionWrapper& wrapper)
        {
            auto* e = dynamic_cast<System::ArgumentException*>(wrapper.GetException());
            return e != nullptr && e->_paramName.Get() != nullptr ? e->_paramName->ToUtf8() : "<other>";
        }
        return "";
    }
    template<class Managed>
    static Ref<Managed> Wrapper(::Object* object)
    {
        return Ref<Managed>::FromObject(reinterpret_cast<System::Object*>(GetScriptingWrapper(object)));
    }
};

TEST_F(Physics2DQueryEngineTest, RayCastsAndOverlapsAnswerWithManagedColliders)
{
    ::BoxCollider2D* near = MakeBox("near", Vector3f(3.0f, 0.0f, 0.0f));
    ::BoxCollider2D* far = MakeBox("far", Vector3f(6.0f, 0.0f, 2.0f));
    Ref<TolvaEngine::Collider2D> nearManaged = Wrapper<TolvaEngine::Collider2D>(near);
    Ref<TolvaEngine::Collider2D> farManaged = Wrapper<TolvaEngine::Collider2D>(far);

    // One hit: the nearest, with its managed collider.
    TolvaEngine::RaycastHit2D hit = TolvaEngine::Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), 20.0f);
    EXPECT_EQ(hit.get_collider().Get(), nearManaged.Get());
    EXPECT_NEAR(hit.get_distance(), 2.5f, 1e-4f);
    EXPECT_NEAR(hit.get_point().x, 2.5f, 1e-4f);
    // A miss leaves the record empty.
    hit = TolvaEngine::Physics2D::Raycast(Vector2(0.0f, 5.0f), Vector2(1.0f, 0.0f), 20.0f);
    EXPECT_EQ(hit.get_collider().Get(), nullptr);

    // The one-hit native answers 1 for a hit and 0 for a miss, and a miss leaves the record's
    // collider as it was.
    static constinit api::InternalCall<int32_t(Vector2*, Vector2*, float, TolvaEngine::ContactFilter2D*, TolvaEngine::RaycastHit2D*)>
        rayIntoOne("TolvaEngine.Physics2D::INTERNAL_CALL_Internal_Raycast");
    struct OneRay
    {
        float originY;
        int32_t answer;
        TolvaEngine::Collider2D* collider;
    };
    for (const OneRay& row : {OneRay{0.0f, 1, nearManaged.Get()}, OneRay{5.0f, 0, farManaged.Get()}})
    {
        Vector2 origin(0.0f, row.originY);
        Vector2 direction(1.0f, 0.0f);
        TolvaEngine::ContactFilter2D anyFilter;
        TolvaEngine::RaycastHit2D into;
        into.m_Collider = farManaged;
        EXPECT_EQ(rayIntoOne(&origin, &direction, 20.0f, &anyFilter, &into), row.answer) << row.originY;
        EXPECT_EQ(into.get_collider().Get(), row.collider) << row.originY;
    }

    // Into the script's array: every hit in order, up to its length; an empty array answers 0.
    TolvaEngine::ContactFilter2D filter;
    Ref<HitArray> results = HitArray::New(4);
    ASSERT_EQ(TolvaEngine::Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, results, 20.0f), 2);
    EXPECT_EQ(results->At<TolvaEngine::RaycastHit2D>(0).get_collider().Get(), nearManaged.Get());
    EXPECT_EQ(results->At<TolvaEngine::RaycastHit2D>(1).get_collider().Get(), farManaged.Get());
    EXPECT_EQ(results->At<TolvaEngine::RaycastHit2D>(2).get_collider().Get(), nullptr);
    EXPECT_EQ(TolvaEngine::Physics2D::Raycast(Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), filter, HitArray::New(0), 20.0f), 0);

    // A 3D ray down the z axis through the far box; one that misses gives an empty array.
    Ref<HitArray> down = TolvaEngine::Physics2D::GetRayIntersectionAll(
        TolvaEngine::Ray(Vector3(6.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f)), INFINITY, -1);
    ASSERT_NE(down.Get(), nullptr);
    ASSERT_EQ(down->Length(), 1);
    EXPECT_EQ(down->At<TolvaEngine::RaycastHit2D>(0).get_collider().Get(), farManaged.Get());
    EXPECT_NEAR(down->At<TolvaEngine::RaycastHit2D>(0).get_distance(), 12.0f, 1e-4f);
    Ref<HitArray> none = TolvaEngine::Physics2D::GetRayIntersectionAll(
        TolvaEngine::Ray(Vector3(60.0f, 0.0f, -10.0f), Vector3(0.0f, 0.0f, 1.0f)), INFINITY, -1);
    ASSERT_NE(none.Get(), nullptr);
    EXPECT_EQ(none->Length(), 0);

    // Point overlaps.
    auto inside = TolvaEngine::Physics2D::OverlapPointAll(Vector2(3.2f, 0.1f));
    ASSERT_NE(inside.Get(), nullptr);
    ASSERT_EQ(inside->Length(), 1);
    EXPECT_EQ(inside->At<Ref<TolvaEngine::Collider2D>>(0).Get(), nearManaged.Get());
    EXPECT_EQ(TolvaEngine::Physics2D::OverlapPointAll(Vector2(30.0f, 0.0f))->Length(), 0);
}

TEST_F(Physics2DQueryEngineTest, IgnoreCollisionAndColliderMembers)
{
    ::BoxCollider2D* a = MakeBox("a", Vector3f(0.0f, 0.0f, 0.0f));
    ::BoxCollider2D* b = MakeBox("b", Vector3f(0.5f, 0.0f, 0.0f));
    Ref<TolvaEngine::Collider2D> am = Wrapper<TolvaEngine::Collider2D>(a);
    Ref<TolvaEngine::Collider2D> bm = Wrapper<TolvaEngine::Collider2D>(b);
    PhysicsContacts2D& contacts = GetPhysicsManager2D()->GetContacts();

    struct Case
    {
        Ref<TolvaEngine::Collider2D> first, second;
        const char* exception;
        const char* parameter;
    };
    const Case cases[] = {
        {nullptr, bm, "System.ArgumentNullException", "collider1"},
        {am, nullptr, "System.ArgumentNullException", "collider2"},
        {am, am, "", ""},
    };
    for (const Case& c : cases)
    {
        const Raised raised = Catch([&] { TolvaEngine::Physics2D::IgnoreCollision(c.first, c.second); });
        EXPECT_EQ(raised.className, c.exception) << c.parameter;
        EXPECT_EQ(RaisedParameter([&] { TolvaEngine::Physics2D::IgnoreCollision(c.first, c.second); }), c.parameter);
        EXPECT_FALSE(contacts.IsCollisionIgnored(a, b));
    }
    TolvaEngine::Physics2D::IgnoreCollision(am, bm);
    EXPECT_TRUE(contacts.IsCollisionIgnored(a, b));
    TolvaEngine::Physics2D::IgnoreCollision(bm, am, false);
    EXPECT_FALSE(contacts.IsCollisionIgnored(a, b));

    // Collider and box members reach the native collider.
    am->set_isTrigger(true);
    EXPECT_TRUE(a->GetIsTrigger());
    EXPECT_TRUE(am->get_isTrigger());
    am->set_usedByEffector(true);
    EXPECT_TRUE(am->get_usedByEffector());
    am->set_offset(Vector2(0.25f, -0.5f));
    EXPECT_FLOAT_EQ(a->GetOffset().y, -0.5f);
    EXPECT_FLOAT_EQ(am->get_offset().x, 0.25f);
    EXPECT_EQ(am->get_attachedRigidbody().Get(), nullptr);
    Ref<TolvaEngine::BoxCollider2D> box = Wrapper<TolvaEngine::BoxCollider2D>(a);
    box->set_size(Vector2(2.0f, 3.0f));
    EXPECT_FLOAT_EQ(a->GetSize().y, 3.0f);
    EXPECT_FLOAT_EQ(box->get_size().x, 2.0f);

    // With a body on the GameObject the collider reports it.
    ::GameObject& go = b->GetGameObject();
    ::Rigidbody2D* body = static_cast<::Rigidbody2D*>(AddComponentUnchecked(go, TypeOf<::Rigidbody2D>()));
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(bm->get_attachedRigidbody().Get(), Wrapper<TolvaEngine::Rigidbody2D>(body).Get());
    // Without fixtures the body is searched for on the GameObject.
    b->SetEnabled(false);
    ASSERT_TRUE(b->GetFixtures().empty());
    EXPECT_EQ(bm->get_attachedRigidbody().Get(), Wrapper<TolvaEngine::Rigidbody2D>(body).Get());
    b->SetEnabled(true);

    // A destroyed collider raises a null reference with an empty message before any change.
    DestroyObjectChecked(a);
    for (auto call : {+[](Ref<TolvaEngine::Collider2D> c) { c->set_isTrigger(false); },
                      +[](Ref<TolvaEngine::Collider2D> c) { c->get_offset(); },
                      +[](Ref<TolvaEngine::Collider2D> c) { c->get_attachedRigidbody(); }})
    {
        const Raised raised = Catch([&] { call(am); });
        EXPECT_EQ(raised.className, "System.NullReferenceException");
        EXPECT_EQ(raised.message, "");
    }
    // A destroyed collider is no argument error: it passes as no collider, which changes nothing.
    for (const auto& [first, second] : {std::pair{am, bm}, std::pair{bm, am}})
    {
        const Raised raised = Catch([&] { TolvaEngine::Physics2D::IgnoreCollision(first, second); });
        EXPECT_EQ(raised.className, "");
    }
}
} // namespace
} // namespace EngineTests
