// The cost the scripting layer adds to a call into managed code: ScriptingMethodCall::Invoke
// of an empty static method (the call record built on the stack each time, as callers do)
// over RuntimeApiInvoke of the same method, in rounds of one benchmark whose order alternates.
// Counter "ratio", goal at most 1.3.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchSupport.h"
#include "TemporaryMetadata.h"
#include "cilnat/Class.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "scripting/calls/ScriptingMethodCall.h"

namespace ScriptingBench
{
class Target : public System::Object
{
    CIL_CLASS(Target, System::Object)
public:
    Target() {}
    CIL_STATIC_METHOD(public, void, Empty, ()) {}
};

bool StartRuntime()
{
    static bool started = [] {
        cilnat::RegisterCorlib();
        cilnat::ImageBuilder image("ScriptingBench.dll");
        image.Class<Target>("ScriptingBench", "Target");
        return bench::WithTemporaryMetadata([](const char* dir) {
            RuntimeApiSetDataDir(dir);
            return RuntimeApiInit("CILNAT Root Domain");
        });
    }();
    return started;
}

const cilnat::MethodInfo* EmptyMethod()
{
    for (const cilnat::MethodInfo* m : Target::StaticClass()->methods)
        if (m->name == "Empty")
            return m;
    return nullptr;
}

constexpr int kRound = 1024;

__attribute__((noinline)) void RunRuntimeInvokes(const cilnat::MethodInfo* method, int count)
{
    RuntimeException* exception = nullptr;
    for (int i = 0; i < count; ++i)
    {
        RuntimeObject* result = RuntimeApiInvoke(method, nullptr, nullptr, &exception);
        benchmark::DoNotOptimize(result);
    }
}

__attribute__((noinline)) void RunScriptingInvokes(ScriptingMethodPtr method, int count)
{
    ScriptingExceptionPtr exception = nullptr;
    for (int i = 0; i < count; ++i)
    {
        ScriptingMethodCall call(method);
        ScriptingObjectPtr result = call.Invoke(&exception);
        benchmark::DoNotOptimize(result);
    }
}
} // namespace ScriptingBench

using namespace ScriptingBench;

static void BM_ScriptingInvokeVsRuntimeInvoke(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    const cilnat::MethodInfo* method = EmptyMethod();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { RunScriptingInvokes(method, kRound); }, [&] { RunRuntimeInvokes(method, kRound); });
    const double calls = double(state.iterations()) * kRound;
    sides.Report(state);
    state.counters["runtime_ns"] = sides.BaselineSeconds() * 1e9 / calls;
    state.counters["scripting_ns"] = sides.EngineSeconds() * 1e9 / calls;
}
BENCHMARK(BM_ScriptingInvokeVsRuntimeInvoke);

TOLVA_BENCHMARK_MAIN()
