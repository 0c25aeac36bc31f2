// The 2D joints: the distance and rope joint's anchors and lengths, when a Box2D joint is
// built or refused, their serialized forms and older data, breaking under load, and how
// joints follow their bodies.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "box2d/b2_body.h"
#include "box2d/b2_distance_joint.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transform/TransformChangeDispatch.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "physics2d/Physics2DScene.h"
#include "physics2d/Physics2DTestSupport.h"
#include "physics2d/joints/DistanceJoint2D.h"
#include "physics2d/joints/TestJoints2D.h"
#include "serialize/transfer/TransferConformance.h"
#include "serialize/transfer/TransferConversions.h"
#include "serialize/transfer/TypeTree.h"
#include "support/LogCapture.h"

namespace
{
// Pairs the component's values with those of the Box2D joint behind it, so a test can tell a
// stored setting from one that reached the simulation.
class Joint2DTest : public Physics2DScene
{
protected:
    // A rope or rod from the body's GameObject to a world point, configured by hand.
    DistanceJoint2D* Hang(GameObject& go, const Vector2f& worldPoint, float distance, bool rope, float breakForce)
    {
        DistanceJoint2D* joint = Add<DistanceJoint2D>(go);
        // Both automatic modes go off before the values are set; otherwise a rebuild would put the
        // connected anchor on top of the anchor and measure the distance, in place of the values
        // given here.
        joint->SetAutoConfigureDistance(false);
        joint->SetAutoConfigureConnectedAnchor(false);
        joint->SetMaxDistanceOnly(rope);
        joint->SetConnectedAnchor(worldPoint);
        joint->SetDistance(distance);
        joint->SetBreakForce(breakForce);
        // Builds once more with all the settings in place, so the result does not depend on what
        // the single setters rebuilt.
        joint->RecreateJoint();
        return joint;
    }
    // The cast is unchecked and passes null through, so callers first assert that GetBox2DJoint is
    // not null, and use it for distance joints only.
    static b2DistanceJoint* Box2DJoint(const Joint2D* joint) { return static_cast<b2DistanceJoint*>(joint->GetBox2DJoint()); }
};

// The blocks share one scene, but each makes its own GameObjects and, where a warning is expected,
// its own LogCapture, opened before the call that logs.
TEST_F(Joint2DTest, BuildingAndRefusingJoints)
{
    // Auto-configured, without connected body: the connected anchor goes on top of the anchor.
    {
        GameObject* go = MakeObject("auto", Vector3f(1.0f, 2.0f, 0.0f));
        AddBody(*go);
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
        joint->SetAnchor(Vector2f(0.5f, 0.0f));
        joint->SetAutoConfigureConnectedAnchor(true);
        joint->RecreateJoint();
        ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        // In world space: body at (1, 2) plus local anchor (0.5, 0) gives (1.5, 2). Both ends then
        // meet, and the measured length 0 is raised to 0.005.
        EXPECT_FLOAT_EQ(joint->GetConnectedAnchor().x, 1.5f);
        EXPECT_FLOAT_EQ(joint->GetConnectedAnchor().y, 2.0f);
        EXPECT_FLOAT_EQ(joint->GetDistance(), 0.005f) << "the anchors coincide: the shortest distance";
        // With no connected body the other end is the manager's ground body, which is why the
        // connected anchor reads as a world point.
        EXPECT_EQ(Box2DJoint(joint)->GetBodyB(), manager->GetGroundBody());
    }
    // A connected anchor kept by hand: the distance is measured between the anchors.
    {
        GameObject* go = MakeObject("measured", Vector3f(1.0f, 2.0f, 0.0f));
        AddBody(*go);
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
        // The automatic distance is left on: from the body at (1, 2) to (4, 6) is 3 across and 4
        // up, so 5. No RecreateJoint is needed, as the setter brings the built joint up to date.
        joint->SetConnectedAnchor(Vector2f(4.0f, 6.0f));
        ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        EXPECT_NEAR(joint->GetDistance(), 5.0f, 1e-5f);
        EXPECT_NEAR(Box2DJoint(joint)->GetLength(), 5.0f, 1e-5f);
        EXPECT_NEAR(Box2DJoint(joint)->GetMinLength(), 5.0f, 1e-5f) << "rigid: all three lengths equal";
    }
    // Connected to its own body: a warning and no joint.
    {
        LogCapture log;
        GameObject* go = MakeObject("self", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* body = AddBody(*go);
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
        // Setting the connected body makes the joint try to build, so the refusal is logged here
        // without a call to RecreateJoint.
        joint->SetConnectedBody(body->GetInstanceID());
        EXPECT_EQ(joint->GetBox2DJoint(), nullptr);
        EXPECT_TRUE(log.Contains("Cannot create 2D joint on 'self' as it connects to itself.\n"));
    }
    // A joint type without a connected body refuses one.
    {
        LogCapture log;
        GameObject* go = MakeObject("fixed", Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*go);
        Rigidbody2D* other = AddBody(*MakeObject("other", Vector3f(3.0f, 0.0f, 0.0f)));
        TestUnconnectedJoint2D* joint = Add<TestUnconnectedJoint2D>(*go);
        joint->SetConnectedBody(other->GetInstanceID());
        // The refused body is not stored either: the ID stays 0, so a later rebuild cannot pick it
        // up.
        EXPECT_EQ(joint->GetConnectedBodyID(), 0);
        EXPECT_TRUE(log.Contains("The connected body for the 'TestUnconnectedJoint2D' type cannot be set."));
    }
    // Without a Rigidbody2D: a warning naming the GameObject, and nothing built.
    {
        LogCapture log;
        GameObject* go = MakeObject("loose", Vector3f(0.0f, 0.0f, 0.0f));
        // Adding the component is already an attempt to build, hence the warning with no further
        // call.
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
        EXPECT_EQ(joint->GetBox2DJoint(), nullptr);
        EXPECT_TRUE(log.Contains("Cannot create 2D joint on 'loose' as it has no Rigidbody2D."));
    }
    // A connected body on an inactive GameObject: no joint until it is active and rebuilt.
    {
        GameObject* go = MakeObject("waiting", Vector3f(0.0f, 0.0f, 0.0f));
        AddBody(*go);
        GameObject* otherObject = MakeObject("sleeper", Vector3f(0.0f, 3.0f, 0.0f));
        Rigidbody2D* other = AddBody(*otherObject);
        // An inactive GameObject's Rigidbody2D has no Box2D body, so there is nothing to attach
        // the other end to when the joint is told to connect.
        otherObject->SetActive(false);
        DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
        joint->SetConnectedBody(other->GetInstanceID());
        EXPECT_EQ(joint->GetBox2DJoint(), nullptr);
        otherObject->SetActive(true);
        EXPECT_EQ(joint->GetBox2DJoint(), nullptr) << "nothing rebuilds it by itself";
        joint->SetAnchor(Vector2f(0.0f, 0.0f));
        EXPECT_EQ(joint->GetBox2DJoint(), nullptr) << "an anchor alone rebuilds only a built joint";
        // The ID is the same as before, so the setter must not return early on an unchanged value;
        // this call is the way to get the joint built once the other body is back.
        joint->SetConnectedBody(other->GetInstanceID());
        ASSERT_NE(joint->GetBox2DJoint(), nullptr) << "setting the connected body again rebuilds it";
        EXPECT_EQ(Box2DJoint(joint)->GetBodyB(), other->GetBody());
        EXPECT_NEAR(joint->GetDistance(), 3.0f, 1e-5f);
    }
}

TEST_F(Joint2DTest, DistancesClampAndReachALiveRopeAtOnce)
{
    GameObject* go = MakeObject("hanging", Vector3f(0.0f, -2.0f, 0.0f));
    Rigidbody2D* body = AddBody(*go);
    DistanceJoint2D* rope = Hang(*go, Vector2f(0.0f, 0.0f), 2.0f, true, BreakableJoint2D::kUnbreakable);
    ASSERT_NE(rope->GetBox2DJoint(), nullptr);
    // A rope limits only the greatest length: the maximum is the distance, the minimum is the
    // shortest length allowed, and zero stiffness leaves it slack in between.
    EXPECT_FLOAT_EQ(Box2DJoint(rope)->GetMaxLength(), 2.0f);
    EXPECT_FLOAT_EQ(Box2DJoint(rope)->GetMinLength(), 0.005f);
    EXPECT_FLOAT_EQ(Box2DJoint(rope)->GetStiffness(), 0.0f);
    // Put to sleep so that the edit below can be seen not to wake it. Destroying a Box2D joint
    // wakes its bodies, so a rebuild would show here as well as in the pointer.
    body->SetSleepState(true);
    b2Joint* before = rope->GetBox2DJoint();
    rope->SetDistance(3.0f);
    EXPECT_EQ(rope->GetBox2DJoint(), before) << "edited in place";
    EXPECT_FLOAT_EQ(Box2DJoint(rope)->GetMaxLength(), 3.0f);
    EXPECT_FALSE(body->GetBody()->IsAwake());
    // Distances are kept within 0.005 and 1000000: 0 is raised to the lower end, 5e6 cut to the
    // upper one, and NaN never gets through to the getter.
    rope->SetDistance(0.0f);
    EXPECT_FLOAT_EQ(rope->GetDistance(), 0.005f);
    rope->SetDistance(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FLOAT_EQ(rope->GetDistance(), 0.005f);
    rope->SetDistance(5e6f);
    EXPECT_FLOAT_EQ(rope->GetDistance(), 1000000.0f);

    // A rigid joint shortened and lengthened keeps all three lengths together.
    GameObject* rodObject = MakeObject("rod", Vector3f(5.0f, -2.0f, 0.0f));
    AddBody(*rodObject);
    DistanceJoint2D* rod = Hang(*rodObject, Vector2f(5.0f, 0.0f), 2.0f, false, BreakableJoint2D::kUnbreakable);
    // One length below the starting 2 and one above it. Box2D keeps the minimum at or below the
    // maximum, so shortening to 1 has to lower the minimum first, and lengthening to 4 has to
    // raise the maximum first.
    for (float length : {1.0f, 4.0f})
    {
        rod->SetDistance(length);
        EXPECT_FLOAT_EQ(Box2DJoint(rod)->GetLength(), length);
        EXPECT_FLOAT_EQ(Box2DJoint(rod)->GetMinLength(), length);
        EXPECT_FLOAT_EQ(Box2DJoint(rod)->GetMaxLength(), length);
    }
}

TEST_F(Joint2DTest, ARopeBreaksUnderAWeightAboveItsLimitAndHoldsBelow)
{
    // The load of the hanging body lies between the two limits, so 5 breaks and 20 holds.
    struct Case
    {
        float breakForce;
        bool breaks;
    };
    for (const Case& c : {Case{5.0f, true}, Case{20.0f, false}})
    {
        SCOPED_TRACE(c.breakForce);
        // Two units below the rope's fixed point, the length of the rope, so it is taut from the
        // start and a single step is enough to load it.
        GameObject* go = MakeObject("weight", Vector3f(0.0f, -2.0f, 0.0f));
        Add<ContactRecorder2D>(*go);
        Rigidbody2D* body = AddBody(*go);
        // The load grows with the mass, so the limits in the table hold only for a body of 1.
        ASSERT_FLOAT_EQ(body->GetBody()->GetMass(), 1.0f);
        DistanceJoint2D* rope = Hang(*go, Vector2f(0.0f, 0.0f), 2.0f, true, c.breakForce);
        // Read before the step, because breaking destroys the component and leaves the rope
        // pointer dangling.
        const int32_t id = rope->GetInstanceID();
        Step();
        const std::vector<ReceivedMessage2D> got = TakeMessages();
        if (c.breaks)
        {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].message, "OnJointBreak2D");
            // A joint break is no collision, so Record stores the instance ID of the object the
            // message carries: the joint's own, despite the field's name.
            EXPECT_EQ(got[0].otherColliderID, id);
            // The component itself is gone, not just its Box2D joint.
            EXPECT_EQ(PPtrToObject(id), nullptr);
        }
        else
        {
            EXPECT_TRUE(got.empty()) << DescribeReceived2D(got);
            // Fifty more steps show that the load does not creep past the limit. The rope is fixed
            // at the origin, so the length of the position is the length of the rope.
            Step(50);
            EXPECT_NEAR(body->GetBody()->GetPosition().Length(), 2.0f, 0.01f);
            // Only in this branch, since a broken rope has already been destroyed.
            DestroyObjectChecked(rope);
        }
        DestroyObjectChecked(go);
    }
}

TEST_F(Joint2DTest, JointsFollowTheirBodies)
{
    GameObject* anchorObject = MakeObject("anchor", Vector3f(0.0f, 0.0f, 0.0f));
    Rigidbody2D* anchorBody = AddBody(*anchorObject, Rigidbody2D::kStatic);
    GameObject* go = MakeObject("swinging", Vector3f(0.0f, -2.0f, 0.0f));
    Rigidbody2D* body = AddBody(*go);
    DistanceJoint2D* joint = Add<DistanceJoint2D>(*go);
    joint->SetConnectedBody(anchorBody->GetInstanceID());
    ASSERT_NE(joint->GetBox2DJoint(), nullptr);

    // A body moved through its Transform gets its joints rebuilt (the distance is measured again).
    TransformOf(*go).SetPosition(Vector3f(0.0f, -3.0f, 0.0f));
    // A Transform change reaches the bodies and their joints when the transforms are synced, so
    // the checks have to come after this call.
    manager->SyncTransforms();
    ASSERT_NE(joint->GetBox2DJoint(), nullptr);
    // From (0, -3) to the anchor body at the origin is 3; it was 2 when the joint was first built.
    EXPECT_NEAR(joint->GetDistance(), 3.0f, 1e-5f);

    // Destroying the connected body's component lets go of the Box2D joint first.
    DestroyObjectChecked(anchorBody);
    // Box2D destroys a body's joints along with the body, so a pointer kept by the component would
    // dangle.
    EXPECT_EQ(joint->GetBox2DJoint(), nullptr);
    joint->RecreateJoint();
    ASSERT_NE(joint->GetBox2DJoint(), nullptr) << "a dead reference counts as the ground body";
    EXPECT_EQ(Box2DJoint(joint)->GetBodyB(), manager->GetGroundBody());
    // Steps the world with the joint now tied to the ground body, after the body it was first
    // built with has gone.
    Step();

    // Deactivating the own GameObject destroys its body and the joint with it.
    go->SetActive(false);
    EXPECT_EQ(joint->GetBox2DJoint(), nullptr);
    EXPECT_EQ(body->GetBody(), nullptr);
    go->SetActive(true);
    // Unlike a connected body that becomes active again, the joint's own GameObject brings its
    // joint back without help.
    EXPECT_NE(joint->GetBox2DJoint(), nullptr);
}

TEST_F(Joint2DTest, SerializedFormsChecksAndOlderData)
{
    ObjectView<DistanceJoint2D> view;
    TypeTree tree;
    // The tree describes the layout of the bytes written below. The older forms are made by
    // editing the names and the version in this tree while the bytes stay the same.
    GenerateObjectTypeTree(*view.object, tree, 0);
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    for (TypeTreeIterator n = RootOf(tree).Children(); !n.IsNull(); n = n.Next())
    {
        names.push_back(tree.GetString(n.GetNode().m_NameStrOffset));
        flags.push_back(n.GetNode().m_MetaFlag);
    }
    const std::vector<std::string> expected = {"m_GameObject", "m_Enabled", "m_EnableCollision", "m_ConnectedRigidBody",
                                               "m_BreakForce", "m_BreakTorque", "m_AutoConfigureConnectedAnchor", "m_Anchor",
                                               "m_ConnectedAnchor", "m_AutoConfigureDistance", "m_Distance", "m_MaxDistanceOnly"};
    EXPECT_EQ(names, expected);
    EXPECT_EQ(RootOf(tree).GetNode().m_Version, 4);
    // The indices follow the expected names: 4 is m_BreakForce and 3 is m_ConnectedRigidBody. A
    // reordered field list has to move them too.
    EXPECT_EQ(flags[4] & 1u, 1u) << "break limits are hidden";
    EXPECT_EQ(flags[3] & 1u, 0u) << "the distance joint takes a connected body";
    ExpectTransferConformance(view);

    std::vector<uint8_t> bytes;
    view.object->Reset();
    // Set so that the value can be followed through the renamed field below.
    view.object->SetEnableCollision(true);
    ASSERT_TRUE(WriteObjectToMemory(*view.object, bytes, 0));
    {
        ObjectView<DistanceJoint2D> loaded;
        loaded.object->SetBreakForce(2.0f);
        ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
        EXPECT_TRUE(loaded.object->GetAutoConfigureDistance()) << "current data keeps the flag";
    }
    // The old name of the collision flag, for the derived classes too.
    for (TypeTreeNode& node : tree.m_Nodes)
        if (tree.GetString(node.m_NameStrOffset) == std::string("m_EnableCollision"))
            node.m_NameStrOffset = tree.AddString("m_CollideConnected");
    {
        ObjectView<DistanceJoint2D> loaded;
        // Only the name in the tree differs from the data read before, so a true flag here means
        // the old name was matched.
        ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
        EXPECT_TRUE(loaded.object->GetEnableCollision());
    }
    // Marks the same bytes as version 3. The automatic distance flag in them is true, as the first
    // read showed, yet it comes out false: for older data the version decides, and the stored
    // anchors and distances are not measured anew.
    tree.m_Nodes[0].m_Version = 3;
    {
        ObjectView<DistanceJoint2D> loaded;
        ASSERT_TRUE(ReadObjectConverting(*loaded.object, tree, bytes));
        EXPECT_FALSE(loaded.object->GetAutoConfigureDistance());
        EXPECT_FALSE(loaded.object->GetAutoConfigureConnectedAnchor());
    }
}

TEST_F(Joint2DTest, ChecksClampLimitsAnchorsAndDistance)
{
    ObjectView<DistanceJoint2D> joint;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        float breakForce;
        float expected;
    };
    // Zero is the lower bound and a valid limit: -5 and NaN become 0, while 12 passes unchanged.
    // The value is read after both the setter and CheckConsistency, so either may do the clamping.
    for (const Case& c : {Case{-5.0f, 0.0f}, Case{0.0f, 0.0f}, Case{nan, 0.0f}, Case{12.0f, 12.0f}})
    {
        joint.object->Reset();
        joint.object->SetBreakForce(c.breakForce);
        joint.object->CheckConsistency();
        EXPECT_EQ(joint.object->GetBreakForce(), c.expected) << c.breakForce;
    }
    joint.object->SetAnchor(Vector2f(nan, 1.0f));
    joint.object->SetConnectedAnchor(Vector2f(1.0f, INFINITY));
    joint.object->CheckConsistency();
    // One bad component clears the whole vector: (NaN, 1) loses its valid 1 and (1, infinity) its
    // valid 1, so the checks read the component that was fine.
    EXPECT_EQ(joint.object->GetAnchor().y, 0.0f);
    EXPECT_EQ(joint.object->GetConnectedAnchor().x, 0.0f);
}
// The Transform changes a script makes rebuild the joints of the body from the Transform: a
// move, a turn, a change of scale (the anchor scales with it), even a move too small to
// teleport an interpolated body; changes the animation writes leave them alone.
TEST_F(Joint2DTest, TransformChangesRebuildTheJointsButAnimatedOnesDoNot)
{
    enum Change { kMove, kTinyInterpolatedMove, kTurn, kScale, kAnimatedScale };
    struct Case
    {
        const char* name;
        Change change;
        bool rebuilt;
        float anchorX; // body A's local anchor afterwards
    };
    // Only the scale cases can move the anchor: 0.5 times a scale of 2 is 1.0 once the joint is
    // rebuilt, while the animated scale leaves the built joint at 0.5.
    const Case cases[] = {
        {"move", kMove, true, 0.5f},
        {"tiny move of an interpolated body", kTinyInterpolatedMove, true, 0.5f},
        {"turn", kTurn, true, 0.5f},
        {"scale", kScale, true, 1.0f},
        {"animated scale", kAnimatedScale, false, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameObject* go = MakeObject("hung", Vector3f(0.0f, 0.0f, 0.0f));
        Rigidbody2D* body = AddBody(*go);
        // A rod of fixed length 2 with the automatic distance off, so a rebuild yields exactly 2
        // wherever the body has been moved or turned.
        DistanceJoint2D* joint = Hang(*go, Vector2f(0.0f, 3.0f), 2.0f, false, BreakableJoint2D::kUnbreakable);
        joint->SetAnchor(Vector2f(0.5f, 0.0f));
        if (c.change == kTinyInterpolatedMove)
        {
            // Interpolation is on before the steps, so the tiny move below meets a body that is
            // already being interpolated.
            body->SetInterpolate(Rigidbody2D::kInterpolate);
            Step(2);
        }
        // Handles changes still pending from the setup first; otherwise they could rebuild the
        // joint in the later sync and be taken for the effect of the change under test.
        manager->SyncTransforms();
        ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        // A length set on the Box2D joint alone lasts until the joint is built again.
        Box2DJoint(joint)->SetLength(1.25f);
        Transform& transform = TransformOf(*go);
        // Read after the steps, because the body may have moved by then; the offsets below are
        // relative to where it is now.
        const Vector3f position = transform.GetPosition();
        switch (c.change)
        {
        case kMove: transform.SetPosition(position + Vector3f(1.0f, 0.0f, 0.0f)); break;
        case kTinyInterpolatedMove: transform.SetPosition(position + Vector3f(0.00005f, 0.0f, 0.0f)); break;
        // The quaternion takes half the angle, so this is a turn of 0.5 radians about z.
        case kTurn: transform.SetRotation(Quaternionf(0.0f, 0.0f, std::sin(0.25f), std::cos(0.25f))); break;
        case kScale: transform.SetLocalScale(Vector3f(2.0f, 1.0f, 1.0f)); break;
        case kAnimatedScale:
            // The same scale as in the case above, but marked with the animation's interest mask
            // only, so the mark alone accounts for the different outcome.
            transform.SetLocalScaleAndMarkChanged(Vector3f(2.0f, 1.0f, 1.0f),
                                                  GetTransformChangeDispatchPtr()->GetInterestMask(kInterestAnimationMark));
            break;
        }
        manager->SyncTransforms();
        ASSERT_NE(joint->GetBox2DJoint(), nullptr);
        // 2.0 is the component's distance put back by a rebuild; 1.25 is the length set by hand,
        // which survives only if the Box2D joint was left in place. The joint is fetched again
        // each time, since a rebuild replaces it.
        EXPECT_FLOAT_EQ(Box2DJoint(joint)->GetLength(), c.rebuilt ? 2.0f : 1.25f);
        EXPECT_FLOAT_EQ(Box2DJoint(joint)->GetLocalAnchorA().x, c.anchorX);
        // Destroys this case's body and joint, so that the next body, made at the same place, does
        // not touch it.
        go->SetActive(false);
    }
}
} // namespace
