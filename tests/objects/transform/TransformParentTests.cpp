/*
 * Moves transforms between trees and among siblings, then looks up children by path and by index.
 * Moves are judged by the slot layout, by the messages that recorder components write to a shared
 * event list, and by what a change dispatch system reports. Both the event list and the dispatch
 * results accumulate, so a test clears or drains them just before the step it measures. The
 * fixture registers the system before each test and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <string>

#include "objects/gameobject/GameObjectTestSupport.h"
#include "support/LogCapture.h"

namespace
{

class TransformParentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearTestEvents();
        // Each interest is one bit in the mask, so this single system listens for both parent and
        // sibling order changes.
        m_ParentSystem = GetTransformChangeDispatch().RegisterSystem((1u << kInterestParent) | (1u << kInterestSiblingOrder));
    }
    void TearDown() override
    {
        EXPECT_EQ(factory.CheckAllHierarchies(), "");
        // The dispatch is reached through a global accessor and outlives the fixture, so a system
        // left registered would carry over into later tests.
        GetTransformChangeDispatch().UnregisterSystem(m_ParentSystem);
    }
    // Objects made directly through the factory get no recorder and so add nothing to Messages().
    // A test picks between the two according to whose messages it wants to see.
    GameObject& MakeWithRecorder(const char* name, Transform* parent = nullptr)
    {
        GameObject& go = factory.Make(name, parent);
        factory.AddRecorder(go);
        return go;
    }
    // The event list also holds other kinds of entries, such as "deactivate:", which the prefix
    // filters out.
    std::vector<std::string> Messages() { return TestEventsWithPrefix("msg:"); }

    GameObjectFactory factory;
    TestSceneServices scene;
    int32_t m_ParentSystem = -1;
};

// The four slot moves, each followed by the invariant check and the message order.
TEST_F(TransformParentTest, FourSlotMovesKeepInvariantsAndSendMessagesInOrder)
{
    // The starting trees are R1 with children A and B, R2 alone, and X with child X1. X always
    // moves together with X1, so each step shifts two slots.
    GameObject& r1 = MakeWithRecorder("R1");
    GameObject& a = MakeWithRecorder("A", &r1.GetTransform());
    GameObject& b = MakeWithRecorder("B", &r1.GetTransform());
    GameObject& r2 = MakeWithRecorder("R2");
    GameObject& x = MakeWithRecorder("X");
    GameObject& x1 = MakeWithRecorder("X1", &x.GetTransform());
    ASSERT_EQ(factory.CheckAllHierarchies(), "");

    // 1. A root gets a parent (other hierarchy, grows it).
    ClearTestEvents();
    ASSERT_TRUE(x.GetTransform().SetParent(&a.GetTransform()));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // X1 is checked rather than X to show that the whole subtree changed hierarchy, not just the
    // transform that was given a parent.
    EXPECT_EQ(x1.GetTransform().GetHierarchy(), r1.GetTransform().GetHierarchy());
    // The "before" messages reach the entire moved subtree, parent first, before any "after"
    // message is sent. The children message comes last. X had no parent until now, so only the new
    // one, A, is told.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"msg:OnBeforeTransformParentChanged:X", "msg:OnBeforeTransformParentChanged:X1",
                                                    "msg:OnTransformParentChanged:X", "msg:OnTransformParentChanged:X1",
                                                    "msg:OnTransformChildrenChanged:A"}));
    EXPECT_EQ(scene.RootOrder(), (std::vector<Transform*>{&r1.GetTransform(), &r2.GetTransform()}));

    // 2. Within one hierarchy.
    ClearTestEvents();
    ASSERT_TRUE(x.GetTransform().SetParent(&b.GetTransform()));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // With a parent on both sides of the move, the old one (A) is told before the new one (B).
    EXPECT_EQ(Messages(), (std::vector<std::string>{"msg:OnBeforeTransformParentChanged:X", "msg:OnBeforeTransformParentChanged:X1",
                                                    "msg:OnTransformParentChanged:X", "msg:OnTransformParentChanged:X1",
                                                    "msg:OnTransformChildrenChanged:A", "msg:OnTransformChildrenChanged:B"}));

    // 3. Between hierarchies.
    ClearTestEvents();
    ASSERT_TRUE(x.GetTransform().SetParent(&r2.GetTransform()));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // X and X1 have left, so R1, A and B remain.
    EXPECT_EQ(r1.GetTransform().GetHierarchy()->subtreeSizes[0], 3u);
    EXPECT_EQ(x1.GetTransform().GetHierarchy(), r2.GetTransform().GetHierarchy());
    EXPECT_EQ(Messages().back(), "msg:OnTransformChildrenChanged:R2");

    // 4. Becomes a root.
    ClearTestEvents();
    ASSERT_TRUE(x.GetTransform().SetParent(nullptr));
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    // A subtree that becomes a root gets a hierarchy of its own, starting at slot 0 and sized to
    // its two nodes.
    EXPECT_EQ(x.GetTransform().GetHierarchyIndex(), 0u);
    EXPECT_EQ(x.GetTransform().GetHierarchy()->capacity, 2u);
    EXPECT_EQ(Messages(), (std::vector<std::string>{"msg:OnBeforeTransformParentChanged:X", "msg:OnBeforeTransformParentChanged:X1",
                                                    "msg:OnTransformParentChanged:X", "msg:OnTransformParentChanged:X1",
                                                    "msg:OnTransformChildrenChanged:R2"}));
    // A new root is added at the end of the scene's order, even though X was already a root behind
    // R2 at the start.
    EXPECT_EQ(scene.RootOrder(), (std::vector<Transform*>{&r1.GetTransform(), &r2.GetTransform(), &x.GetTransform()}));

    // Every move marked the moved subtree for the parent system.
    dynamic_array<TransformAccess> out;
    // Registering a system is not enough to get reports. Interest is also set per slot through
    // SetSystemInterested, which this test does not call.
    EXPECT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ParentSystem, out), 0u); // nobody interested
}

TEST_F(TransformParentTest, ParentSystemSeesTheMovedSubtree)
{
    GameObject& root = factory.Make("Root");
    GameObject& mover = factory.Make("M");
    factory.Make("M1", &mover.GetTransform());
    TransformHierarchy* h = mover.GetTransform().GetHierarchy();
    // Slots 0 and 1 hold M and M1. Interest is set while they are still in their old hierarchy, so
    // the count of 2 after the move also shows that it travels along with the slots.
    for (uint32_t s = 0; s < 2; ++s)
        GetTransformChangeDispatch().SetSystemInterested(h, s, m_ParentSystem, true);
    ASSERT_TRUE(mover.GetTransform().SetParent(&root.GetTransform()));
    dynamic_array<TransformAccess> out;
    EXPECT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ParentSystem, out), 2u);
}

TEST_F(TransformParentTest, Refusals)
{
    GameObject& a = MakeWithRecorder("A");
    GameObject& b = MakeWithRecorder("B", &a.GetTransform());
    GameObject& c = MakeWithRecorder("C", &b.GetTransform());
    ClearTestEvents();
    // Current parent: true, nothing sent.
    EXPECT_TRUE(c.GetTransform().SetParent(&b.GetTransform()));
    EXPECT_TRUE(a.GetTransform().SetParent(nullptr));
    EXPECT_TRUE(Messages().empty());
    // Under itself or a descendant.
    EXPECT_FALSE(a.GetTransform().SetParent(&a.GetTransform()));
    // C is two levels below A, so looking only at the new parent's direct parent would miss this
    // cycle.
    EXPECT_FALSE(a.GetTransform().SetParent(&c.GetTransform()));
    EXPECT_TRUE(Messages().empty());
    // Being destroyed.
    GameObject& doomed = factory.Make("Doomed");
    doomed.WillDestroyGameObject();
    // A doomed object is refused in both roles, as the one being moved and as the new parent.
    EXPECT_FALSE(doomed.GetTransform().SetParent(&a.GetTransform()));
    EXPECT_FALSE(c.GetTransform().SetParent(&doomed.GetTransform()));
    EXPECT_EQ(&c.GetTransform().GetParent()->GetGameObject(), &b);
}

TEST_F(TransformParentTest, ReparentingWhileTheParentActivatesIsRefused)
{
    GameObject& parent = MakeWithRecorder("P");
    GameObject& child = MakeWithRecorder("C", &parent.GetTransform());
    GameObject& other = factory.Make("O");
    // The recorder was added after the transform, which puts it at index 1. The static_cast does
    // no check, so this depends on the order in which MakeWithRecorder builds the object.
    TestRecorderComponent& rec = static_cast<TestRecorderComponent&>(child.GetComponentAtIndex(1));
    // Starts as true so that the test also fails if the callback never runs.
    bool result = true;
    rec.onDeactivate = [&](TestRecorderComponent&) { result = child.GetTransform().SetParent(&other.GetTransform()); };
    LogCapture log;
    parent.SetActive(false);
    // The lambda refers to local variables of this test, while the child lives on in the factory,
    // so it must not be called after the test body ends.
    rec.onDeactivate = nullptr;
    EXPECT_FALSE(result);
    EXPECT_EQ(log.Count("Cannot change GameObject hierarchy while activating or deactivating the parent."), 1u) << log.Text();
    EXPECT_EQ(child.GetTransform().GetParent(), &parent.GetTransform());
}

TEST_F(TransformParentTest, ReparentingReevaluatesActivity)
{
    GameObject& inactive = factory.Make("Inactive", nullptr, false);
    GameObject& child = MakeWithRecorder("C");
    ClearTestEvents();
    // Activity depends on the ancestors as well: the child turns inactive under an inactive
    // parent, with one deactivation, and active again once it is back at the root.
    ASSERT_TRUE(child.GetTransform().SetParent(&inactive.GetTransform()));
    EXPECT_FALSE(child.IsActive());
    EXPECT_EQ(TestEventsWithPrefix("deactivate:"), std::vector<std::string>{"deactivate:C:0"});
    ASSERT_TRUE(child.GetTransform().SetParent(nullptr));
    EXPECT_TRUE(child.IsActive());
}

TEST_F(TransformParentTest, SiblingOrder)
{
    GameObject& p = MakeWithRecorder("P");
    GameObject& a = factory.Make("A", &p.GetTransform());
    GameObject& b = factory.Make("B", &p.GetTransform());
    GameObject& c = factory.Make("C", &p.GetTransform());
    // Gives A a child, so moving A among its siblings has to carry two slots instead of one.
    factory.Make("A1", &a.GetTransform());
    auto order = [&] {
        std::string s;
        for (int i = 0; i < p.GetTransform().GetChildrenCount(); ++i)
            s += p.GetTransform().GetChild(i).GetName();
        return s;
    };
    TransformHierarchy* h = p.GetTransform().GetHierarchy();
    // Follows the links from the root's slot until a negative index ends the chain, which reaches
    // the slots in use without assuming that they are numbered without gaps.
    for (int32_t s = 0; s >= 0; s = h->nextIndices[s])
        GetTransformChangeDispatch().SetSystemInterested(h, uint32_t(s), m_ParentSystem, true);
    dynamic_array<TransformAccess> out;
    // Drains what building the tree may have marked.
    GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ParentSystem, out);

    // -1 means last, so ABC becomes BCA. Moving C to 0 then gives CBA, and 100 for B is past the
    // end and is treated as last, giving CAB.
    a.GetTransform().SetSiblingIndex(-1);
    EXPECT_EQ(order(), "BCA");
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    c.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(order(), "CBA");
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    b.GetTransform().SetSiblingIndex(100);
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(factory.CheckAllHierarchies(), "");
    EXPECT_EQ(a.GetTransform().GetSiblingIndex(), 1);
    EXPECT_EQ(p.GetTransform().GetSiblingIndex(), 0);
    GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ParentSystem, out);

    // Already last: still announced and marked.
    ClearTestEvents();
    b.GetTransform().SetSiblingIndex(0x7FFFFFFF);
    EXPECT_EQ(order(), "CAB");
    EXPECT_EQ(Messages(), std::vector<std::string>{"msg:OnTransformChildrenChanged:P"});
    EXPECT_EQ(GetTransformChangeDispatch().GetAndClearChangedTransforms(m_ParentSystem, out), 1u);
    // In place by index: nothing.
    ClearTestEvents();
    // Index 2 is exactly where B already is, so the call returns without a message. The value
    // above led to the same order but lay past the end, and that case does not take this shortcut.
    b.GetTransform().SetSiblingIndex(2);
    EXPECT_TRUE(Messages().empty());
    EXPECT_TRUE(a.GetTransform().IsChildOf(&p.GetTransform()));
    EXPECT_FALSE(p.GetTransform().IsChildOf(&a.GetTransform()));
    // Depth counts the steps up to the root: P is 0, A is 1 and A1 is 2.
    EXPECT_EQ(a.GetTransform().GetChild(0).GetHierarchyDepth(), 2);
}

TEST_F(TransformParentTest, FindByPath)
{
    GameObject& root = factory.Make("Root");
    // Two siblings share the name "a" and only the second has a child. "a" alone finds the first,
    // but "a/b" has to carry on to the second after the first one leads nowhere.
    GameObject& a1 = factory.Make("a", &root.GetTransform());
    GameObject& a2 = factory.Make("a", &root.GetTransform());
    GameObject& b = factory.Make("b", &a2.GetTransform());
    GameObject& hidden = factory.Make(".hidden", &root.GetTransform(), false);
    Transform& r = root.GetTransform();
    EXPECT_EQ(r.Find(""), &r);
    EXPECT_EQ(r.Find(".."), nullptr);
    EXPECT_EQ(r.Find("../a"), nullptr);
    EXPECT_EQ(r.Find("a"), &a1.GetTransform());
    EXPECT_EQ(r.Find("a/b"), &b.GetTransform());
    EXPECT_EQ(b.GetTransform().Find(".."), &a2.GetTransform());
    // Two steps up from b lead through the second "a" to Root, and the search back down then takes
    // the first "a".
    EXPECT_EQ(b.GetTransform().Find("../../a"), &a1.GetTransform());
    EXPECT_EQ(r.Find(".hidden"), &hidden.GetTransform());
    // This child was created inactive. It is found by default and skipped when the second argument
    // is true.
    EXPECT_EQ(r.Find(".hidden", true), nullptr);
    EXPECT_EQ(r.Find("a/c"), nullptr);
    // A path with a leading slash starts at the top, so it names the root itself as its first
    // segment.
    EXPECT_EQ(r.Find("/Root/a"), &a1.GetTransform());
    EXPECT_EQ(r.Find("A"), nullptr);

    const char* error = nullptr;
    EXPECT_EQ(r.GetChildForScript(1, &error), &a2.GetTransform());
    EXPECT_EQ(error, nullptr);
    // Root has three children, so valid indices are 0 to 2 and 3 is the first one past the end.
    for (int bad : {-1, 3, 100})
    {
        EXPECT_EQ(r.GetChildForScript(bad, &error), nullptr);
        EXPECT_STREQ(error, "Transform child out of bounds");
    }
}

TEST_F(TransformParentTest, FindStopsPastTheNestingLimit)
{
    GameObject& root = factory.Make("n");
    Transform* deepest = &root.GetTransform();
    // Reserves more than the 2002 nodes of the finished chain, so the block need not grow while
    // the loop adds them one by one.
    root.GetTransform().ReserveHierarchyCapacity(2100);
    for (int i = 0; i < 2001; ++i)
        deepest = &factory.Make("n", deepest, false).GetTransform();
    // Each segment is one nested call; more than 2000 nested calls give null.
    std::string path2000;
    // Only the first segment goes without a slash, giving exactly 2000 names. Every node is called
    // "n", so the depth of the result equals the number of segments.
    for (int i = 0; i < 2000; ++i)
        path2000 += i == 0 ? "n" : "/n";
    const std::string path2001 = path2000 + "/n";
    Transform* found = root.GetTransform().Find(path2000.c_str());
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->GetHierarchyDepth(), 2000);
    // A node does exist at depth 2001, as the next line confirms, so this null comes from the
    // nesting limit and not from a missing name.
    EXPECT_EQ(root.GetTransform().Find(path2001.c_str()), nullptr);
    EXPECT_EQ(deepest->GetHierarchyDepth(), 2001);
    // The counter is back at zero afterwards.
    EXPECT_EQ(root.GetTransform().Find("n"), &root.GetTransform().GetChild(0));
}
}
