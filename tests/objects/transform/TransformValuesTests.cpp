/*
 * Checks the values Transform gives back: conversions between local and world space under scaled,
 * mirrored, flattened and rotated parents, the world-space setters, reparenting, and the change
 * marks that writes leave behind. The tests build small trees with the fixture's factory, write
 * local or world values and compare the reads with worked-out numbers or with another form of the
 * same read. The fixture also registers a change system: Watch subscribes it to a whole tree and
 * drops what building the tree marked, so a later Collect counts just the changes made since then.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "objects/gameobject/GameObjectTestSupport.h"

namespace
{

// Gives a unit quaternion for a turn of angle radians. Dividing by the axis length lets callers
// pass axes such as (1, 1, 0) or (1, 2, 3) as they are; a zero axis would divide by zero and give
// NaN components.
Quaternionf AxisAngle(Vector3f axis, float angle)
{
    const float len = std::sqrt(Dot(axis, axis));
    const float s = std::sin(angle * 0.5f) / len;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
}

void ExpectNear(const Vector3f& a, const Vector3f& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Same rotation (q and -q are the same rotation).
void ExpectSameRotation(const Quaternionf& a, const Quaternionf& b, float eps = 1e-4f)
{
    // For unit quaternions this is the cosine of half the angle between the two rotations. The
    // cosine is flat near 1, so with eps 1e-4 rotations up to about 0.028 radians apart still
    // pass.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    EXPECT_NEAR(std::fabs(dot), 1.0f, eps) << a.x << "," << a.y << "," << a.z << "," << a.w << " vs " << b.x << "," << b.y
                                          << "," << b.z << "," << b.w;
}

class TransformValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearTestEvents();
        // The interests form a bit mask, one bit for each kind of local value, so a write to
        // position, rotation or scale can be counted.
        m_System = GetTransformChangeDispatch().RegisterSystem((1u << kInterestPosition) | (1u << kInterestRotation) |
                                                               (1u << kInterestScale));
        // Watch and Collect pass this index on, so the test body is skipped when registration
        // gives a negative one.
        ASSERT_GE(m_System, 0);
    }
    void TearDown() override
    {
        // Runs while the factory and its transforms are still alive, because the members are
        // destroyed after TearDown. The empty string means the check has nothing to report.
        EXPECT_EQ(factory.CheckAllHierarchies(), "");
        GetTransformChangeDispatch().UnregisterSystem(m_System);
    }
    // Makes the system interested in every transform of the tree and clears pending changes.
    void Watch(Transform& t)
    {
        TransformHierarchy* h = t.GetHierarchy();
        // nextIndices links the slots into a list that starts at slot 0 and ends with a negative
        // index, so the walk covers the whole tree even when t is not its root.
        for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
            GetTransformChangeDispatch().SetSystemInterested(h, uint32_t(s), m_System, true);
        Collect();
    }
    // Returns the number of changed transforms and clears them, so a second call with no write in
    // between gives 0. The list of changed transforms is discarded.
    uint32_t Collect()
    {
        dynamic_array<TransformAccess> out;
        return GetTransformChangeDispatch().GetAndClearChangedTransforms(m_System, out);
    }

    GameObjectFactory factory;
    TestSceneServices scene;
    int32_t m_System = -1;
};

TEST_F(TransformValuesTest, ScaledParentPointConversions)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    parent.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    parent.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    child.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    // The parent scales the child's offset before adding its own position: 1 + 2 * 1 = 3 on x.
    ExpectNear(child.GetTransform().GetPosition(), Vector3f(3, 0, 0));
    ExpectNear(child.GetTransform().InverseTransformPoint(Vector3f(3, 0, 0)), Vector3f(0, 0, 0));
    ExpectNear(child.GetTransform().GetLossyScale(), Vector3f(2, 2, 2));
}

TEST_F(TransformValuesTest, MirroredParentDirections)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    parent.GetTransform().SetLocalScale(Vector3f(-2, 1, 1));
    // A direction takes the sign of the scale but not its size: the parent's -2 on x gives (-1, 0,
    // 0), not (-2, 0, 0).
    ExpectNear(child.GetTransform().TransformDirection(Vector3f(1, 0, 0)), Vector3f(-1, 0, 0));
    ExpectNear(child.GetTransform().InverseTransformDirection(Vector3f(-1, 0, 0)), Vector3f(1, 0, 0));
}

TEST_F(TransformValuesTest, ZeroScaleCollapsesTheAxis)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    parent.GetTransform().SetLocalScale(Vector3f(1, 0, 1));
    for (Vector3f p : {Vector3f(1, 2, 3), Vector3f(-4, 100, 0.5f)})
    {
        // A plain inverse would divide by the zero y scale. Here y comes out as exactly 0 for an
        // input of 2 as well as 100, while x and z stay finite.
        const Vector3f local = child.GetTransform().InverseTransformPoint(p);
        EXPECT_EQ(local.y, 0.0f);
        EXPECT_TRUE(std::isfinite(local.x) && std::isfinite(local.z));
    }
    const Matrix4x4f w2l = child.GetTransform().GetWorldToLocalMatrix();
    for (float f : w2l.m_Data)
        EXPECT_TRUE(std::isfinite(f));
}

// A tree with rotations, non-uniform and mirrored scales: every conversion agrees with the
// matrices and round-trips.
TEST_F(TransformValuesTest, ConversionsAgreeUnderRotatedScaledMirroredParents)
{
    GameObject& a = factory.Make("A");
    GameObject& b = factory.Make("B", &a.GetTransform());
    GameObject& c = factory.Make("C", &b.GetTransform());
    // The uneven scale sits on the leaf. On a parent it would shear the axes of rotated children,
    // whereas the uniform 2 and the mirror on x do not.
    a.GetTransform().SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f(0, 1, 0), 0.7f), Vector3f(2, 2, 2));
    b.GetTransform().SetLocalTRS(Vector3f(-1, 0.5f, 2), AxisAngle(Vector3f(1, 1, 0), 1.1f), Vector3f(-1, 1, 1));
    c.GetTransform().SetLocalTRS(Vector3f(0.3f, -2, 1), AxisAngle(Vector3f(0, 0, 1), -0.4f), Vector3f(1, 3, 0.5f));
    Transform& t = c.GetTransform();
    const Matrix4x4f l2w = t.GetLocalToWorldMatrix();
    const Matrix4x4f w2l = t.GetWorldToLocalMatrix();
    for (Vector3f p : {Vector3f(0, 0, 0), Vector3f(1, -2, 0.5f), Vector3f(3, 3, 3)})
    {
        const Vector3f world = t.TransformPoint(p);
        ExpectNear(l2w.MultiplyPoint3(p), world);
        ExpectNear(t.InverseTransformPoint(world), p);
        ExpectNear(w2l.MultiplyPoint3(world), p);
        const Vector3f dir = t.TransformDirection(p);
        ExpectNear(t.InverseTransformDirection(dir), p);
    }
    ExpectNear(t.GetPosition(), l2w.GetPosition());
    ExpectNear(GetWorldPosition(t.GetTransformAccess()), t.GetPosition());
    Vector3f accessPosition;
    Quaternionf accessRotation;
    GetWorldPositionAndRotation(t.GetTransformAccess(), accessPosition, accessRotation);
    ExpectSameRotation(accessRotation, t.GetRotation());

    // World setters round-trip.
    const Vector3f targetPosition(5, -1, 2);
    const Quaternionf targetRotation = AxisAngle(Vector3f(1, 2, 3), 0.9f);
    // The world values have to be turned into local ones through both parents, including the
    // mirror in B, before the reads can give the targets back.
    t.SetPositionAndRotation(targetPosition, targetRotation);
    ExpectNear(t.GetPosition(), targetPosition);
    ExpectSameRotation(t.GetRotation(), targetRotation);
    Vector3f p2;
    Quaternionf r2;
    t.GetPositionAndRotation(p2, r2);
    ExpectNear(p2, targetPosition);
    ExpectSameRotation(r2, targetRotation);

    // Without scale: a rigid transform.
    const Matrix4x4f noScale = t.GetLocalToWorldMatrixNoScale();
    // Neither matrix contains the scales of the chain, so the two still have to be inverses of
    // each other although the transform itself is scaled and mirrored.
    const Matrix4x4f noScaleInverse = t.GetWorldToLocalMatrixNoScale();
    ExpectNear(noScaleInverse.MultiplyPoint3(noScale.MultiplyPoint3(Vector3f(1, 2, 3))), Vector3f(1, 2, 3));

    // MoveLocalPointTo puts the local point on the target.
    t.MoveLocalPointTo(Vector3f(9, 9, 9), Vector3f(1, 0, 0));
    ExpectNear(t.TransformPoint(Vector3f(1, 0, 0)), Vector3f(9, 9, 9), 2e-4f);
}

TEST_F(TransformValuesTest, RotateAroundTurnsTheWorldRotationOnly)
{
    GameObject& go = factory.Make("R");
    Transform& t = go.GetTransform();
    t.SetLocalPosition(Vector3f(1, 2, 3));
    // The axis has length 2 and still gives a plain quarter turn. The position stays at (1, 2, 3),
    // so the turn is about the transform itself and not about the world origin.
    t.RotateAround(Vector3f(0, 0, 2), float(M_PI) / 2);
    ExpectNear(t.GetPosition(), Vector3f(1, 2, 3));
    ExpectNear(t.TransformDirection(Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    const Quaternionf before = t.GetLocalRotation();
    Watch(t);
    // A zero axis names no direction, so the rotation stays equal and nothing is marked.
    t.RotateAround(Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(t.GetLocalRotation(), before);
    EXPECT_EQ(Collect(), 0u);
}

TEST_F(TransformValuesTest, SetParentKeepingWorldDividesScale)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C");
    parent.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    parent.GetTransform().SetLocalPosition(Vector3f(4, 0, 0));
    child.GetTransform().SetLocalScale(Vector3f(3, 3, 3));
    child.GetTransform().SetLocalPosition(Vector3f(6, 2, 0));
    // The local values are recomputed in the parent's space: scale 3 / 2 = 1.5, and position (6 -
    // 4) / 2 = 1 on x and 2 / 2 = 1 on y.
    ASSERT_TRUE(child.GetTransform().SetParent(&parent.GetTransform(), kWorldPositionStays));
    ExpectNear(child.GetTransform().GetLocalScale(), Vector3f(1.5f, 1.5f, 1.5f));
    ExpectNear(child.GetTransform().GetPosition(), Vector3f(6, 2, 0));
    ExpectNear(child.GetTransform().GetLocalPosition(), Vector3f(1, 1, 0));

    GameObject& other = factory.Make("O");
    other.GetTransform().SetLocalPosition(Vector3f(1, 0, 0));
    // Here the local position is kept and the world position moves instead, from 1 to 4 + 2 * 1 =
    // 6 on x.
    ASSERT_TRUE(other.GetTransform().SetParent(&parent.GetTransform(), kLocalPositionStays));
    ExpectNear(other.GetTransform().GetLocalPosition(), Vector3f(1, 0, 0));
    ExpectNear(other.GetTransform().GetPosition(), Vector3f(6, 0, 0));
}

TEST_F(TransformValuesTest, SettersThatChangeNothingMarkNothing)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    Transform& t = child.GetTransform();
    t.SetLocalPosition(Vector3f(1, 2, 3));
    t.SetLocalScale(Vector3f(2, 1, 1));
    Watch(parent.GetTransform());
    TransformChangeDispatch& dispatch = GetTransformChangeDispatch();
    // -1 means the hierarchy is not queued. This has to hold first, or the same check after the
    // setters would prove nothing about them.
    ASSERT_EQ(t.GetHierarchy()->queueIndex, -1);

    t.SetLocalPosition(Vector3f(1, 2, 3));
    t.SetLocalScale(Vector3f(2, 1, 1));
    t.SetLocalRotation(Quaternionf(0, 0, 0, 2)); // normalises to the stored identity
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(2, 1, 1));
    t.SetPosition(t.GetPosition());
    EXPECT_EQ(t.GetHierarchy()->queueIndex, -1);
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(Collect(), 0u);

    // A zero quaternion has no length to normalise by. The rotation still reads as identity, which
    // was stored already, so no change is counted.
    t.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t.GetLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(Collect(), 0u);

    // A change marks the transform's subtree only, and queues.
    parent.GetTransform().SetLocalPosition(Vector3f(0, 1, 0));
    EXPECT_GE(t.GetHierarchy()->queueIndex, 0);
    EXPECT_EQ(dispatch.GetQueuedHierarchy(size_t(t.GetHierarchy()->queueIndex)), t.GetHierarchy());
    // Parent and child both count, because moving the parent changes the child's world position
    // too. The child's own move below counts once.
    EXPECT_EQ(Collect(), 2u);
    t.SetLocalPosition(Vector3f(0, 0, 0));
    EXPECT_EQ(Collect(), 1u);

    // The mark-only setters do not queue.
    t.SetLocalPositionAndMarkChanged(Vector3f(7, 7, 7), 0);
    EXPECT_EQ(t.GetHierarchy()->queueIndex, -1);
    // The mark is already set; queueing the hierarchy is what lets the next Collect find it.
    QueueTransformHierarchyChanges(&t);
    EXPECT_EQ(Collect(), 1u);
}
}
