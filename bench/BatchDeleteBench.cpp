// The main thread's share of deleting 4,096 objects through BatchDeleteObjects: with the
// "BatchDeleteObjects" worker running (unregistering only, destructors run on the worker)
// against the same call without the worker (everything on the calling thread) as baseline.
// BM_BatchDeleteWorkerOverInline runs both in interleaved rounds; its "ratio" is the main
// thread's time with the worker over its time without.
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/managers/TagManager.h"

namespace
{
constexpr int kObjects = 4096;

std::vector<int32_t> MakeObjects()
{
    std::vector<int32_t> ids;
    ids.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
        ids.push_back(Object::Produce(TypeOf<Object>(), TypeOf<TagManager>(), 0, kMemTest, kCreateObjectDefault)->GetInstanceID());
    return ids;
}

// Untimed set-up of one side: fresh objects, and the worker drained and stopped, then started
// again when the side uses it, so every side starts from an idle worker or none.
void Prepare(std::vector<int32_t>& ids, bool withWorker)
{
    StopBatchDeleteThread();
    ids = MakeObjects();
    if (withWorker)
        StartBatchDeleteThread();
}

void BM_BatchDeleteMainThreadShare(benchmark::State& state)
{
    const bool withWorker = state.range(0) != 0;
    std::vector<int32_t> ids;
    for (auto _ : state)
    {
        state.PauseTiming();
        Prepare(ids, withWorker);
        state.ResumeTiming();
        BatchDeleteObjects(ids.data(), ids.size());
    }
    StopBatchDeleteThread();
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_BatchDeleteMainThreadShare)->Arg(0)->Arg(1)->ArgName("worker");

void BM_BatchDeleteWorkerOverInline(benchmark::State& state)
{
    std::vector<int32_t> ids;
    bench::SideBySide sides;
    const auto remove = [&] { BatchDeleteObjects(ids.data(), ids.size()); };
    for (auto _ : state)
        sides.Round(remove, remove, [&] { Prepare(ids, true); }, [&] { Prepare(ids, false); });
    StopBatchDeleteThread();
    sides.Report(state);
}
BENCHMARK(BM_BatchDeleteWorkerOverInline)->Iterations(50);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(); }, &CleanupObjectModel)
