// The per-camera renderer lists over recording list operations: lists made on demand and
// kept per camera, clears that make nothing, removal, and shutdown releasing each renderer
// once.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "graphics/renderer/PerCameraIntermediateRenderers.h"

namespace
{
// Test lists stand behind the registry's opaque list pointers: how many renderers each
// holds; clearing releases them into a tally.
struct CountingList
{
    // The tests set this directly to stand for renderers being added. The list operations below
    // only ever lower it.
    int held = 0;
};
CountingList* Counting(IntermediateRenderers* list) { return reinterpret_cast<CountingList*>(list); }

int gReleasedRenderers = 0;
int gListsMade = 0;
int gListsFreed = 0;

IntermediateRenderers* MakeList()
{
    ++gListsMade;
    return reinterpret_cast<IntermediateRenderers*>(new CountingList());
}
// Drops the entries from start on and keeps those before it: with 5 held and a start of 2, the
// tally grows by 3 and 2 stay. A start at or past the held count changes nothing, so clearing an
// empty list adds nothing.
void ClearList(IntermediateRenderers* handle, size_t start)
{
    CountingList* list = Counting(handle);
    if (int(start) < list->held)
    {
        gReleasedRenderers += list->held - int(start);
        list->held = int(start);
    }
}
// Does not count renderers the list still holds. The release totals in the tests therefore add up
// only when the registry clears a list before it destroys it.
void FreeList(IntermediateRenderers* list)
{
    ++gListsFreed;
    delete Counting(list);
}

class PerCameraRenderersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        gReleasedRenderers = gListsMade = gListsFreed = 0;
        IntermediateRendererListOps ops;
        ops.create = &MakeList;
        ops.clear = &ClearList;
        ops.destroy = &FreeList;
        SetIntermediateRendererListOps(ops);
        CleanupPerCameraIntermediateRenderers();
        InitializePerCameraIntermediateRenderers();
    }
    void TearDown() override
    {
        // Must run while the counting operations are still installed, because lists made by
        // MakeList have to be deleted by FreeList.
        CleanupPerCameraIntermediateRenderers();
        SetIntermediateRendererListOps(IntermediateRendererListOps());
    }
};
} // namespace

TEST_F(PerCameraRenderersTest, ListsAreMadeOnDemandAndClearingACameraWithoutOneMakesNone)
{
    PerCameraIntermediateRenderers& registry = *GetPerCameraIntermediateRenderers();
    registry.ClearRenderers(-42);
    EXPECT_EQ(gListsMade, 0);
    EXPECT_EQ(registry.GetCameraCount(), 0);

    IntermediateRenderers* list = registry.GetRenderers(-42);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(registry.GetRenderers(-42), list);
    Counting(list)->held = 3;
    registry.ClearRenderers(-42);
    EXPECT_EQ(gReleasedRenderers, 3);
    EXPECT_EQ(registry.GetRenderers(-42), list);

    Counting(list)->held = 2;
    Counting(registry.GetRenderers(-44))->held = 1;
    registry.ClearAll();
    // The 3 released earlier, plus 2 and 1 from the two cameras. Both lists stay registered, only
    // emptied.
    EXPECT_EQ(gReleasedRenderers, 6);
    EXPECT_EQ(registry.GetCameraCount(), 2);

    Counting(registry.GetRenderers(-42))->held = 5;
    registry.RemoveCamera(-42);
    // The 6 so far plus the 5 held by the removed camera, whose list is also freed.
    EXPECT_EQ(gReleasedRenderers, 11);
    EXPECT_EQ(gListsFreed, 1);
    IntermediateRenderers* again = registry.GetRenderers(-42);
    // The new list is judged by its count and not by its address, since the allocator may hand out
    // the freed address again.
    EXPECT_EQ(Counting(again)->held, 0);
    registry.RemoveCamera(-1000);
    EXPECT_EQ(gListsFreed, 1);
}

TEST_F(PerCameraRenderersTest, ShutdownReleasesEachRendererOnceAndClearsTheRegistry)
{
    PerCameraIntermediateRenderers& registry = *GetPerCameraIntermediateRenderers();
    // Cameras -2, -4 and so on to -40 hold 1 to 20 renderers, which makes 210 in total.
    for (int32_t camera = 0; camera < 20; ++camera)
        Counting(registry.GetRenderers(-2 * camera - 2))->held = camera + 1;
    CleanupPerCameraIntermediateRenderers();
    EXPECT_EQ(gReleasedRenderers, 20 * 21 / 2);
    EXPECT_EQ(gListsFreed, 20);
    EXPECT_EQ(GetPerCameraIntermediateRenderers(), nullptr);
    // A second shutdown finds no registry and must free nothing more.
    CleanupPerCameraIntermediateRenderers();
    EXPECT_EQ(gListsFreed, 20);
}

// Uses no fixture, so the counting operations are not installed here. GetRenderers then answers
// null and registers no camera.
TEST(PerCameraRenderers, WithoutAListTypeNoListIsMade)
{
    InitializePerCameraIntermediateRenderers();
    EXPECT_EQ(GetPerCameraIntermediateRenderers()->GetRenderers(-8), nullptr);
    EXPECT_EQ(GetPerCameraIntermediateRenderers()->GetCameraCount(), 0);
    CleanupPerCameraIntermediateRenderers();
}
