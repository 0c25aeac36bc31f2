// Small allocate/free pairs through the memory manager against plain malloc/free, in the
// same run. The "ratio" counter of BM_ManagerVsMalloc is manager time over malloc time
// (goal: at most 1.5).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"

namespace
{
constexpr size_t kSizes[8] = {16, 24, 32, 48, 64, 96, 128, 256};
constexpr int kBatch = 64;

template<class Alloc, class Free>
void RunPairs(Alloc alloc, Free release)
{
    void* blocks[kBatch];
    for (int i = 0; i < kBatch; ++i)
        blocks[i] = alloc(kSizes[i & 7]);
    benchmark::DoNotOptimize(blocks);
    for (int i = kBatch - 1; i >= 0; --i)
        release(blocks[i]);
}

void Malloc(benchmark::State& state)
{
    for (auto _ : state)
        RunPairs([](size_t s) { return malloc(s); }, [](void* p) { free(p); });
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void ManagerLabel(benchmark::State& state, MemLabelId label)
{
    for (auto _ : state)
        RunPairs([label](size_t s) { return MemoryAllocate(s, 16, label, kAllocateOptionNone, nullptr, 0); },
                 [label](void* p) { MemoryFree(p, label); });
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state) { Malloc(state); }
void BM_ManagerDefault(benchmark::State& state) { ManagerLabel(state, kMemDefault); }
void BM_ManagerNewDelete(benchmark::State& state) { ManagerLabel(state, kMemNewDelete); }
void BM_ManagerTempAlloc(benchmark::State& state) { ManagerLabel(state, kMemTempAlloc); }
void BM_ManagerTempJobAlloc(benchmark::State& state) { ManagerLabel(state, kMemTempJobAlloc); }

// Both in one measurement, interleaved, so that the ratio compares like with like.
void BM_ManagerVsMalloc(benchmark::State& state)
{
    MemLabelId label{int32_t(state.range(0))};
    double mallocTime = 0, managerTime = 0;
    for (auto _ : state)
    {
        auto t0 = std::chrono::steady_clock::now();
        for (int r = 0; r < 16; ++r)
            RunPairs([](size_t s) { return malloc(s); }, [](void* p) { free(p); });
        auto t1 = std::chrono::steady_clock::now();
        for (int r = 0; r < 16; ++r)
            RunPairs([label](size_t s) { return MemoryAllocate(s, 16, label, kAllocateOptionNone, nullptr, 0); },
                     [label](void* p) { MemoryFree(p, label); });
        auto t2 = std::chrono::steady_clock::now();
        mallocTime += std::chrono::duration<double>(t1 - t0).count();
        managerTime += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio"] = mallocTime > 0 ? managerTime / mallocTime : 0;
    state.SetLabel(GetMemLabelName(label));
}
} // namespace

BENCHMARK(BM_Malloc);
BENCHMARK(BM_ManagerDefault);
BENCHMARK(BM_ManagerNewDelete);
BENCHMARK(BM_ManagerTempAlloc);
BENCHMARK(BM_ManagerTempJobAlloc);
BENCHMARK(BM_ManagerVsMalloc)->Arg(kMemDefaultId)->Arg(kMemNewDeleteId)->Arg(kMemTempAllocId);

int main(int argc, char** argv)
{
    SetMainThreadID();
    GetMemoryManager().ThreadInitialize(1024 * 1024);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
