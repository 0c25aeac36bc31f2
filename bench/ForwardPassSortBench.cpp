// The forward loop's sort of 10,000 opaque pass entries (the introspective sort with the
// opaque comparator) against the standard library's sort with the same comparator, on the
// same shuffled input each round. "ratio" is the loop's sort time over std::sort's; the goal
// is at most 1.2.
#include <algorithm>
#include <random>
#include <vector>

#include "BenchSupport.h"
#include "camera/renderloops/RenderObjectSorting.h"
#include "gfx/instancing/RenderNode.h"

namespace
{
// Keeps one shuffled input and a work copy that both sorts overwrite. Reset has to run before
// either sort, or the later one would get entries that are already in order and the ratio would
// compare different work.
struct World
{
    static constexpr int kEntries = 10000;
    std::vector<RenderNode> nodes;
    std::vector<RenderObjectData> objects;
    std::vector<ForwardPassEntry> input;
    std::vector<ForwardPassEntry> work;
    RenderObjectSortData data;

    // The fixed seed repeats the same scene on each run. Dividing few's 0 to 7 keeps the coarse
    // keys to a handful of values (sortingKey 0 or 1, renderQueue 2000 to 2003), so many entries
    // tie on them and other fields must decide.
    World() : nodes(kEntries), objects(kEntries)
    {
        std::mt19937 rng(137);
        std::uniform_int_distribution<int> few(0, 7);
        std::uniform_real_distribution<float> distance(-500.0f, 0.0f);
        for (int i = 0; i < kEntries; ++i)
        {
            objects[size_t(i)].nodeIndex = i;
            objects[size_t(i)].sortingKey = uint32_t(few(rng) / 4);
            objects[size_t(i)].renderQueue = int16_t(2000 + few(rng) / 2);
            objects[size_t(i)].batchKeyWord = uint32_t(few(rng)) << 20;
            objects[size_t(i)].sortDistance = distance(rng);
            nodes[size_t(i)].lightmapIndex = uint16_t(few(rng) == 0 ? 0 : 0xFFFF);
            ForwardPassEntry entry;
            entry.objectIndex = i;
            entry.flags = kForwardPassFirst;
            input.push_back(entry);
        }
        std::shuffle(input.begin(), input.end(), rng);
        // These are raw pointers into the vectors, which therefore must not be resized after
        // construction. A copied World would still point at the source's arrays.
        data.objects = objects.data();
        data.nodes = nodes.data();
        data.coarseDistanceFirst = true;
    }
    // Assigning into work reuses its storage after the first call, as the size stays the same.
    void Reset() { work = input; }
    int32_t SortEngine()
    {
        SortForwardOpaquePasses(data, work.data(), work.data() + work.size());
        // Returning an element of the sorted result gives DoNotOptimize a value that depends on
        // the sort.
        return work.front().objectIndex;
    }
    int32_t SortStandard()
    {
        const RenderObjectSortData& d = data;
        std::sort(work.begin(), work.end(), [&d](const ForwardPassEntry& a, const ForwardPassEntry& b) { return ForwardOpaquePassLess(d, a, b); });
        return work.front().objectIndex;
    }
};

World& GetWorld()
{
    static World world;
    return world;
}

void BM_ForwardOpaqueSortOverStdSort(benchmark::State& state)
{
    World& w = GetWorld();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { benchmark::DoNotOptimize(w.SortEngine()); }, [&] { benchmark::DoNotOptimize(w.SortStandard()); },
                    [&] { w.Reset(); }, [&] { w.Reset(); });
    sides.Report(state);
}
} // namespace

BENCHMARK(BM_ForwardOpaqueSortOverStdSort);

TOLVA_BENCHMARK_MAIN()
