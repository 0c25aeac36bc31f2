// Engine strings and arrays against their standard-library counterparts on the same work.
// The "...OverStd" benchmarks run both in interleaved rounds; their "ratio" is engine time
// over standard-library time. Each side hands its result's address to DoNotOptimize, so the
// compiler has to build every element.
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

namespace
{
constexpr int kRounds = 64; // containers built per timed side

void EngineStringAppend()
{
    core::string s;
    for (int i = 0; i < 256; ++i)
        s.append("chunk-", 6);
    benchmark::DoNotOptimize(s.data());
}

void StdStringAppend()
{
    std::string s;
    for (int i = 0; i < 256; ++i)
        s.append("chunk-", 6);
    benchmark::DoNotOptimize(s.data());
}

void DynamicArrayPush()
{
    dynamic_array<int> a(kMemTest);
    for (int i = 0; i < 1024; ++i)
        a.push_back(i);
    benchmark::DoNotOptimize(a.data());
}

void StdVectorPush()
{
    std::vector<int> a;
    for (int i = 0; i < 1024; ++i)
        a.push_back(i);
    benchmark::DoNotOptimize(a.data());
}

template<void (*Work)()>
void Repeat()
{
    for (int i = 0; i < kRounds; ++i)
        Work();
}

template<void (*Work)()>
void Single(benchmark::State& state)
{
    for (auto _ : state)
        Work();
}

template<void (*Engine)(), void (*Std)()>
void EngineOverStd(benchmark::State& state)
{
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(&Repeat<Engine>, &Repeat<Std>);
    sides.Report(state);
}

void BM_EngineStringAppend(benchmark::State& state) { Single<&EngineStringAppend>(state); }
void BM_StdStringAppend(benchmark::State& state) { Single<&StdStringAppend>(state); }
void BM_StringAppendOverStd(benchmark::State& state) { EngineOverStd<&EngineStringAppend, &StdStringAppend>(state); }
void BM_DynamicArrayPush(benchmark::State& state) { Single<&DynamicArrayPush>(state); }
void BM_StdVectorPush(benchmark::State& state) { Single<&StdVectorPush>(state); }
void BM_ArrayPushOverStd(benchmark::State& state) { EngineOverStd<&DynamicArrayPush, &StdVectorPush>(state); }
} // namespace

BENCHMARK(BM_EngineStringAppend);
BENCHMARK(BM_StdStringAppend);
BENCHMARK(BM_StringAppendOverStd);
BENCHMARK(BM_DynamicArrayPush);
BENCHMARK(BM_StdVectorPush);
BENCHMARK(BM_ArrayPushOverStd);

TOLVA_BENCHMARK_MAIN()
