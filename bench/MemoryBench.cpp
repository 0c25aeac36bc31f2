// Small allocate/free pairs through the memory manager against plain malloc/free, in the
// same run. The "ratio" counter of BM_ManagerVsMalloc is manager time over malloc time
// (goal: at most 1.5). Every block pointer is handed to DoNotOptimize before the frees, so
// the compiler cannot pair a malloc with its free and drop both.
#include <cstdlib>

#include "BenchSupport.h"
#include "core/memory/MemoryManager.h"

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

void MallocPairs() { RunPairs([](size_t s) { return malloc(s); }, [](void* p) { free(p); }); }

void ManagerPairs(MemLabelId label)
{
    RunPairs([label](size_t s) { return MemoryAllocate(s, 16, label, kAllocateOptionNone, nullptr, 0); },
             [label](void* p) { MemoryFree(p, label); });
}

void Malloc(benchmark::State& state)
{
    for (auto _ : state)
        MallocPairs();
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void ManagerLabel(benchmark::State& state, MemLabelId label)
{
    for (auto _ : state)
        ManagerPairs(label);
    state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state) { Malloc(state); }
void BM_ManagerDefault(benchmark::State& state) { ManagerLabel(state, kMemDefault); }
void BM_ManagerNewDelete(benchmark::State& state) { ManagerLabel(state, kMemNewDelete); }
void BM_ManagerTempAlloc(benchmark::State& state) { ManagerLabel(state, kMemTempAlloc); }
void BM_ManagerTempJobAlloc(benchmark::State& state) { ManagerLabel(state, kMemTempJobAlloc); }

// Both in interleaved rounds, so that the ratio compares like with like.
void BM_ManagerVsMalloc(benchmark::State& state)
{
    MemLabelId label{int32_t(state.range(0))};
    bench::SideBySide sides;
    for (auto _ : state)
    {
        sides.Round(
            [label] {
                for (int r = 0; r < 16; ++r)
                    ManagerPairs(label);
            },
            [] {
                for (int r = 0; r < 16; ++r)
                    MallocPairs();
            });
    }
    sides.Report(state);
    state.SetLabel(GetMemLabelName(label));
}
} // namespace

BENCHMARK(BM_Malloc);
BENCHMARK(BM_ManagerDefault);
BENCHMARK(BM_ManagerNewDelete);
BENCHMARK(BM_ManagerTempAlloc);
BENCHMARK(BM_ManagerTempJobAlloc);
BENCHMARK(BM_ManagerVsMalloc)->Arg(kMemDefaultId)->Arg(kMemNewDeleteId)->Arg(kMemTempAllocId);

TOLVA_BENCHMARK_MAIN()
