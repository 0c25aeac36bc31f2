/*
 * Checks that IntrusiveList links nodes embedded in the items themselves, so a node is in at most
 * one list and pushing it elsewhere takes it out of its present place. Values walks the links and
 * reads each item through its node's owner pointer, which makes order and membership visible
 * together. Items are declared outside the lists' scopes so that their nodes can be inspected
 * after a list is destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/containers/IntrusiveList.h"

namespace
{
struct Item
{
    // The walk reaches nodes and not items, so owner has to be set before a node is used in a
    // list.
    explicit Item(int v) : value(v) { node.owner = this; }
    int value;
    IntrusiveListNode<Item> node;
};

std::vector<int> Values(const IntrusiveList<Item>& list)
{
    std::vector<int> out;
    for (IntrusiveListNode<Item>* n = list.begin(); n != list.end(); n = n->next)
        out.push_back(n->owner->value);
    return out;
}

TEST(IntrusiveList, PushingMovesANodeFromWhereverItIs)
{
    Item a(1), b(2), c(3);
    IntrusiveList<Item> list;
    EXPECT_TRUE(list.empty());
    list.PushBack(a.node);
    list.PushBack(b.node);
    list.PushFront(c.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1, 2}));
    // Already first or last: pushing there again keeps the list whole.
    list.PushFront(c.node);
    list.PushBack(b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{3, 1, 2}));
    list.PushBack(c.node);
    list.PushFront(b.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 1, 3}));
    EXPECT_EQ(list.size_slow(), 3u);

    IntrusiveList<Item> other;
    // No removal from the first list is needed beforehand: the push unlinks the node there.
    other.PushBack(a.node);
    EXPECT_EQ(Values(list), (std::vector<int>{2, 3}));
    EXPECT_EQ(Values(other), (std::vector<int>{1}));
    b.node.RemoveFromList();
    b.node.RemoveFromList(); // unlinked: nothing
    EXPECT_FALSE(b.node.IsInList());
    EXPECT_EQ(Values(list), (std::vector<int>{3}));
}

TEST(IntrusiveList, SpliceKeepsOrderAndDestructionUnlinks)
{
    Item n0(0), n1(1), n2(2), n3(3);
    IntrusiveList<Item> a;
    {
        IntrusiveList<Item> b;
        a.PushBack(n0.node);
        b.PushBack(n1.node);
        b.PushBack(n2.node);
        a.SpliceBack(b);
        a.SpliceBack(a); // itself: nothing
        a.PushBack(n3.node);
        EXPECT_TRUE(b.empty());
        EXPECT_EQ(Values(a), (std::vector<int>{0, 1, 2, 3}));
        // Takes n1 back out of a, so that b holds a node when its scope ends.
        b.PushBack(n1.node);
    }
    // b is gone: its node is unlinked, the rest stays in a.
    EXPECT_FALSE(n1.node.IsInList());
    EXPECT_EQ(Values(a), (std::vector<int>{0, 2, 3}));
    {
        IntrusiveList<Item> c;
        // All three remaining nodes move to c, whose destruction then unlinks them; a stays valid
        // and empty.
        c.SpliceBack(a);
    }
    for (Item* item : {&n0, &n2, &n3})
        EXPECT_FALSE(item->node.IsInList());
    EXPECT_TRUE(a.empty());
}
} // namespace
