// The managed runtime's call and allocation costs, each against a baseline measured in the
// same run, with the ratio as a counter:
// - BM_InvokeEmptyVsVirtualCall: RuntimeApiInvoke of an empty instance method over a C++
//   virtual call (counter "ratio", goal at most 5);
// - BM_InvokeIntVsEmpty: invoking a method returning an int (its result boxed, as the
//   engine's invoke gives it) over invoking an empty one (counter "ratio");
// - BM_AllocateVsGcMalloc: small managed objects allocated per second over GC_malloc of the
//   same size per second (counter "rate_ratio", goal at least 0.5).
// The two sides of a ratio run in alternating rounds inside one benchmark, so they see the
// same machine state.
//
// The virtual-call baseline is a real indirect call: its class is abstract in this file and
// implemented only in CilnatBenchTarget.cpp, so the compiler has no target to compare the
// vtable slot with. Checked once with
//   objdump -d --no-show-raw-insn -C build/bench/cilnat_bench | grep -A40 '<RunVirtualCalls'
// which shows `call *(%rax)` (or `call *0x8(%rax)`) inside the loop.
#define GC_THREADS
#define GC_NO_THREAD_REDIRECTS
#include <gc/gc.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "BenchSupport.h"
#include "CilnatBenchTarget.h"
#include "cilnat/Class.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "cilnat/RuntimeApi.h"
#include "cilnat/System/Collections/Generic/Dictionary.h"
#include "cilnat/System/Delegate.h"

namespace BenchNs
{
class Target : public System::Object
{
    CIL_CLASS(Target, System::Object)
public:
    Target() {}
    CIL_VIRTUAL_METHOD(public, void, Empty, ()) {}
    CIL_METHOD(public, int32_t, Value, ()) { return value; }
    CIL_FIELD(public, int32_t, value) = 42;
};

class Small : public System::Object
{
    CIL_CLASS(Small, System::Object)
public:
    Small() {}
    CIL_FIELD(public, int32_t, a);
    CIL_FIELD(public, int32_t, b);
};

// Allocates through the collector's whole initial heap once, so no measured round pays the
// system's first touch of a heap page. On a virtual machine that cost alone made the
// allocating side of a ratio (the boxed int result) up to a hundred times slower than the
// side that allocates nothing, in whichever benchmark happened to allocate first.
void TouchCollectorHeap()
{
    const size_t objects = 2 * cilnat::CollectorSettings().initialHeapBytes / sizeof(Small);
    for (size_t i = 0; i < objects; ++i)
        benchmark::DoNotOptimize(cilnat::NewObject<Small>().Object());
}

bool StartRuntime()
{
    static bool started = [] {
        cilnat::RegisterCorlib();
        cilnat::ImageBuilder image("CilnatBench.dll");
        image.Class<Target>("BenchNs", "Target");
        image.Class<Small>("BenchNs", "Small");
        char dir[] = "/tmp/cilnat_benchXXXXXX";
        if (mkdtemp(dir) == nullptr)
            return false;
        std::string path = std::string(dir) + "/global-metadata.dat";
        if (!cilnat::WriteMetadataFile(path.c_str()))
            return false;
        RuntimeApiSetDataDir(dir);
        bool ok = RuntimeApiInit("CILNAT Root Domain");
        std::remove(path.c_str());
        rmdir(dir);
        if (ok)
            TouchCollectorHeap();
        return ok;
    }();
    return started;
}

const cilnat::MethodInfo* MethodNamed(const char* name)
{
    for (const cilnat::MethodInfo* m : Target::StaticClass()->methods)
        if (m->name == name)
            return m;
    return nullptr;
}

constexpr int kRound = 1024;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

__attribute__((noinline)) void RunVirtualCalls(CallTarget* target, int count)
{
    for (int i = 0; i < count; ++i)
        target->Empty();
}

__attribute__((noinline)) void RunInvokes(const cilnat::MethodInfo* method, void* target, int count)
{
    RuntimeException* exception = nullptr;
    for (int i = 0; i < count; ++i)
    {
        RuntimeObject* result = RuntimeApiInvoke(method, target, nullptr, &exception);
        benchmark::DoNotOptimize(result);
    }
}

__attribute__((noinline)) void RunManagedAllocations(int count)
{
    for (int i = 0; i < count; ++i)
    {
        cilnat::Ref<Small> object = cilnat::NewObject<Small>();
        benchmark::DoNotOptimize(object.Object());
    }
}

__attribute__((noinline)) void RunCollectorAllocations(int count)
{
    for (int i = 0; i < count; ++i)
    {
        void* memory = GC_MALLOC(sizeof(Small));
        benchmark::DoNotOptimize(memory);
    }
}
} // namespace BenchNs

using namespace BenchNs;

static void BM_VirtualCall(benchmark::State& state)
{
    CallTarget* target = MakeCallTarget();
    benchmark::DoNotOptimize(target);
    for (auto _ : state)
        RunVirtualCalls(target, kRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRound);
}
BENCHMARK(BM_VirtualCall);

static void BM_RuntimeApiInvokeEmpty(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    cilnat::Ref<Target> target = cilnat::NewObject<Target>();
    const cilnat::MethodInfo* method = MethodNamed("Empty");
    for (auto _ : state)
        RunInvokes(method, target.Object(), kRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRound);
}
BENCHMARK(BM_RuntimeApiInvokeEmpty);

static void BM_RuntimeApiInvokeInt(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    cilnat::Ref<Target> target = cilnat::NewObject<Target>();
    const cilnat::MethodInfo* method = MethodNamed("Value");
    for (auto _ : state)
        RunInvokes(method, target.Object(), kRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRound);
}
BENCHMARK(BM_RuntimeApiInvokeInt);

static void BM_InvokeEmptyVsVirtualCall(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    CallTarget* baseline = MakeCallTarget();
    benchmark::DoNotOptimize(baseline);
    cilnat::Ref<Target> target = cilnat::NewObject<Target>();
    const cilnat::MethodInfo* method = MethodNamed("Empty");
    double virtualTime = 0, invokeTime = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        RunVirtualCalls(baseline, kRound);
        auto t1 = Clock::now();
        RunInvokes(method, target.Object(), kRound);
        auto t2 = Clock::now();
        virtualTime += Seconds(t0, t1);
        invokeTime += Seconds(t1, t2);
    }
    state.counters["ratio"] = virtualTime > 0 ? invokeTime / virtualTime : 0;
    state.counters["virtual_ns"] = virtualTime * 1e9 / (double(state.iterations()) * kRound);
    state.counters["invoke_ns"] = invokeTime * 1e9 / (double(state.iterations()) * kRound);
}
BENCHMARK(BM_InvokeEmptyVsVirtualCall);

static void BM_InvokeIntVsEmpty(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    cilnat::Ref<Target> target = cilnat::NewObject<Target>();
    const cilnat::MethodInfo* empty = MethodNamed("Empty");
    const cilnat::MethodInfo* value = MethodNamed("Value");
    double emptyTime = 0, valueTime = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        RunInvokes(empty, target.Object(), kRound);
        auto t1 = Clock::now();
        RunInvokes(value, target.Object(), kRound);
        auto t2 = Clock::now();
        emptyTime += Seconds(t0, t1);
        valueTime += Seconds(t1, t2);
    }
    state.counters["ratio"] = emptyTime > 0 ? valueTime / emptyTime : 0;
}
BENCHMARK(BM_InvokeIntVsEmpty);

static void BM_AllocateSmallObject(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    for (auto _ : state)
        RunManagedAllocations(kRound);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRound);
}
BENCHMARK(BM_AllocateSmallObject);

static void BM_AllocateVsGcMalloc(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    double collectorTime = 0, managedTime = 0;
    for (auto _ : state)
    {
        auto t0 = Clock::now();
        RunCollectorAllocations(kRound);
        auto t1 = Clock::now();
        RunManagedAllocations(kRound);
        auto t2 = Clock::now();
        collectorTime += Seconds(t0, t1);
        managedTime += Seconds(t1, t2);
    }
    // Managed objects per second over collector blocks per second.
    state.counters["rate_ratio"] = managedTime > 0 ? collectorTime / managedTime : 0;
}
BENCHMARK(BM_AllocateVsGcMalloc);

static void BM_RuntimeObjectNewOrNull(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    cilnat::ClassInfo* klass = Small::StaticClass();
    for (auto _ : state)
        benchmark::DoNotOptimize(RuntimeObjectNewOrNull(klass));
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_RuntimeObjectNewOrNull);

namespace
{
void CountReported(RuntimeObject**, int count, void* userData)
{
    *static_cast<int64_t*>(userData) += count;
}
} // namespace

// The liveness walk through collection storage: a dictionary of objects and a list of
// delegates whose captures hold objects, objects reported per second.
static void BM_LivenessWalkDictionaryAndClosures(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    const int32_t count = int32_t(state.range(0));
    auto byId = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<Small>>::New();
    auto handlers = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<System::Action<>>>::New();
    for (int32_t i = 0; i < count; ++i)
    {
        cilnat::Ref<Small> small = cilnat::NewObject<Small>();
        byId->Add(i, small);
        cilnat::Ref<Small> captured = cilnat::NewObject<Small>();
        handlers->Add(i, System::Action<>::New([captured] { (void)captured; }));
    }
    int64_t reported = 0;
    for (auto _ : state)
    {
        RuntimeLivenessState* walk = RuntimeApiLivenessBegin(Small::StaticClass(), 256, &CountReported, &reported, nullptr, nullptr);
        RuntimeApiLivenessFromRoot(byId.Object(), walk);
        RuntimeApiLivenessFromRoot(handlers.Object(), walk);
        RuntimeApiLivenessEnd(walk);
    }
    if (reported != int64_t(state.iterations()) * 2 * count)
        state.SkipWithError("the walk missed objects");
    state.SetItemsProcessed(reported);
}
BENCHMARK(BM_LivenessWalkDictionaryAndClosures)->Arg(10000);

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv);
}
