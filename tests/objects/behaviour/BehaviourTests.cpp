/*
 * Checks which behaviours a pass calls, in what order, and when a behaviour joins or leaves the
 * lists. The tests append behaviours to game objects, run a manager's Update by hand and compare
 * the shared text log with the exact entries expected. Hooks called from inside a behaviour's
 * Update change the lists in the middle of a pass. The last two tests look at the linked list
 * itself and at the serialized bytes.
 */
#include <gtest/gtest.h>

#include "objects/behaviour/LifecycleTestClasses.h"
#include "objects/gameobject/GameObjectTestSupport.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transfer/ObjectTransferTestSupport.h"
#include "serialize/transfer/TransferFlags.h"
#include "serialize/transfer/TransferUtility.h"

namespace
{
class BehaviourTest : public testing::Test
{
protected:
    void SetUp() override { BehaviourLog().clear(); }
    void TearDown() override { BehaviourLog().clear(); }

    // Fills in the fields before AppendComponent, because appending to an active game object
    // registers an enabled behaviour, and AddToManager reads executionOrder at that moment. A
    // later write to the field takes effect only at the next registration.
    TestBehaviour& Add(GameObject& go, const char* tag, int32_t order = 0, bool enabled = true)
    {
        TestBehaviour* b = ProduceComponent<TestBehaviour>();
        b->tag = tag;
        b->executionOrder = order;
        b->m_Enabled = enabled ? 1 : 0;
        go.AppendComponent(*b);
        return *b;
    }

    TestSceneServices scene;
    GameObjectFactory factory;
};

// Lower orders run first, and equal orders keep the order of registration: 50, 0, -100, 0 runs as
// minus, zero-a, zero-b, fifty. Each manager holds its own node of the behaviour, so the same
// order must show up three times.
TEST_F(BehaviourTest, ExecutionOrderDecidesThePassOrderNotRegistration)
{
    GameObject& go = factory.Make("A");
    Add(go, "fifty", 50);
    Add(go, "zero-a", 0);
    Add(go, "minus", -100);
    Add(go, "zero-b", 0);
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetFixedBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:minus", "U:zero-a", "U:zero-b", "U:fifty", "L:minus",
                                                         "L:zero-a", "L:zero-b", "L:fifty", "F:minus", "F:zero-a",
                                                         "F:zero-b", "F:fifty"}));
}

// The disabled behaviour is outside the lists, so its order can still be changed to -5; enabling
// it registers it with that value. The pass in progress logs only first, and the next one runs
// late (-5) ahead of first (0).
TEST_F(BehaviourTest, BehaviourAddedDuringAPassRunsFromTheNextPass)
{
    GameObject& go = factory.Make("A");
    TestBehaviour& late = Add(go, "late", 0, false);
    TestBehaviour& first = Add(go, "first", 0);
    // Even an earlier execution order waits for the next pass.
    late.executionOrder = -5;
    first.onUpdate = [&](TestBehaviour&) { late.SetEnabled(true); };
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:first"}));
    BehaviourLog().clear();
    first.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:late", "U:first"}));
}

// The hook of a disables a behaviour that is still to come, so b is not called. The hook of c runs
// after c has logged, so U:c appears in the first pass and is gone from the second.
TEST_F(BehaviourTest, BehaviourDisabledDuringAPassIsSkippedAndSelfDisableStopsIt)
{
    GameObject& go = factory.Make("A");
    TestBehaviour& a = Add(go, "a");
    TestBehaviour& b = Add(go, "b");
    TestBehaviour& c = Add(go, "c");
    a.onUpdate = [&](TestBehaviour&) { b.SetEnabled(false); };
    c.onUpdate = [&](TestBehaviour& self) { self.SetEnabled(false); };
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a", "U:c"}));
    BehaviourLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a"}));
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_FALSE(c.IsAddedToManager());
}

// Being in the list when the pass began does not help b: leaving and rejoining makes it a new
// registration, which waits for the next pass. There it follows a again, since both have order 0.
TEST_F(BehaviourTest, RemovedAndReaddedDuringThePassIsDeferred)
{
    GameObject& go = factory.Make("A");
    TestBehaviour& a = Add(go, "a");
    TestBehaviour& b = Add(go, "b");
    a.onUpdate = [&](TestBehaviour&) {
        b.SetEnabled(false);
        b.SetEnabled(true);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a"}));
    BehaviourLog().clear();
    a.onUpdate = nullptr;
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a", "U:b"}));
}

TEST_F(BehaviourTest, DestroyingLaterBehavioursDuringThePassSkipsThem)
{
    // The pass walks its list in place; the behaviour it calls destroys the ones after it,
    // on its own game object and on another, so the pass must never reach freed nodes.
    GameObject& go = factory.Make("A");
    GameObject& other = factory.Make("B");
    TestBehaviour& a = Add(go, "a");
    Add(other, "b");
    TestBehaviour& c = Add(go, "c");
    TestBehaviour& d = Add(go, "d");
    // The ID is taken up front because the reference dangles once the hook has destroyed the game
    // object; a lookup by ID can still tell that it is gone.
    const int32_t otherID = other.GetInstanceID();
    a.onUpdate = [&](TestBehaviour&) {
        DestroyObjectChecked(PPtrToObject(otherID));
        DestroyObjectChecked(&c);
        DestroyObjectChecked(&d);
    };
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a"}));
    EXPECT_EQ(PPtrToObject(otherID), nullptr);
    EXPECT_EQ(GetBehaviourManager().CountRegisteredSlow(), 1u);
}

// A behaviour is in the lists only while its own flag is set and its game object is active. Here
// the flag comes first and the activation completes the pair; deactivating takes the node out but
// leaves the flag on.
TEST_F(BehaviourTest, EnabledStateFollowsFlagAndGameObjectActivity)
{
    GameObject& go = factory.Make("A", nullptr, false);
    TestBehaviour& b = Add(go, "b", 0, false);
    const size_t before = GetBehaviourManager().CountRegisteredSlow();
    b.SetEnabled(true);
    EXPECT_TRUE(b.GetEnabled());
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_EQ(GetBehaviourManager().CountRegisteredSlow(), before);
    go.SetActive(true);
    EXPECT_TRUE(b.IsAddedToManager());
    EXPECT_EQ(GetBehaviourManager().CountRegisteredSlow(), before + 1);
    // Same value: nothing changes (the node stays where it is).
    ASSERT_TRUE(b.updateNode.IsInList());
    const size_t slot = b.updateNode.GetSlotIndex();
    b.SetEnabled(true);
    EXPECT_EQ(b.updateNode.GetSlotIndex(), slot);
    go.SetActive(false);
    EXPECT_FALSE(b.IsAddedToManager());
    EXPECT_FALSE(b.updateNode.IsInList());
    EXPECT_TRUE(b.GetEnabled());
}

// The direct calls of these tests log "D:<target text><method text>" while `gAccepting`.
bool gAccepting = true;
size_t LogDirectCalls(BehaviourSlots::Entry* slots, size_t begin, size_t count)
{
    for (size_t i = begin; i < count; ++i)
    {
        // An empty slot has no owner and is stepped over before the target is looked at; returning
        // its index would name a slot with no behaviour to call.
        if (slots[i].owner == nullptr)
            continue;
        if (slots[i].target == nullptr || !gAccepting)
            return i;
        BehaviourLog().push_back("D:" + *static_cast<std::string*>(slots[i].target) +
                                 *static_cast<const std::string*>(slots[i].method));
    }
    return count;
}

TEST_F(BehaviourTest, ASlotWithADirectCallRunsFromTheSlotUntilTheCallDeclinesOrTheSlotEmpties)
{
    SetBehaviourDirectCalls(&LogDirectCalls);
    gAccepting = true;
    GameObject& go = factory.Make("A");
    TestBehaviour& a = Add(go, "a");
    TestBehaviour& b = Add(go, "b");
    // The slot is given the addresses of these strings, so they have to live until the last pass
    // that uses them.
    std::string target = "a";
    const std::string method = ".Update";
    GetBehaviourManager().Update();
    BehaviourLog().clear();

    // Set while outside the lists: nothing is stored.
    TestBehaviour& off = Add(go, "off", 0, false);
    off.updateNode.SetDirectCall(&target, &method);
    EXPECT_FALSE(off.updateNode.HasDirectCall());
    a.updateNode.SetDirectCall(&target, &method);
    EXPECT_TRUE(a.updateNode.HasDirectCall());
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"D:a.Update", "U:b"}));

    // Compacting the slots keeps it with its behaviour.
    TestBehaviour& c = Add(go, "c");
    // Opens a gap between a and c; the next log must still show the direct call on a and the
    // ordinary one on c.
    b.SetEnabled(false);
    BehaviourLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"D:a.Update", "U:c"}));

    // Declined: the behaviour's own call runs and the slot forgets the values.
    gAccepting = false;
    BehaviourLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a", "U:c"}));
    EXPECT_FALSE(a.updateNode.HasDirectCall());
    // Accepting again means that the U: entries below come from missing values and not from a
    // refusal.
    gAccepting = true;

    // Leaving the lists empties the slot; joining again starts without the values.
    c.updateNode.SetDirectCall(&target, &method);
    c.SetEnabled(false);
    c.SetEnabled(true);
    EXPECT_FALSE(c.updateNode.HasDirectCall());
    BehaviourLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a", "U:c"}));

    // Without an installed call the stored values are not used.
    a.updateNode.SetDirectCall(&target, &method);
    SetBehaviourDirectCalls(nullptr);
    BehaviourLog().clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(BehaviourLog(), (std::vector<std::string>{"U:a", "U:c"}));
}

TEST_F(BehaviourTest, ListsSpliceKeepsOrder)
{
    BehaviourListHead a;
    BehaviourListHead b;
    BehaviourListNode n[4];
    a.PushBack(n[0]);
    b.PushBack(n[1]);
    b.PushBack(n[2]);
    a.SpliceBack(b);
    // Appending after the splice shows that the new end of the list is n[2], not n[0].
    a.PushBack(n[3]);
    EXPECT_TRUE(b.empty());
    std::vector<BehaviourListNode*> seen;
    for (BehaviourListNode* p = a.begin(); p != a.end(); p = p->next)
        seen.push_back(p);
    EXPECT_EQ(seen, (std::vector<BehaviourListNode*>{&n[0], &n[1], &n[2], &n[3]}));
    n[1].RemoveFromList();
    EXPECT_FALSE(n[1].IsInList());
    EXPECT_EQ(n[0].next, &n[2]);
}

// A behaviour as a plain value for the byte writer.
struct BehaviourView
{
    TestBehaviour* object;
    static const char* GetTypeString() { return "TestBehaviour"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer) { object->Transfer(transfer); }
};

TEST_F(BehaviourTest, SerializedFormIsTheComponentThenTheEnabledByteAligned)
{
    GameObject& go = factory.Make("A");
    TestBehaviour& b = Add(go, "b", 0, false);
    TypeTree tree;
    GenerateObjectTypeTree(b, tree, 0);
    const std::vector<std::string> names = TreeFieldNames(tree);
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.front(), "m_GameObject");
    EXPECT_EQ(names.back(), "m_Enabled");
    const TypeTreeNode& enabled = tree.m_Nodes[tree.m_Nodes.size() - 1];
    EXPECT_STREQ(tree.GetString(enabled.m_TypeStrOffset), "UInt8");
    EXPECT_EQ(enabled.m_Level, 1);
    EXPECT_EQ(enabled.m_ByteSize, 1);
    // The align bit is masked off so the other flags can be compared exactly; the next check looks
    // for the bit itself.
    EXPECT_EQ(enabled.m_MetaFlag & ~uint32_t(kMetaAlignAfter), 0x101u);
    EXPECT_NE(enabled.m_MetaFlag & kMetaAlignAfter, 0u);

    // The flag's byte is padded to 4, and a disabled behaviour reads back disabled.
    std::vector<uint8_t> bytes;
    BehaviourView view{&b};
    ASSERT_TRUE(WriteToBytes(view, bytes));
    EXPECT_EQ(bytes.size() % 4, 0u);
    // A new behaviour starts out enabled, so reading false back proves that the value came from
    // the bytes.
    TestBehaviour* read = ProduceComponent<TestBehaviour>();
    ASSERT_TRUE(read->GetEnabled());
    ASSERT_TRUE(ReadObjectBytesExactly(*read, bytes));
    EXPECT_FALSE(read->GetEnabled());
    DestroySingleObject(read);
}
}
