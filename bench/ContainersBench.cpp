// Engine strings and arrays against their standard-library counterparts on the same work.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

static void BM_EngineStringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        core::string s;
        for (int i = 0; i < 256; ++i)
            s.append("chunk-", 6);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_EngineStringAppend);

static void BM_StdStringAppend(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::string s;
        for (int i = 0; i < 256; ++i)
            s.append("chunk-", 6);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_StdStringAppend);

static void BM_DynamicArrayPush(benchmark::State& state)
{
    for (auto _ : state)
    {
        dynamic_array<int> a(kMemTest);
        for (int i = 0; i < 1024; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_DynamicArrayPush);

static void BM_StdVectorPush(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::vector<int> a;
        for (int i = 0; i < 1024; ++i)
            a.push_back(i);
        benchmark::DoNotOptimize(a.data());
    }
}
BENCHMARK(BM_StdVectorPush);

BENCHMARK_MAIN();
