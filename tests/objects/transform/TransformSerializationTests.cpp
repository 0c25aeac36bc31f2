/*
 * Pins down the byte layout of a stored transform and what reading it back does. Expected streams
 * are put together by hand with ByteBuilder and compared with the writer's output or fed to the
 * reader. Reading only fills fields and resolves references, while repairs wait for a separate
 * CheckConsistency call, so the second test checks the state before and after it.
 */
#include <gtest/gtest.h>

#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/transfer/ObjectCopy.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "support/LogCapture.h"

namespace
{

class TransformSerializationTest : public testing::Test
{
protected:
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }
    GameObjectFactory factory;
    TestSceneServices scene;
};

// The stream order is rotation, position, scale, which differs from SetLocalTRS, where position
// comes first. Ten floats make 40 bytes.
ByteBuilder LocalValues(Quaternionf q, Vector3f p, Vector3f s)
{
    ByteBuilder b;
    b.Put(q.x).Put(q.y).Put(q.z).Put(q.w).Put(p.x).Put(p.y).Put(p.z).Put(s.x).Put(s.y).Put(s.z);
    return b;
}

TEST_F(TransformSerializationTest, StreamLayout)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    GameObject& child2 = factory.Make("D", &parent.GetTransform());
    Transform& t = parent.GetTransform();
    t.SetLocalTRS(Vector3f(1, 2, 3), Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(4, 5, 6));
    // The writer takes the live values, not stale serialized copies.
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(WriteObjectToMemory(t, bytes, 0));
    ByteBuilder expected;
    // A reference is written as two numbers, here the instance ID followed by a 64-bit zero. A
    // null reference has zero in both.
    expected.Put(parent.GetInstanceID()).Put(int64_t(0));
    const std::vector<uint8_t> values = LocalValues(Quaternionf(0, 0, 0.6f, 0.8f), Vector3f(1, 2, 3), Vector3f(4, 5, 6)).bytes;
    expected.bytes.insert(expected.bytes.end(), values.begin(), values.end());
    // The child count comes first, then the references in sibling order, then padding. The final
    // null is m_Father, since P is a root.
    expected.Put(int32_t(2))
        .Put(child.GetTransform().GetInstanceID()).Put(int64_t(0))
        .Put(child2.GetTransform().GetInstanceID()).Put(int64_t(0))
        .Pad()
        .Put(int32_t(0)).Put(int64_t(0));
    EXPECT_EQ(bytes, expected.bytes);
    TypeTree tree;
    GenerateObjectTypeTree(t, tree, 0);
    EXPECT_EQ(TreeFieldNames(tree), (std::vector<std::string>{"m_GameObject", "m_FileID", "m_PathID", "m_LocalRotation", "x", "y", "z", "w",
                                                              "m_LocalPosition", "x", "y", "z", "m_LocalScale", "x", "y", "z",
                                                              "m_Children", "Array", "size", "data", "m_FileID", "m_PathID",
                                                              "m_Father", "m_FileID", "m_PathID"}));

    // Skipping owner links: only the 40 bytes of local values.
    ASSERT_TRUE(WriteObjectToMemory(child.GetTransform(), bytes, kTransferSkipOwnerLinks));
    // The child was never changed, so its values are the defaults: identity rotation, zero
    // position and unit scale.
    EXPECT_EQ(bytes, LocalValues(Quaternionf(0, 0, 0, 1), Vector3f(0, 0, 0), Vector3f(1, 1, 1)).bytes);
}

TEST_F(TransformSerializationTest, ReadingResolvesOnlyTransformsAndRepairsAfterwards)
{
    GameObject& go = factory.Make("Reader");
    GameObject& realChild = factory.Make("RealChild");
    TestOtherComponent* notATransform = ProduceComponent<TestOtherComponent>();
    go.AppendComponent(*notATransform);
    // A fresh transform read from data naming one real child and one non-transform.
    Transform* t = ProduceComponent<Transform>();
    ByteBuilder data;
    // The owner reference names a component, not a game object: read as null.
    data.Put(notATransform->GetInstanceID()).Put(int64_t(0));
    const std::vector<uint8_t> values = LocalValues(Quaternionf(0, 0, 0, 2), Vector3f(7, 8, 9), Vector3f(1, 1, 1)).bytes;
    data.bytes.insert(data.bytes.end(), values.begin(), values.end());
    // The count covers only the first two references. The third is the father, which also names
    // the component that is not a transform and therefore has to read as null.
    data.Put(int32_t(2))
        .Put(realChild.GetTransform().GetInstanceID()).Put(int64_t(0))
        .Put(notATransform->GetInstanceID()).Put(int64_t(0))
        .Put(notATransform->GetInstanceID()).Put(int64_t(0));
    EXPECT_TRUE(ReadObjectBytesExactly(*t, data.bytes));
    EXPECT_EQ(t->GetGameObjectPtr(), nullptr);
    // Reading does not create a hierarchy, so the values are checked in the serialized fields.
    EXPECT_EQ(t->GetHierarchy(), nullptr);
    EXPECT_EQ(t->m_LocalPosition, Vector3f(7, 8, 9));
    // An entry that cannot be resolved to a transform stays in the list as null, so the count is
    // still 2 until the repair runs.
    ASSERT_EQ(t->GetChildrenCount(), 2);
    EXPECT_EQ(t->GetChildrenInternal()[1], nullptr);
    EXPECT_EQ(t->GetParent(), nullptr);
    {
        LogCapture log;
        // Detach the foreign child link first so the repair leaves only the null one.
        realChild.GetTransform().SetParentInternal(t);
        // The repair also drops a child whose parent link points elsewhere. The real child now
        // points at t and is kept, so only the null entry goes. The same call brings the rotation
        // (0, 0, 0, 2) back to length 1.
        t->CheckConsistency();
        EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u) << log.Text();
    }
    EXPECT_EQ(t->m_LocalRotation, Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(t->GetChildrenCount(), 1);
    // Put things back as they were before the test read.
    realChild.GetTransform().SetParentInternal(nullptr);
    // The list must let go of the real child before t is destroyed, because that child belongs to
    // the factory and is still there for the check in TearDown.
    t->GetChildrenInternal().clear();
    t->SetParentInternal(nullptr);
    DestroySingleObject(t);
}
}
