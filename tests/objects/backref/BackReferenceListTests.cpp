/*
 * Exercises lists and nodes that refer to each other, where a link is stored on both sides and a
 * list entry records its partner and the partner's matching index. Tests build links with Link and
 * LinkNode, take them apart with RemoveAt or Clear, and then compare both sides. RemoveAt changes
 * one side only, so a test that unlinks by hand calls it once for each side. The message tests
 * observe delivery through the file-wide gReceived and gOnReceive, which the fixture resets around
 * each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "objects/ObjectTestClasses.h"
#include "objects/backref/BackReferenceList.h"
#include "objects/messages/MessageHandler.h"
#include "objects/modules/ModuleInterfaces.h"
#include "support/LogCapture.h"

namespace
{
// Receivers in the order in which the message reached them.
std::vector<Object*> gReceived;
// Runs after the receiver is recorded, so a test can change the lists in the middle of a send. It
// may capture a test's locals by reference and must not outlive that test.
std::function<void(Object*)> gOnReceive;

void RecordStopped(Object* receiver, int, MessageData&)
{
    gReceived.push_back(receiver);
    if (gOnReceive)
        gOnReceive(receiver);
}

// Lists and nodes as their owners keep them; owners are plain test objects.
struct Holder
{
    // List and node share one object, so a message sent to either partner is recorded under the
    // same pointer.
    explicit Holder(Object* o) : object(o), list(o, kMemTest), node(o) {}
    Object* object;
    BackReferenceList list;
    BackReferenceNode node;
};

class BackReferenceTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The message handler is process-wide while suite set-up can run again when tests are
        // repeated, so the flag keeps the callback from being registered twice.
        static bool registered = false;
        if (!registered)
        {
            registered = true;
            GetMessageHandler().RegisterMessageCallback(TypeOf<TestObjectDerived>(), kOnParticleSystemStopped, &RecordStopped,
                                                        kOnParticleSystemStopped.parameterType);
            GetMessageHandler().ResolveCallbacks();
        }
    }
    void SetUp() override
    {
        gReceived.clear();
        gOnReceive = nullptr;
    }
    void TearDown() override
    {
        // Holders go before the objects, because their lists and nodes were built with pointers to
        // those objects.
        holders.clear();
        for (Object* o : objects)
            DestroySingleObject(o);
        gOnReceive = nullptr;
    }
    Holder& Make()
    {
        Object* o = ProduceTestObject<TestObjectDerived>();
        objects.push_back(o);
        // Each Holder has its own heap block, so the list and node addresses stored in links, and
        // the reference returned here, stay valid when the vector grows.
        holders.push_back(std::make_unique<Holder>(o));
        return *holders.back();
    }
    std::vector<Object*> objects;
    std::vector<std::unique_ptr<Holder>> holders;
};
} // namespace

TEST_F(BackReferenceTest, LinkAppendsMatchingEntriesOnBothSides)
{
    Holder& asset = Make();
    Holder& userA = Make();
    Holder& userB = Make();
    BackReferenceList::Link(asset.list, userA.list);
    // With asset as the second argument its side still grows at the end: the link gets index 1 in
    // asset and index 0 in userB.
    BackReferenceList::Link(userB.list, asset.list);
    BackReferenceList::LinkNode(asset.list, userB.node);
    ASSERT_EQ(asset.list.size(), 3u);
    EXPECT_EQ(asset.list[0].other, &userA.list);
    EXPECT_EQ(asset.list[0].otherIndex, 0);
    EXPECT_EQ(asset.list[1].other, &userB.list);
    EXPECT_EQ(asset.list[1].otherIndex, 0);
    EXPECT_EQ(userB.list[0].otherIndex, 1);
    // A node holds a single link, so there is no index to record for it and the entry carries -1.
    EXPECT_EQ(asset.list[2].otherIndex, -1);
    EXPECT_EQ(userB.node.GetList(), &asset.list);
    EXPECT_EQ(userB.node.GetIndex(), 2);
    for (auto& h : holders)
        EXPECT_TRUE(h->list.IsConsistent());
}

TEST_F(BackReferenceTest, SwapRemoveKeepsPartnersInStep)
{
    Holder& asset = Make();
    Holder& u1 = Make();
    Holder& u2 = Make();
    Holder& u3 = Make();
    // After the three links asset holds u1's list, u2's node and u3's list at 0, 1 and 2.
    BackReferenceList::Link(asset.list, u1.list);
    BackReferenceList::LinkNode(asset.list, u2.node);
    BackReferenceList::Link(asset.list, u3.list);

    // Removing the last entry needs no partner update.
    BackReferenceList lastOnly(nullptr, kMemTest);
    Holder& lone = Make();
    BackReferenceList::Link(lastOnly, lone.list);
    BackReferenceList::Link(lastOnly, u1.list);
    u1.list.RemoveAt(1); // u1's link to lastOnly is its last entry ...
    lastOnly.RemoveAt(1); // ... and lastOnly's to u1 is its last one
    EXPECT_TRUE(lastOnly.IsConsistent());
    EXPECT_TRUE(u1.list.IsConsistent());
    EXPECT_EQ(lastOnly.size(), 1u);

    // Removing the first of three moves the third into its place and fixes its partner.
    u1.list.RemoveAt(0);
    // The last entry fills the gap: u3 moves from 2 to 0, so the index kept in u3's own list must
    // change from 2 to 0 as well, while u2's node stays at 1.
    asset.list.RemoveAt(0);
    ASSERT_EQ(asset.list.size(), 2u);
    EXPECT_EQ(asset.list[0].other, &u3.list);
    EXPECT_EQ(u3.list[0].otherIndex, 0);
    EXPECT_EQ(asset.list[1].other, &u2.node);
    EXPECT_EQ(u2.node.GetIndex(), 1);
    EXPECT_TRUE(asset.list.IsConsistent());
    EXPECT_TRUE(u3.list.IsConsistent());

    // A node moved by a swap-remove keeps its new index.
    Holder& u4 = Make();
    // The node is appended at index 2, behind u3's list and u2's node.
    BackReferenceList::LinkNode(asset.list, u4.node);
    asset.list.RemoveAt(0); // u3's link; u4's node moves to 0
    u3.list.RemoveAt(0);
    EXPECT_EQ(u4.node.GetIndex(), 0);
    EXPECT_TRUE(asset.list.IsConsistent());

    // A node cleared by its owner removes itself.
    u4.node.Clear();
    EXPECT_FALSE(u4.node.IsLinked());
    EXPECT_EQ(u4.node.GetIndex(), -1);
    ASSERT_EQ(asset.list.size(), 1u);
    // u4's entry was at 0, so the last entry, u2's, moved from 1 to 0 and its node had to be told.
    EXPECT_EQ(u2.node.GetIndex(), 0);
    EXPECT_TRUE(asset.list.IsConsistent());

    LogCapture log;
    // An index past the end is reported in the log and leaves the list as it was.
    asset.list.RemoveAt(9);
    EXPECT_TRUE(log.Contains("BackReferenceList: removal at 9 of a list of 1 entries"));
    EXPECT_EQ(asset.list.size(), 1u);
}

TEST_F(BackReferenceTest, ClearUnlinksEveryPartnerEvenWithSeveralLinksToOneList)
{
    Holder& asset = Make();
    Holder& user = Make();
    Holder& other = Make();
    BackReferenceList::Link(asset.list, user.list);
    BackReferenceList::Link(other.list, user.list);
    BackReferenceList::Link(asset.list, user.list); // twice to the same user
    BackReferenceList::LinkNode(asset.list, other.node);
    BackReferenceList::Link(asset.list, other.list);
    // user's list now holds asset, other, asset. Removing its entry at 0 moves the one at 2 into
    // that place, so Clear has to follow the updated indexes; with indexes noted beforehand it
    // would miss the second link or remove the one to other.
    asset.list.Clear();
    EXPECT_EQ(asset.list.size(), 0u);
    EXPECT_FALSE(other.node.IsLinked());
    ASSERT_EQ(user.list.size(), 1u);
    EXPECT_EQ(user.list[0].other, &other.list);
    ASSERT_EQ(other.list.size(), 1u);
    EXPECT_TRUE(user.list.IsConsistent());
    EXPECT_TRUE(other.list.IsConsistent());

    // Relinking a linked node moves it.
    Holder& second = Make();
    BackReferenceList::LinkNode(asset.list, other.node);
    // A node can be in one list only, so linking it to second must first take its entry out of
    // asset.
    BackReferenceList::LinkNode(second.list, other.node);
    EXPECT_EQ(asset.list.size(), 0u);
    EXPECT_EQ(other.node.GetList(), &second.list);
}

TEST_F(BackReferenceTest, SendMessageReachesEveryPartnerFromTheLastDown)
{
    Holder& asset = Make();
    Holder& u1 = Make();
    Holder& u2 = Make();
    Holder& u3 = Make();
    BackReferenceList::Link(asset.list, u1.list);
    BackReferenceList::LinkNode(asset.list, u2.node);
    BackReferenceList::Link(asset.list, u3.list);
    MessageData data;
    asset.list.SendMessage(kOnParticleSystemStopped, data);
    // u2 is linked through its node and not its list, yet it gets the message in its turn like the
    // others.
    EXPECT_EQ(gReceived, (std::vector<Object*>{u3.object, u2.object, u1.object}));
}

TEST_F(BackReferenceTest, ReceiverThatUnlinksSeveralUsersCausesNoVisitOfRemovedEntries)
{
    Holder& asset = Make();
    std::vector<Holder*> users;
    for (int i = 0; i < 6; ++i)
    {
        users.push_back(&Make());
        BackReferenceList::Link(asset.list, users.back()->list);
    }
    // The last user, when told, unlinks itself and users 1 and 3 (both still unvisited).
    gOnReceive = [&](Object* receiver) {
        if (receiver != users[5]->object)
            return;
        for (int i : {5, 3, 1})
        {
            Holder* h = users[size_t(i)];
            // Read afresh in each round, because an earlier swap-remove may have moved this entry,
            // and before h's own entry, which holds the index, is removed.
            const int32_t at = h->list[0].otherIndex;
            h->list.RemoveAt(0);
            asset.list.RemoveAt(size_t(at));
        }
    };
    MessageData data;
    // The entries start as 0 1 2 3 4 5. User 5 is told first; removing 5 leaves 0 1 2 3 4,
    // removing 3 leaves 0 1 2 4, and removing 1 leaves 0 4 2. The walk must go on inside the three
    // entries that remain, although it stood at index 5 when the list shrank.
    asset.list.SendMessage(kOnParticleSystemStopped, data);
    std::vector<Object*> expected{users[5]->object};
    // What is left after the removal: 0, 2, 4 (in some order); each visited exactly once.
    std::vector<Object*> rest(gReceived.begin() + 1, gReceived.end());
    EXPECT_EQ(gReceived.front(), users[5]->object);
    ASSERT_EQ(rest.size(), 3u);
    for (int i : {0, 2, 4})
        EXPECT_EQ(std::count(rest.begin(), rest.end(), users[size_t(i)]->object), 1) << i;
    for (int i : {1, 3})
        EXPECT_EQ(std::count(gReceived.begin(), gReceived.end(), users[size_t(i)]->object), 0) << i;
    EXPECT_TRUE(asset.list.IsConsistent());
}

TEST_F(BackReferenceTest, DestroyingAnOwnerClearsItsSideFirst)
{
    Holder& user = Make();
    {
        // This list ends with the block, before user does. Its destructor has to take both links
        // out of user, which would otherwise keep pointers to a dead local.
        BackReferenceList asset(nullptr, kMemTest);
        BackReferenceList::Link(asset, user.list);
        BackReferenceList::LinkNode(asset, user.node);
    }
    EXPECT_EQ(user.list.size(), 0u);
    EXPECT_FALSE(user.node.IsLinked());
}
