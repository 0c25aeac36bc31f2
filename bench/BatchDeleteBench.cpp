// The main thread's share of deleting 4,096 objects through BatchDeleteObjects: with the
// "BatchDeleteObjects" worker running (unregistering only, destructors run on the worker)
// against the same call without the worker (everything on the calling thread) as baseline.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/base/ObjectModel.h"
#include "objects/lifecycle/BatchDelete.h"
#include "objects/managers/TagManager.h"

namespace
{
constexpr int kObjects = 4096;

void EnsureObjectModel()
{
    static bool initialized = [] {
        InitializeObjectModel();
        return true;
    }();
    (void)initialized;
}

std::vector<int32_t> MakeObjects()
{
    std::vector<int32_t> ids;
    ids.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i)
        ids.push_back(Object::Produce(TypeOf<Object>(), TypeOf<TagManager>(), 0, kMemTest, kCreateObjectDefault)->GetInstanceID());
    return ids;
}

void BM_BatchDeleteMainThreadShare(benchmark::State& state)
{
    EnsureObjectModel();
    const bool withWorker = state.range(0) != 0;
    if (withWorker)
        StartBatchDeleteThread();
    for (auto _ : state)
    {
        state.PauseTiming();
        const std::vector<int32_t> ids = MakeObjects();
        state.ResumeTiming();
        BatchDeleteObjects(ids.data(), ids.size());
        state.PauseTiming();
        // Drain the worker outside the timed part so every iteration starts from an idle worker.
        if (withWorker)
        {
            StopBatchDeleteThread();
            StartBatchDeleteThread();
        }
        state.ResumeTiming();
    }
    StopBatchDeleteThread();
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects);
}
BENCHMARK(BM_BatchDeleteMainThreadShare)->Arg(0)->Arg(1)->ArgName("worker");
} // namespace

BENCHMARK_MAIN();
