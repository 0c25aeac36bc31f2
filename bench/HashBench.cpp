// Throughput of the engine's CityHash64 and SpookyHash V2 against the library's XXH32 on the
// same inputs, in one run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include <xxhash.h>

#include "core/hash/CityHash.h"
#include "core/hash/SpookyHash.h"

namespace
{
const std::vector<uint8_t>& Input(size_t size)
{
    static std::vector<uint8_t> data;
    if (data.size() < size)
    {
        data.resize(size);
        for (size_t i = 0; i < size; ++i)
            data[i] = static_cast<uint8_t>((i * 131 + 7) & 0xFF);
    }
    return data;
}

void BM_CityHash64(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* p = Input(size).data();
    for (auto _ : state)
        benchmark::DoNotOptimize(CityHash64(p, size));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_SpookyHash128(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* p = Input(size).data();
    for (auto _ : state)
    {
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(p, size, &h1, &h2);
        benchmark::DoNotOptimize(h1);
        benchmark::DoNotOptimize(h2);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}

void BM_XXH32Baseline(benchmark::State& state)
{
    const size_t size = static_cast<size_t>(state.range(0));
    const uint8_t* p = Input(size).data();
    for (auto _ : state)
        benchmark::DoNotOptimize(XXH32(p, size, 0));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
} // namespace

BENCHMARK(BM_XXH32Baseline)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_CityHash64)->Arg(64)->Arg(1024)->Arg(1 << 20);
BENCHMARK(BM_SpookyHash128)->Arg(64)->Arg(1024)->Arg(1 << 20);

BENCHMARK_MAIN();
