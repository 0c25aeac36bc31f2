// Depth assignment and batch building of 10,000 flat canvas records (a 30 x 30 arrangement of
// overlapping elements in four materials) against std::sort of the same 10,000 sort keys in
// the same key order, in the same run. "ratio" is depths-and-batches time over sort time
// (goal: at most 4).
#include <algorithm>
#include <vector>

#include "BenchSupport.h"
#include "gfx/shaderprops/FastPropertyName.h"
#include "text/canvas/CanvasBatching.h"

namespace
{
std::vector<UI::CanvasSortRecord> MakeRecords()
{
    std::vector<UI::CanvasSortRecord> records(10000);
    for (size_t i = 0; i < records.size(); ++i)
    {
        UI::CanvasSortRecord& r = records[i];
        const size_t cell = i % 900;
        const float x = float(cell % 30) * 40.0f, y = float(cell / 30) * 40.0f;
        r.rect = Vector4f(x, y, x + 50.0f, y + 50.0f);
        r.box = MinMaxAABB(Vector3f(r.rect.x, r.rect.y, 0.0f), Vector3f(r.rect.z, r.rect.w, 0.0f));
        r.materialID = 1 + int32_t((i / 7) % 4);
        r.textureID = 100 + int32_t(i % 3);
        r.recordIndex = int32_t(i);
        r.drawable = true;
        r.subMesh.vertexCount = 4;
        r.subMesh.indexCount = 6;
    }
    return records;
}

void BM_CanvasDepthsAndBatchesVsKeySort(benchmark::State& state)
{
    if (!IsPropertyNameRegistryCreated())
        InitializePropertyNameRegistry();
    const std::vector<UI::CanvasSortRecord> source = MakeRecords();
    std::vector<UI::CanvasSortRecord> records;
    std::vector<UI::CanvasSortKey> keys;
    UI::CanvasBatchData data;
    std::vector<UI::CanvasDrawRecord> draws;
    // The baseline sorts the keys the depth pass produced, shuffled back into record order.
    records = source;
    UI::AssignBatchDepths(records, 40, keys);
    std::vector<UI::CanvasSortKey> unsortedKeys(keys.size());
    for (const UI::CanvasSortKey& key : keys)
        unsortedKeys[size_t(key.recordIndex)] = key;
    std::vector<UI::CanvasSortKey> sortKeys;
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [&] {
                UI::AssignBatchDepths(records, 40, keys);
                UI::BuildBatches(records, 1.0f, false, data, draws);
                benchmark::DoNotOptimize(data.batches.data());
            },
            [&] {
                std::sort(sortKeys.begin(), sortKeys.end(),
                          [](const UI::CanvasSortKey& a, const UI::CanvasSortKey& b) { return UI::CanvasSortKeyLess(a, b); });
                benchmark::DoNotOptimize(sortKeys.data());
            },
            [&] { records = source; }, [&] { sortKeys = unsortedKeys; });
    }
    sides.Report(state);
    state.counters["batches"] = double(data.batches.size());
    state.counters["sub_batches"] = double(data.subBatchCount);
}
} // namespace

BENCHMARK(BM_CanvasDepthsAndBatchesVsKeySort);
TOLVA_BENCHMARK_MAIN()
