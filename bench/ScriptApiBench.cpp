// The cost of reaching a native binding through a script API wrapper's binding once it is
// resolved (one load of the slot, one test, one indirect call) over a direct call of the same
// function pointer loaded from memory, in interleaved rounds. Counter "ratio", goal at most 1.5.
#include <benchmark/benchmark.h>

#include "BenchSupport.h"
#include "ScriptApiBindingTarget.h"
#include "api/bindings/InternalCall.h"
#include "cilnat/RuntimeApi.h"

namespace
{
constexpr int kRound = 4096;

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

static void BM_ResolvedBindingVsDirectCall(benchmark::State& state)
{
    RuntimeApiRegisterInternalCall("Bench.Target::Next", reinterpret_cast<void*>(&BindingTarget));
    int32_t (*volatile function)(int32_t) = &BindingTarget;
    benchmark::DoNotOptimize(RunWrapperCalls(1));   // resolves the slot
    bench::SideBySide timing;
    for (auto _ : state)
        timing.Round([] { benchmark::DoNotOptimize(RunWrapperCalls(kRound)); },
                     [&] { benchmark::DoNotOptimize(RunDirectCalls(&function, kRound)); });
    timing.Report(state);
}
BENCHMARK(BM_ResolvedBindingVsDirectCall);

TOLVA_BENCHMARK_MAIN();
