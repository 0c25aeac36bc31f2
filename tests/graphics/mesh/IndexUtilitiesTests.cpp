// Strips turned into triangle lists, and listener lists notified and cleared.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/mesh/IndexUtilities.h"

namespace
{
// Drives the strip helpers through a table of strips, as 32-bit and as 16-bit input, and then
// sends notifications through a list of three listeners. The listeners write to one static log,
// which has to be cleared before a run that is checked.
TEST(IndexUtilities, StripsBecomeTheirNonDegenerateTrianglesWithWindingKept)
{
    struct Case
    {
        std::vector<uint32_t> strip;
        std::vector<uint32_t> triangles;
    };
    // Triangle i takes indices i to i + 2, and odd ones swap their first two to keep the winding:
    // 0, 1, 2, 3 gives (0, 1, 2) and (2, 1, 3). In 0, 1, 2, 2, 3, 4 the middle two repeat an index
    // and are dropped, yet still count, so (2, 3, 4) is odd and becomes (3, 2, 4).
    const Case cases[] = {
        {{0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}},
        {{0, 1, 2, 2, 3, 4}, {0, 1, 2, 3, 2, 4}},
        {{0, 1}, {}},
        {{}, {}},
        {{5, 5, 5, 5}, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<uint16_t> narrow(c.strip.begin(), c.strip.end());
        const uint32_t count = uint32_t(c.strip.size());
        EXPECT_EQ(CountStripTriangles(c.strip.data(), count), c.triangles.size() / 3);
        EXPECT_EQ(CountStripTriangles(narrow.data(), count), c.triangles.size() / 3);
        dynamic_array<uint32_t> wide(kMemTempAlloc);
        wide.push_back(99);
        AppendStripAsTriangles(c.strip.data(), count, wide);
        dynamic_array<uint32_t> fromNarrow(kMemTempAlloc);
        AppendStripAsTriangles(narrow.data(), count, fromNarrow);
        std::vector<uint32_t> expected = {99};
        expected.insert(expected.end(), c.triangles.begin(), c.triangles.end());
        EXPECT_EQ(std::vector<uint32_t>(wide.begin(), wide.end()), expected);
        EXPECT_EQ(std::vector<uint32_t>(fromNarrow.begin(), fromNarrow.end()), c.triangles);
    }
}

struct Listener : IListNotification
{
    void OnListNotification0() override
    {
        calls.push_back(id * 10);
        if (leave)
            node.RemoveFromList();
    }
    void OnListNotification1() override { calls.push_back(id * 10 + 1); }
    static std::vector<int> calls;
    int id = 0;
    bool leave = false;
    IntrusiveListNode<IListNotification> node;
};
std::vector<int> Listener::calls;

TEST(IndexUtilities, ListenersAreNotifiedInOrderByKindAndTheListCleared)
{
    Listener a, b, c;
    a.id = 1;
    b.id = 2;
    c.id = 3;
    IntrusiveList<IListNotification> list;
    for (Listener* l : {&a, &b, &c})
    {
        l->node.owner = l;
        list.PushBack(l->node);
    }
    // b unlinks itself inside its own callback, so it logs 20 once and c is still reached; the
    // second round skips it.
    b.leave = true;
    Listener::calls.clear();
    NotifyListeners(list, 0);
    NotifyListeners(list, 1);
    EXPECT_EQ(Listener::calls, (std::vector<int>{10, 20, 30, 11, 31}));

    Listener::calls.clear();
    // Kind 2 has no callback here, so nothing is logged, but the list is emptied all the same.
    NotifyListenersAndClear(list, 2);
    EXPECT_TRUE(Listener::calls.empty());
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(a.node.IsInList() || c.node.IsInList());
}
} // namespace
