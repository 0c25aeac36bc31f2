// The area effector: the force it applies and where, once per body and step, the layer mask
// of its colliders, its checks and random variation, what it leaves alone, and its
// serialized form.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_fixture.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/Physics2DScene.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/effectors/AreaEffector2D.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TypeTree.h"

namespace
{
class AreaEffector2DTest : public Physics2DScene
{
protected:
    void SetUp() override
    {
        Physics2DScene::SetUp();
        manager->SetGravity(0.0f, 0.0f);
    }
    // A trigger zone used by an area effector (magnitude 10 along +x unless changed).
    AreaEffector2D* MakeZone(const Vector3f& position, float zDegrees, int colliders = 1)
    {
        GameObject* go = MakeObject("zone", position);
        const float half = 0.5f * zDegrees * 0.017453292f;
        TransformOf(*go).SetRotation(Quaternionf(0.0f, 0.0f, std::sin(half), std::cos(half)));
        for (int i = 0; i < colliders; ++i)
        {
            BoxCollider2D* box = Add<BoxCollider2D>(*go);
            box->SetSize(Vector2f(10.0f, 10.0f));
            box->SetUsedByEffector(true);
            box->SetIsTrigger(true);
        }
        // Through the component rules, so its colliders hear of it.
        return static_cast<AreaEffector2D*>(AddComponentWithRequirements(*go, TypeOf<AreaEffector2D>(), nullptr, nullptr));
    }
    Rigidbody2D* MakeBody(const Vector3f& position, int32_t type = Rigidbody2D::kDynamic)
    {
        GameObject* go = MakeObject("body", position);
        Rigidbody2D* body = AddBody(*go, type);
        Add<BoxCollider2D>(*go);
        return body;
    }
    static Vector2f Velocity(const Rigidbody2D* body)
    {
        const b2Vec2 v = body->GetBody()->GetLinearVelocity();
        return Vector2f(v.x, v.y);
    }
};

TEST_F(AreaEffector2DTest, ForceFollowsTheAngleAndTheGameObjectsRotation)
{
    struct Case
    {
        const char* name;
        float zDegrees;
        float forceAngle;
        bool globalAngle;
        Vector2f expected; // velocity after one push of 10 N for 0.02 s on 1 kg
    };
    const Case cases[] = {
        {"along x", 0.0f, 0.0f, false, Vector2f(0.2f, 0.0f)},
        {"turned by the GameObject", 90.0f, 0.0f, false, Vector2f(0.0f, 0.2f)},
        {"angle and rotation add", 90.0f, 90.0f, false, Vector2f(-0.2f, 0.0f)},
        {"global angle ignores the rotation", 90.0f, 0.0f, true, Vector2f(0.2f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), c.zDegrees);
        zone->SetForceAngle(c.forceAngle);
        zone->SetUseGlobalAngle(c.globalAngle);
        Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
        Step(2); // contact at the first step, its push reaches the velocity at the second
        EXPECT_NEAR(Velocity(body).x, c.expected.x, 1e-5f);
        EXPECT_NEAR(Velocity(body).y, c.expected.y, 1e-5f);
        DestroyObjectChecked(body->GetGameObjectPtr());
        DestroyObjectChecked(zone->GetGameObjectPtr());
    }
}

TEST_F(AreaEffector2DTest, EachBodyIsPushedOncePerStepAtTheChosenPoint)
{
    // Two effector colliders of one GameObject touching one body: one push.
    AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), 0.0f, 2);
    zone->SetForceAngle(90.0f);
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    Step(2);
    EXPECT_EQ(zone->GetContacts().size(), 2u);
    EXPECT_NEAR(Velocity(body).y, 0.2f, 1e-5f);
    EXPECT_EQ(body->GetBody()->GetAngularVelocity(), 0.0f) << "at the centre of mass: no torque";
    DestroyObjectChecked(body->GetGameObjectPtr());

    // Force target 1: at the centre of the touching boxes' joint bounds, off the centre of
    // mass (the wider box weighs more), so the body also turns: clockwise, as the push is left
    // of the centre of mass.
    zone->SetForceTarget(AreaEffector2D::kForceTargetCollider);
    GameObject* go = MakeObject("two boxes", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* turned = AddBody(*go);
    Add<BoxCollider2D>(*go)->SetOffset(Vector2f(1.0f, 0.0f));
    BoxCollider2D* wide = Add<BoxCollider2D>(*go);
    wide->SetOffset(Vector2f(3.0f, 0.0f));
    wide->SetSize(Vector2f(2.0f, 1.0f));
    const b2Vec2 centre = turned->GetBody()->GetWorldCenter();
    Step(2);
    EXPECT_NEAR(Velocity(turned).y, 0.2f, 1e-5f) << "still one push";
    const float inertia = turned->GetBody()->GetInertia() - turned->GetBody()->GetMass() * turned->GetBody()->GetLocalCenter().LengthSquared();
    // The joint bounds run from x 0.5 to 4 (plus the skin on both sides): torque =
    // (2.25 - centre.x) * 10, applied for one step.
    ASSERT_NEAR(centre.x, 7.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(turned->GetBody()->GetAngularVelocity(), (2.25f - centre.x) * 10.0f * 0.02f / inertia, 1e-4f);
    EXPECT_LT(turned->GetBody()->GetAngularVelocity(), -0.001f);
}

TEST_F(AreaEffector2DTest, TheColliderMaskDecidesWhatTouches)
{
    struct Case
    {
        bool useMask;
        uint32_t mask;
        bool touches;
    };
    for (const Case& c : {Case{true, 0u, false}, Case{false, 0u, true}, Case{true, 1u, true}, Case{true, 2u, false}})
    {
        SCOPED_TRACE(std::to_string(c.useMask) + " " + std::to_string(c.mask));
        AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
        zone->SetUseColliderMask(c.useMask);
        zone->SetColliderMask(c.mask);
        Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
        Step(2);
        EXPECT_EQ(zone->GetContacts().empty(), !c.touches);
        EXPECT_EQ(Velocity(body).x > 0.1f, c.touches);
        DestroyObjectChecked(body->GetGameObjectPtr());
        DestroyObjectChecked(zone->GetGameObjectPtr());
    }
    // A collider used by an effector its GameObject does not have touches nothing.
    AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    DestroyObjectChecked(zone);
    Rigidbody2D* body = MakeBody(Vector3f(0.0f, 0.0f, 0.0f));
    Step(2);
    EXPECT_EQ(body->GetBody()->GetContactList(), nullptr);
}

TEST_F(AreaEffector2DTest, StaticAndKinematicBodiesAreLeftAlone)
{
    AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    zone->SetDrag(5.0f);
    zone->SetAngularDrag(5.0f);
    Rigidbody2D* kinematic = MakeBody(Vector3f(0.0f, 3.0f, 0.0f), Rigidbody2D::kKinematic);
    kinematic->SetVelocity(Vector2f(0.0f, 1.0f));
    Rigidbody2D* fixed = MakeBody(Vector3f(3.0f, 0.0f, 0.0f), Rigidbody2D::kStatic);
    Rigidbody2D* dynamic = MakeBody(Vector3f(-3.0f, 0.0f, 0.0f));
    dynamic->SetVelocity(Vector2f(0.0f, 1.0f));
    Step(3);
    EXPECT_GE(zone->GetContacts().size(), 2u);
    EXPECT_FLOAT_EQ(Velocity(kinematic).x, 0.0f);
    EXPECT_FLOAT_EQ(Velocity(kinematic).y, 1.0f);
    EXPECT_EQ(Velocity(fixed).x, 0.0f);
    EXPECT_LT(Velocity(dynamic).y, 1.0f) << "damped";
    EXPECT_GT(Velocity(dynamic).x, 0.0f) << "pushed";
}

TEST_F(AreaEffector2DTest, ChecksVariationAndSerializedForm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ObjectView<AreaEffector2D> view;
    AreaEffector2D& e = *view.object;
    struct Case
    {
        float angle, magnitude, drag;
        int32_t target;
        float expectedAngle, expectedMagnitude, expectedDrag;
        int32_t expectedTarget;
    };
    const Case cases[] = {
        {400.0f, 5.0f, 1.0f, 2, 359.9999f, 5.0f, 1.0f, 0},
        {-400.0f, 2e6f, -1.0f, -1, -359.9999f, 1000000.0f, 0.0f, -1},
        {nan, nan, nan, 1, 0.0f, 10.0f, 0.0f, 1},
        {inf, -inf, inf, 0, 359.9999f, -1000000.0f, 1000000.0f, 0},
    };
    for (const Case& c : cases)
    {
        e.SetForceAngle(c.angle);
        e.SetForceMagnitude(c.magnitude);
        e.SetDrag(c.drag);
        e.SetForceTarget(c.target);
        e.CheckConsistency();
        EXPECT_FLOAT_EQ(e.GetForceAngle(), c.expectedAngle);
        EXPECT_FLOAT_EQ(e.GetForceMagnitude(), c.expectedMagnitude);
        EXPECT_FLOAT_EQ(e.GetDrag(), c.expectedDrag);
        EXPECT_EQ(e.GetForceTarget(), c.expectedTarget);
    }

    // Two effectors start from the same state and draw the same sequence in [0, 1].
    ObjectView<AreaEffector2D> other;
    std::vector<float> a, b;
    for (int i = 0; i < 16; ++i)
    {
        a.push_back(e.NextVariation());
        b.push_back(other.object->NextVariation());
    }
    EXPECT_EQ(a, b);
    for (float r : a)
    {
        EXPECT_GE(r, 0.0f);
        EXPECT_LE(r, 1.0f);
    }
    EXPECT_NE(a[0], a[1]);

    e.Reset();
    TypeTree tree;
    GenerateObjectTypeTree(e, tree, 0);
    std::vector<std::string> names;
    for (TypeTreeIterator n = RootOf(tree).Children(); !n.IsNull(); n = n.Next())
        names.push_back(tree.GetString(n.GetNode().m_NameStrOffset));
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_UseColliderMask", "m_ColliderMask", "m_UseGlobalAngle",
                                               "m_ForceAngle", "m_ForceMagnitude", "m_ForceVariation", "m_ForceTarget", "m_Drag",
                                               "m_AngularDrag"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 2);
    ExpectTransferConformance(view);

    // Version 1 worked in world space; "m_ForceDirection" is the old angle.
    e.SetForceAngle(30.0f);
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(e, bytes, 0));
    for (TypeTreeNode& node : tree.m_Nodes)
        if (tree.GetString(node.m_NameStrOffset) == std::string("m_ForceAngle"))
            node.m_NameStrOffset = tree.AddString("m_ForceDirection");
    tree.m_Nodes[0].m_Version = 1;
    ObjectView<AreaEffector2D> loaded;
    ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
    EXPECT_FLOAT_EQ(loaded.object->GetForceAngle(), 30.0f);
    EXPECT_TRUE(loaded.object->GetUseGlobalAngle());
}

TEST_F(AreaEffector2DTest, CollidersKeepTheirEffectorAndFollowCompositeMessages)
{
    AreaEffector2D* zone = MakeZone(Vector3f(0.0f, 0.0f, 0.0f), 0.0f);
    GameObject* go = zone->GetGameObjectPtr();
    BoxCollider2D* box = go->QueryComponent<BoxCollider2D>();
    EXPECT_EQ(box->GetCachedEffector(), zone) << "heard of the effector added after it";
    DestroyObjectChecked(zone);
    EXPECT_EQ(box->GetCachedEffector(), nullptr);

    // A composite message from a component of the attached body's GameObject rebuilds the
    // collider; one from elsewhere does not. (The body stands in for a composite collider.)
    GameObject* bodyObject = MakeObject("body", Vector3f(0.0f, 5.0f, 0.0f));
    Rigidbody2D* body = AddBody(*bodyObject);
    BoxCollider2D* attached = Add<BoxCollider2D>(*bodyObject);
    Rigidbody2D* elsewhere = AddBody(*MakeObject("elsewhere", Vector3f(5.0f, 5.0f, 0.0f)));
    attached->GetFixtures()[0]->SetFriction(123.0f);
    MessageData data;
    data.SetObject(nullptr, elsewhere);
    bodyObject->SendMessageAny(kOnCompositeColliderAdded, data);
    EXPECT_EQ(attached->GetFixtures()[0]->GetFriction(), 123.0f);
    data.SetObject(nullptr, body);
    bodyObject->SendMessageAny(kOnCompositeColliderRemoved, data);
    EXPECT_NE(attached->GetFixtures()[0]->GetFriction(), 123.0f) << "rebuilt";
    EXPECT_EQ(attached->GetComposite(), nullptr);
}
} // namespace
