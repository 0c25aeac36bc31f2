/*
 * Checks the opaque, transparent and deferred draw orders, first by asking the comparisons about
 * hand-set pairs and then by sorting whole lists. Except for the plain integer case, a test fills
 * a SortWorld, takes a view of it with Data() and passes that view on with entries that name their
 * objects by index. The list cases take std::sort or std::stable_sort with the same comparison as
 * the reference, so they test the sorting and not the keys. The job case runs the same sorts
 * behind one shared fence and expects the directly sorted lists.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "camera/renderloops/RenderObjectSorting.h"
#include "core/jobs/JobSystem.h"
#include "gfx/instancing/RenderNode.h"

namespace
{
// Objects over nodes of their own (node i for object i unless a case shares one).
struct SortWorld
{
    std::vector<RenderNode> nodes;
    // A comparison goes from an entry to its object and from there through nodeIndex to the node,
    // so a case can set keys at either level.
    std::vector<RenderObjectData> objects;

    explicit SortWorld(size_t count) : nodes(count), objects(count)
    {
        for (size_t i = 0; i < count; ++i)
        {
            objects[i].nodeIndex = int32_t(i);
            // One queue for all objects, so the queue decides nothing unless a case changes it.
            objects[i].renderQueue = 2000;
        }
    }
    // The result holds raw pointers into the two vectors. Key changes made later show through a
    // view taken earlier, but resizing either vector or outliving the world would leave the view
    // dangling.
    RenderObjectSortData Data(bool coarse = false) const
    {
        RenderObjectSortData data;
        data.objects = objects.data();
        data.nodes = nodes.data();
        data.coarseDistanceFirst = coarse;
        return data;
    }
};

ForwardPassEntry Entry(int32_t object, uint32_t passIndex, bool first)
{
    ForwardPassEntry entry;
    entry.objectIndex = object;
    // The pass index shares the word with the first-pass bit, so it has to stay below that bit.
    // The list checks further down read it back from the low eight bits.
    entry.flags = passIndex | (first ? kForwardPassFirst : 0u);
    return entry;
}
} // namespace

TEST(ForwardOpaqueOrder, PassOrderStaticBatchingAndTheCoarseBucket)
{
    SortWorld world(3);
    const RenderObjectSortData data = world.Data();
    // Two passes of one object with every other key equal: pass order, and list order last.
    const ForwardPassEntry pass0 = Entry(0, 0, true), pass1 = Entry(0, 1, false);
    EXPECT_TRUE(ForwardOpaquePassLess(data, pass0, pass1));
    EXPECT_FALSE(ForwardOpaquePassLess(data, pass1, pass0));
    const ForwardPassEntry second0 = Entry(1, 0, true);
    EXPECT_TRUE(ForwardOpaquePassLess(data, pass0, second0)) << "equal keys keep the list order";
    EXPECT_FALSE(ForwardOpaquePassLess(data, second0, pass0));

    // A statically batched object sorts before a non-batched one with the same key, queue and
    // pass flag, even when the other is nearer.
    world.nodes[1].staticBatchSubMeshCount = 2;
    // Distances grow towards the camera in these keys, so 100 makes object 0 the nearer one
    // against the 0 of object 1, and only the static batch can put object 1 first.
    world.objects[0].sortDistance = 100.0f;
    EXPECT_TRUE(ForwardOpaquePassLess(world.Data(), second0, pass0));
    EXPECT_FALSE(ForwardOpaquePassLess(world.Data(), pass0, second0));
    // Undone so that static batching no longer decides before the keys compared next.
    world.nodes[1].staticBatchSubMeshCount = 0;

    // Coarse distance first: a far object with a small batch key against a near one with a
    // larger key. Without the flag (opaque sort mode 2) the batch key wins.
    world.objects[0].sortDistance = -400.0f;
    world.objects[0].batchKeyWord = 1;
    world.objects[1].sortDistance = -1.0f;
    world.objects[1].batchKeyWord = 2;
    EXPECT_TRUE(ForwardOpaquePassLess(world.Data(false), pass0, second0)) << "state grouping wins without the bucket";
    // The far bucket of -400 has the larger top byte, so near (-1) comes first with the bucket.
    EXPECT_TRUE(ForwardOpaquePassLess(world.Data(true), second0, pass0));
    EXPECT_FALSE(UseCoarseDistanceFirst(2, false));
    EXPECT_TRUE(UseCoarseDistanceFirst(1, true));
    EXPECT_TRUE(UseCoarseDistanceFirst(0, false));
    EXPECT_FALSE(UseCoarseDistanceFirst(0, true));
}

TEST(ForwardTransparentOrder, BackToFrontGroupsAndPriority)
{
    SortWorld world(2);
    const ForwardPassEntry a = Entry(0, 0, true), b = Entry(1, 0, true);
    world.objects[0].sortDistance = -9.0f;
    world.objects[1].sortDistance = -1.0f;
    EXPECT_TRUE(ForwardTransparentPassLess(world.Data(), a, b)) << "farther first";
    // Equal distances take the first key out of play and let the group and the priority decide.
    world.objects[0].sortDistance = world.objects[1].sortDistance = -5.0f;

    // No group on either side (0xFFFFF000 and above) counts as equal even when the low bits
    // differ: the node sort priority decides.
    world.objects[0].sortingGroupWord = 0xFFFFF7FFu;
    // Compared as plain numbers, 0xFFFFF000 would put b first. The lower priority of a puts it
    // first instead, which shows that the group words were treated as equal.
    world.objects[1].sortingGroupWord = 0xFFFFF000u;
    world.nodes[0].sortPriority = 1;
    world.nodes[1].sortPriority = 2;
    EXPECT_TRUE(ForwardTransparentPassLess(world.Data(), a, b));
    EXPECT_FALSE(ForwardTransparentPassLess(world.Data(), b, a));
    // Now 3 against 2: the order flips with the priority alone.
    world.nodes[0].sortPriority = 3;
    EXPECT_TRUE(ForwardTransparentPassLess(world.Data(), b, a));
    // A real group key does compare.
    world.objects[0].sortingGroupWord = 0x00001000u;
    // 0x00001000 is below the no-group values, so a comes first although its priority 3 is still
    // the higher one: the group is compared before the priority.
    EXPECT_TRUE(ForwardTransparentPassLess(world.Data(), a, b));
}

TEST(DeferredObjectOrder, StaticBatchesThenBatchKeyThenNearerFirst)
{
    SortWorld world(3);
    world.nodes[2].staticBatchSubMeshCount = 1;
    world.objects[0].batchKeyWord = world.objects[1].batchKeyWord = 5;
    world.objects[0].sortDistance = -10.0f;
    world.objects[1].sortDistance = -2.0f;
    // Taken once for the whole test; the batch key changed below is still seen because the view
    // points at the world's own objects.
    const RenderObjectSortData data = world.Data();
    EXPECT_TRUE(RenderObjectLess(data, world.objects[2], world.objects[0])) << "static batch first";
    EXPECT_TRUE(RenderObjectLess(data, world.objects[1], world.objects[0])) << "same batch key: nearer first";
    // The nearer object now has key 6 against 5, so the farther one comes first: the distance
    // counts only between equal batch keys.
    world.objects[1].batchKeyWord = 6;
    EXPECT_TRUE(RenderObjectLess(data, world.objects[0], world.objects[1])) << "batch key ascending";
}

TEST(IntroSort, GivesTheStandardOrderOnRandomArraysAndInItsHeapFallback)
{
    // A fixed seed repeats the same generator sequence in each run, so a failing count can be
    // reproduced.
    std::mt19937 random(137);
    // The counts include the empty and the single-element list and both sides of the 31-element
    // limit, below which ranges are not split further.
    for (const size_t count : {size_t(0), size_t(1), size_t(2), size_t(31), size_t(32), size_t(65), size_t(1000), size_t(5000)})
    {
        SortWorld world(count);
        // Four possible values give many ties, so the later keys of the comparisons get to decide
        // too.
        std::uniform_int_distribution<int> small(0, 3);
        std::uniform_real_distribution<float> distance(-100.0f, 0.0f);
        std::vector<ForwardPassEntry> entries;
        for (size_t i = 0; i < count; ++i)
        {
            world.objects[i].sortingKey = uint32_t(small(random));
            world.objects[i].renderQueue = int16_t(2000 + small(random));
            world.objects[i].batchKeyWord = uint32_t(small(random));
            world.objects[i].sortDistance = float(small(random)) * distance(random);
            // About one object in four is in a real group. The others get different low bits above
            // 0xFFFFF000, which must not influence the order.
            world.objects[i].sortingGroupWord = small(random) == 0 ? 0x1000u : 0xFFFFF000u + uint32_t(small(random));
            world.nodes[i].sortPriority = uint16_t(small(random));
            entries.push_back(Entry(int32_t(i), uint32_t(small(random)), small(random) != 0));
        }
        const RenderObjectSortData data = world.Data(true);
        auto opaque = [&data](const ForwardPassEntry& x, const ForwardPassEntry& y) { return ForwardOpaquePassLess(data, x, y); };
        auto transparent = [&data](const ForwardPassEntry& x, const ForwardPassEntry& y) {
            return ForwardTransparentPassLess(data, x, y);
        };
        // Makes one comparable number of each entry: object 5 with pass 2 gives 5 * 256 + 2 =
        // 1282. Each object is listed once, so the number identifies the entry.
        auto objectIndices = [](const std::vector<ForwardPassEntry>& list) {
            std::vector<int32_t> indices;
            for (const ForwardPassEntry& e : list)
                indices.push_back(e.objectIndex * 256 + int32_t(e.flags & 0xFF));
            return indices;
        };
        std::shuffle(entries.begin(), entries.end(), random);

        // std::sort is not stable, so the three copies can agree only because the comparison ends
        // in a tie-break that leaves no two entries equal.
        std::vector<ForwardPassEntry> expected = entries, actual = entries, fallback = entries;
        std::sort(expected.begin(), expected.end(), opaque);
        SortForwardOpaquePasses(data, actual.data(), actual.data() + actual.size());
        EXPECT_EQ(objectIndices(actual), objectIndices(expected)) << count << " opaque";
        // A spent budget sends every range above 31 elements to the heap sort.
        renderloop_sort_detail::IntroSortLoop(fallback.data(), fallback.data() + fallback.size(), 0, opaque);
        EXPECT_EQ(objectIndices(fallback), objectIndices(expected)) << count << " heap fallback";

        // Both lists go back to the shuffled order, as the opaque sort has already rearranged
        // them.
        expected = entries;
        actual = entries;
        std::sort(expected.begin(), expected.end(), transparent);
        SortForwardTransparentPasses(data, actual.data(), actual.data() + actual.size());
        EXPECT_EQ(objectIndices(actual), objectIndices(expected)) << count << " transparent";
    }
}

TEST(IntroSort, SortedAndReversedInputsStayCorrect)
{
    // Inputs that defeat naive pivots: already sorted, reversed, all equal, organ pipe.
    std::vector<std::vector<int>> inputs(4);
    for (int i = 0; i < 3000; ++i)
    {
        inputs[0].push_back(i);
        inputs[1].push_back(3000 - i);
        inputs[2].push_back(7);
        // Rises from 0 to 1499, then falls from 1500 to 1, so the values 1 to 1499 occur twice.
        inputs[3].push_back(i < 1500 ? i : 3000 - i);
    }
    for (std::vector<int>& input : inputs)
    {
        std::vector<int> expected = input;
        std::sort(expected.begin(), expected.end());
        IntroSort(input.data(), input.data() + input.size(), [](int a, int b) { return a < b; });
        EXPECT_EQ(input, expected);
    }
}

TEST(ForwardSortJobs, GiveTheDirectOrderOnceTheirFenceIsWaitedOn)
{
    std::mt19937 random(71);
    std::uniform_int_distribution<int> small(0, 3);
    SortWorld world(700);
    std::vector<ForwardPassEntry> entries;
    for (size_t i = 0; i < world.objects.size(); ++i)
    {
        world.objects[i].sortingKey = uint32_t(small(random));
        world.objects[i].batchKeyWord = uint32_t(small(random));
        // Only four distances, 0 to -3, so among 700 objects many agree in several keys and the
        // tie-breaks matter.
        world.objects[i].sortDistance = -float(small(random));
        world.nodes[i].sortPriority = uint16_t(small(random));
        entries.push_back(Entry(int32_t(i), uint32_t(small(random)), small(random) != 0));
    }
    const RenderObjectSortData data = world.Data(true);
    std::vector<ForwardPassEntry> opaque = entries, transparent = entries;
    SortForwardOpaquePasses(data, opaque.data(), opaque.data() + opaque.size());
    SortForwardTransparentPasses(data, transparent.data(), transparent.data() + transparent.size());
    auto order = [](const std::vector<ForwardPassEntry>& list) {
        std::vector<int32_t> indices;
        for (const ForwardPassEntry& e : list)
            indices.push_back(e.objectIndex * 256 + int32_t(e.flags & 0xFF));
        return indices;
    };
    // The deferred list: equal objects keep the list order.
    std::vector<RenderObjectData> deferred = world.objects;
    // Objects carry no list position for the comparison to fall back on, so ties are left to a
    // stable sort. The scheduled sort has to keep the same order among equal objects.
    std::stable_sort(deferred.begin(), deferred.end(),
                     [&data](const RenderObjectData& a, const RenderObjectData& b) { return RenderObjectLess(data, a, b); });
    auto nodeOrder = [](const std::vector<RenderObjectData>& list) {
        std::vector<int32_t> indices;
        for (const RenderObjectData& o : list)
            indices.push_back(o.nodeIndex);
        return indices;
    };
    // Without a job queue the sorts run at once; with one they run on the workers, the
    // transparent one after the opaque one's fence.
    for (const bool withQueue : {false, true})
    {
        SCOPED_TRACE(withQueue ? "job queue" : "no job queue");
        if (withQueue)
            CreateMainJobQueue("Tolva Job System", "Worker Thread", 2);
        std::vector<ForwardPassEntry> first = entries, second = entries;
        std::vector<RenderObjectData> objects = world.objects;
        // The handle goes through all three calls, each of which leaves its own job's fence in it.
        // The lists and the world must stay alive and unresized until the wait below.
        JobWaitHandle fence;
        ScheduleSortForwardOpaquePasses(fence, data, first.data(), first.data() + first.size());
        ScheduleSortForwardTransparentPasses(fence, data, second.data(), second.data() + second.size());
        ScheduleSortRenderObjects(fence, data, objects.data(), objects.data() + objects.size());
        WaitForJobCompletion(fence);
        // Waiting also clears the handle. This holds without a queue as well, where the sorts have
        // already run.
        EXPECT_FALSE(fence.IsValid());
        EXPECT_EQ(order(first), order(opaque));
        EXPECT_EQ(order(second), order(transparent));
        EXPECT_EQ(nodeOrder(objects), nodeOrder(deferred));
        if (withQueue)
        {
            // The queue is taken down within the pass that created it, after the wait, so no sort
            // is still running on the workers.
            ShutdownJobSystem();
            CleanupJobSystem();
        }
    }
}
