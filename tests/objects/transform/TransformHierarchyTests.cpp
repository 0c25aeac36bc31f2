/*
 * Exercises the shared block in which a tree of transforms keeps its values: how scale is
 * classified, how slots are laid out, freed and reused, and how values survive when the block is
 * reallocated or dissolved. The later tests work on the serialized m_Local fields and the children
 * list instead, and check what CheckConsistency and Reset do to them. Trees are built through the
 * fixture's factory, and TearDown runs its hierarchy check after each fixture test, so a test that
 * leaves a broken tree behind fails even when its own expectations hold.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "support/LogCapture.h"

namespace
{

// gtest builds a new fixture object for each test, so no tree carries over to the next. The
// hierarchy check sits in TearDown because factory and scene are both still alive there;
// afterwards scene is destroyed before factory, in reverse order of declaration.
class TransformHierarchyTest : public testing::Test
{
protected:
    void SetUp() override { ClearTestEvents(); }
    void TearDown() override { EXPECT_EQ(factory.CheckAllHierarchies(), ""); }
    GameObjectFactory factory;
    TestSceneServices scene;
};

TEST(TransformType, ClassificationTable)
{
    struct Case
    {
        float x, y, z;
        uint32_t expected;
    };
    // The expected values combine bits: 0 is unit scale, 1 uniform, 2 non-uniform, and 4 is added
    // for an odd number of negative axes. So (-1, -1, 1) gives 2, while (-1, -1, -1) gives 2 + 4 =
    // 6 and is not treated as uniform. The sign bit counts, hence -0.0f is negative. Small
    // differences are tolerated: 1.00005f still passes as 1, but 1.0002f does not.
    const Case cases[] = {
        {1, 1, 1, 0},          {1, 1.00005f, 1, 0}, {2, 2, 2, 1},    {1, 2, 1, 2},       {-1, -1, -1, 6},
        {-1, -1, 1, 2},        {-0.0f, 1, 1, 6},    {-0.0f, -0.0f, -0.0f, 6}, {0.5f, 0.5f, 0.50005f, 1},
        {1, 1, 1.0002f, 2},    {-2, 2, -2, 2},      {-2, -2, -2, 6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyTransformScale(c.x, c.y, c.z), c.expected) << c.x << " " << c.y << " " << c.z;
}

TEST_F(TransformHierarchyTest, LoneRootHasOneSlot)
{
    GameObject& go = factory.Make("Lone");
    TransformHierarchy* h = go.GetTransform().GetHierarchy();
    // ASSERT rather than EXPECT, because the lines below dereference h.
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->capacity, 1u);
    EXPECT_EQ(h->subtreeSizes[0], 1u);
    // -1 stands for "no slot" both here and in firstFree: a root has no parent, and with a
    // capacity of 1 the root takes the whole block, so the free list is empty.
    EXPECT_EQ(h->parentIndices[0], -1);
    EXPECT_EQ(h->firstFree, -1);
    EXPECT_EQ(go.GetTransform().GetHierarchyIndex(), 0u);
    EXPECT_EQ(scene.RootOrder(), std::vector<Transform*>{&go.GetTransform()});
}

TEST_F(TransformHierarchyTest, CombinedTypeFoldsAncestors)
{
    GameObject& parent = factory.Make("P");
    GameObject& child = factory.Make("C", &parent.GetTransform());
    // Each of these scales alone classifies as 6, which is 2 for non-uniform plus 4 for one
    // negative axis. Combined, the 4 drops out while the 2 stays.
    parent.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    child.GetTransform().SetLocalScale(Vector3f(-1, 1, 1));
    // The two mirror flags cancel.
    EXPECT_EQ(child.GetTransform().GetTransformType(), 2u);
    // The child alone is now 1, but non-uniform from the parent replaces uniform rather than
    // adding to it, so the result is 2 + 4 = 6 and not 7.
    child.GetTransform().SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(child.GetTransform().GetTransformType(), 6u);
    // Only the parent changes here, yet the child's combined type has to follow: unit (0) over
    // uniform (1) gives 1.
    parent.GetTransform().SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(child.GetTransform().GetTransformType(), 1u);
}

TEST_F(TransformHierarchyTest, DestroyedChildSlotsAreReusedFirst)
{
    GameObject& root = factory.Make("Root");
    GameObject& a = factory.Make("A", &root.GetTransform());
    GameObject& b = factory.Make("B", &a.GetTransform());
    factory.Make("C", &root.GetTransform());
    TransformHierarchy* h = root.GetTransform().GetHierarchy();
    root.GetTransform().ReserveHierarchyCapacity(2);
    // Reserving may replace the block, so the pointer taken before it must not be used any more.
    h = root.GetTransform().GetHierarchy();
    // The slot numbers have to be read now, since a and b no longer exist after DestroyTree.
    const uint32_t aSlot = a.GetTransform().GetHierarchyIndex();
    const uint32_t bSlot = b.GetTransform().GetHierarchyIndex();
    factory.DestroyTree(a);
    // The freed subtree goes to the front of the free list in its old order, so the head is A's
    // slot and its link leads to B's. Root and C remain, which makes the root's subtree size 2.
    EXPECT_EQ(h->firstFree, int32_t(aSlot));
    EXPECT_EQ(h->nextIndices[aSlot], int32_t(bSlot));
    EXPECT_EQ(h->subtreeSizes[0], 2u);
    EXPECT_EQ(CheckTransformHierarchyInvariants(h), "");

    GameObject& mover = factory.Make("Mover");
    GameObject& moverChild = factory.Make("MoverChild", &mover.GetTransform());
    // The moved subtree has two nodes and two slots were just freed, so it fits without a new
    // block. Slots are taken from the head of the free list, parent first: Mover gets A's slot and
    // MoverChild gets B's.
    ASSERT_TRUE(mover.GetTransform().SetParent(&root.GetTransform(), kLocalPositionStays));
    EXPECT_EQ(root.GetTransform().GetHierarchy(), h);
    EXPECT_EQ(mover.GetTransform().GetHierarchyIndex(), aSlot);
    EXPECT_EQ(moverChild.GetTransform().GetHierarchyIndex(), bSlot);
    EXPECT_EQ(CheckTransformHierarchyInvariants(h), "");
}

TEST_F(TransformHierarchyTest, RecordAndArraysShareOneBlockInFieldOrder)
{
    GameObject& root = factory.Make("Root");
    factory.Make("Child", &root.GetTransform());
    // Two nodes in five slots: the arrays are sized by capacity, not by the number of transforms
    // in use.
    root.GetTransform().ReallocateHierarchy(5);
    const TransformHierarchy* h = root.GetTransform().GetHierarchy();
    ASSERT_NE(h, nullptr);
    const size_t n = h->capacity;
    ASSERT_EQ(n, 5u);
    struct Span
    {
        const char* name;
        const void* start;
        size_t bytes;
        size_t align;
    };
    // The record first, then its arrays in the order of its fields, each at the next
    // offset its alignment allows.
    const Span spans[] = {
        {"record", h, sizeof(TransformHierarchy), alignof(TransformHierarchy)},
        {"localTRS", h->localTRS, n * sizeof(LocalTRS), alignof(LocalTRS)},
        {"parentIndices", h->parentIndices, n * sizeof(int32_t), alignof(int32_t)},
        {"subtreeSizes", h->subtreeSizes, n * sizeof(uint32_t), alignof(uint32_t)},
        {"transforms", h->transforms, n * sizeof(Transform*), alignof(Transform*)},
        {"changeMasks", h->changeMasks, n * sizeof(uint64_t), alignof(uint64_t)},
        {"interestMasks", h->interestMasks, n * sizeof(uint64_t), alignof(uint64_t)},
        {"hierarchyInterest", h->hierarchyInterest, n * sizeof(uint32_t), alignof(uint32_t)},
        {"transformTypes", h->transformTypes, n * sizeof(uint32_t), alignof(uint32_t)},
        {"nextIndices", h->nextIndices, n * sizeof(int32_t), alignof(int32_t)},
        {"prevIndices", h->prevIndices, n * sizeof(int32_t), alignof(int32_t)},
    };
    size_t offset = 0;
    for (const Span& span : spans)
    {
        // Rounds up to the next multiple of the alignment, which must be a power of two for the
        // mask to work. With alignment 8, offset 20 becomes (20 + 7) & ~7 = 24, and 24 stays 24.
        offset = (offset + span.align - 1) & ~(span.align - 1);
        EXPECT_EQ(static_cast<const char*>(span.start) - reinterpret_cast<const char*>(h), ptrdiff_t(offset)) << span.name;
        offset += span.bytes;
    }
    // Rounded offsets give aligned addresses only if the start of the block is itself aligned at
    // least as strictly.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h) % 16, 0u);
    // One block holds them all.
    BaseAllocator* owner = GetMemoryManager().GetAllocatorContainingPtr(h);
    ASSERT_NE(owner, nullptr);
    // After the loop, offset is the end of the last array. The block may be larger than that, but
    // not smaller.
    EXPECT_GE(owner->GetPtrSize(h), offset);
    EXPECT_EQ(CheckTransformHierarchyInvariants(h), "");
}

TEST_F(TransformHierarchyTest, RebuildDissolveAndReallocateKeepValues)
{
    GameObject& root = factory.Make("Root");
    GameObject& child = factory.Make("Child", &root.GetTransform());
    child.GetTransform().SetLocalPosition(Vector3f(1, 2, 3));
    root.GetTransform().ReallocateHierarchy(8);
    TransformHierarchy* h = root.GetTransform().GetHierarchy();
    EXPECT_EQ(h->capacity, 8u);
    // Root and Child occupy slots 0 and 1, so the free list of the enlarged block starts at 2.
    EXPECT_EQ(h->firstFree, 2);
    EXPECT_EQ(child.GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(CheckTransformHierarchyInvariants(h), "");
    // Dissolving takes the whole tree out of its block, so the values have to be written back to
    // the m_Local fields or they would be lost.
    root.GetTransform().DissolveHierarchy();
    EXPECT_EQ(child.GetTransform().GetHierarchy(), nullptr);
    EXPECT_EQ(child.GetTransform().m_LocalPosition, Vector3f(1, 2, 3));
    // Asking on the child rebuilds the hierarchy for the whole tree from its root. The new
    // capacity is the node count, 2, and not the earlier 8.
    child.GetTransform().EnsureHierarchy();
    EXPECT_EQ(root.GetTransform().GetHierarchy()->capacity, 2u);
    EXPECT_EQ(child.GetTransform().GetLocalPosition(), Vector3f(1, 2, 3));
}

// ---------------------------------------------------------------------------------------
// Load-time repairs of transforms.
TEST_F(TransformHierarchyTest, RotationRepairs)
{
    struct Case
    {
        Quaternionf in;
        Quaternionf out;
    };
    // A zero or non-finite rotation ends as identity, and others are scaled to length 1: (0, 0, 3,
    // 4) has length 5 and gives 0.6 and 0.8. A length close enough to 1 is left alone. 1.000001f
    // lies about 8 float steps from 1, more than the 4 that EXPECT_FLOAT_EQ forgives, so
    // normalising that row would fail the test.
    const Case cases[] = {
        {{0, 0, 0, 0}, {0, 0, 0, 1}},
        {{0, 0, 0, 2}, {0, 0, 0, 1}},
        {{0, 0, 0, 1.000001f}, {0, 0, 0, 1.000001f}},
        {{0, 0, 3, 4}, {0, 0, 0.6f, 0.8f}},
        {{std::nanf(""), 0, 0, 1}, {0, 0, 0, 1}},
        {{0, 0, 0, INFINITY}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases)
    {
        Transform* t = ProduceComponent<Transform>();
        t->m_LocalRotation = c.in;
        t->CheckConsistency();
        EXPECT_FLOAT_EQ(t->m_LocalRotation.x, c.out.x);
        EXPECT_FLOAT_EQ(t->m_LocalRotation.y, c.out.y);
        EXPECT_FLOAT_EQ(t->m_LocalRotation.z, c.out.z);
        EXPECT_FLOAT_EQ(t->m_LocalRotation.w, c.out.w);
        DestroySingleObject(t);
    }
}

TEST_F(TransformHierarchyTest, NonFiniteValuesBecomeZero)
{
    Transform* t = ProduceComponent<Transform>();
    t->m_LocalPosition = Vector3f(std::nanf(""), 1, -INFINITY);
    t->m_LocalScale = Vector3f(INFINITY, 2, 3);
    t->CheckConsistency();
    // The repair works per component: finite neighbours keep their values. An infinite scale also
    // becomes 0, not 1.
    EXPECT_EQ(t->m_LocalPosition, Vector3f(0, 1, 0));
    EXPECT_EQ(t->m_LocalScale, Vector3f(0, 2, 3));
    DestroySingleObject(t);
}

TEST_F(TransformHierarchyTest, ChildrenListRepairs)
{
    Transform* parent = ProduceComponent<Transform>();
    Transform* other = ProduceComponent<Transform>();
    Transform* child = ProduceComponent<Transform>();
    Transform* strayChild = ProduceComponent<Transform>();
    // SetParentInternal sets only the child's link to its parent. The parent's list is untouched,
    // which lets the test fill it by hand with entries that do not agree.
    child->SetParentInternal(parent);
    strayChild->SetParentInternal(other);
    dynamic_array<Transform*>& list = parent->GetChildrenInternal();
    list.push_back(child);
    list.push_back(nullptr);
    list.push_back(child);
    list.push_back(strayChild);
    list.push_back(child);
    LogCapture log;
    parent->CheckConsistency();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u) << log.Text();
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    // The list holds child three times, so two entries are surplus, but they are reported in a
    // single message.
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links from parent"), 1u);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], child);
    // The stray child's own check puts it into its real parent's list.
    EXPECT_EQ(other->GetChildrenCount(), 0);
    strayChild->CheckConsistency();
    ASSERT_EQ(other->GetChildrenCount(), 1);
    EXPECT_EQ(&other->GetChild(0), strayChild);
    // Links are cut in both directions before anything is destroyed, so that no transform still
    // refers to one that is already gone.
    for (Transform* t : {child, strayChild})
        t->SetParentInternal(nullptr);
    parent->GetChildrenInternal().clear();
    other->GetChildrenInternal().clear();
    for (Transform* t : {parent, other, child, strayChild})
        DestroySingleObject(t);
}

TEST_F(TransformHierarchyTest, ResetChangesOnlyTheSerializedCopies)
{
    GameObject& go = factory.Make("R");
    Transform& t = go.GetTransform();
    t.SetLocalPosition(Vector3f(5, 5, 5));
    // Brings the serialized copy to (5, 5, 5) first, so the zero seen after Reset must come from
    // Reset and not from a field that was never filled.
    t.CopyTRSToSerializedFields();
    t.Reset();
    EXPECT_EQ(t.m_LocalPosition, Vector3f(0, 0, 0));
    EXPECT_EQ(t.GetLocalPosition(), Vector3f(5, 5, 5));
    // Loading is the step that carries the serialized values into the live ones, so the reset
    // becomes visible only here.
    t.AwakeAfterLoad(kDefaultAwakeFromLoadInactive);
    EXPECT_EQ(t.GetLocalPosition(), Vector3f(0, 0, 0));
}
}
