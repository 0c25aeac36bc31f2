// Rebasing a batch's 16-bit indices: CopyIndicesWithOffset (two indices per 32-bit word)
// against a scalar loop that adds the offset to one index at a time, over the same indices in
// the same run. "ratio" is the scalar loop's time over CopyIndicesWithOffset's: above 1 means
// the word-wise copy is faster.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "gfx/batching/DynamicBatching.h"

namespace
{
constexpr uint32_t kIndices = 32000 / 2 * 2;
constexpr int kCopiesPerRound = 200;

// The baseline: one index at a time.
__attribute__((noinline)) uint32_t ScalarCopy(uint16_t* destination, const uint16_t* source, uint32_t count,
                                              uint32_t firstVertex, uint32_t baseVertex)
{
    const uint16_t delta = uint16_t(baseVertex - firstVertex);
    for (uint32_t i = 0; i < count; ++i)
        destination[i] = uint16_t(source[i] + delta);
    return count;
}

void BM_CopyIndicesWithOffset(benchmark::State& state)
{
    std::vector<uint16_t> source(kIndices);
    for (uint32_t i = 0; i < kIndices; ++i)
        source[i] = uint16_t((i * 7) % 300);
    std::vector<uint16_t> destination(kIndices + 4);
    double copySeconds = 0, scalarSeconds = 0;
    for (auto _ : state)
    {
        auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopiesPerRound; ++i)
        {
            benchmark::DoNotOptimize(
                CopyIndicesWithOffset(destination.data(), source.data(), 0, kIndices, 0, uint32_t(i), false, false));
            benchmark::ClobberMemory();
        }
        auto middle = std::chrono::steady_clock::now();
        for (int i = 0; i < kCopiesPerRound; ++i)
        {
            benchmark::DoNotOptimize(ScalarCopy(destination.data(), source.data(), kIndices, 0, uint32_t(i)));
            benchmark::ClobberMemory();
        }
        auto end = std::chrono::steady_clock::now();
        copySeconds += std::chrono::duration<double>(middle - start).count();
        scalarSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const double indices = double(state.iterations()) * kCopiesPerRound * kIndices;
    state.counters["copy_ns_per_index"] = copySeconds * 1e9 / indices;
    state.counters["scalar_ns_per_index"] = scalarSeconds * 1e9 / indices;
    state.counters["ratio"] = scalarSeconds / copySeconds;
}
BENCHMARK(BM_CopyIndicesWithOffset)->Unit(benchmark::kMillisecond);
}

BENCHMARK_MAIN();
