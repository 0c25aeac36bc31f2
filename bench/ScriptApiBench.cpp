// The cost of reaching a native binding through a script API wrapper's binding once it is
// resolved (one load of the slot, one test, one indirect call) over a direct call of the same
// function pointer loaded from memory, in alternating rounds of one benchmark. Counter
// "ratio", goal at most 1.5.
#include <benchmark/benchmark.h>

#include <chrono>

#include "ScriptApiBindingTarget.h"
#include "api/bindings/InternalCall.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"

namespace
{
constexpr int kRound = 4096;
using Clock = std::chrono::steady_clock;

// A wrapper's binding as the API declares them (there, a function-local static).
constinit api::InternalCall<int32_t(int32_t)> gBinding("Bench.Target::Next(System.Int32)");

__attribute__((noinline)) int32_t RunWrapperCalls(int count)
{
    int32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = gBinding(value);
    return value;
}

__attribute__((noinline)) int32_t RunDirectCalls(int32_t (*volatile* function)(int32_t), int count)
{
    int32_t value = 0;
    for (int i = 0; i < count; ++i)
    {
        // Loaded each time, as a caller holding the pointer in memory does.
        int32_t (*f)(int32_t) = *function;
        value = f(value);
    }
    return value;
}
} // namespace

static void BM_ResolvedWrapperVsDirectCall(benchmark::State& state)
{
    cilnat::RegisterBuildImages();
    RuntimeApiRegisterInternalCall("Bench.Target::Next", reinterpret_cast<void*>(&BindingTarget));
    int32_t (*volatile function)(int32_t) = &BindingTarget;
    benchmark::DoNotOptimize(RunWrapperCalls(1));   // resolves the slot
    double directTime = 0, wrapperTime = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(RunDirectCalls(&function, kRound));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(RunWrapperCalls(kRound));
        auto t2 = Clock::now();
        directTime += std::chrono::duration<double>(t1 - t0).count();
        wrapperTime += std::chrono::duration<double>(t2 - t1).count();
    }
    const double calls = double(state.iterations()) * kRound;
    state.counters["ratio"] = directTime > 0 ? wrapperTime / directTime : 0;
    state.counters["direct_ns"] = directTime * 1e9 / calls;
    state.counters["wrapper_ns"] = wrapperTime * 1e9 / calls;
}
BENCHMARK(BM_ResolvedWrapperVsDirectCall);

BENCHMARK_MAIN();
