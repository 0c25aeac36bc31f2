// The managed runtime's call and allocation costs: RuntimeApiInvoke of an empty instance
// method against a direct C++ virtual call in the same run, and small managed objects
// allocated per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

#include "cilnat/Class.h"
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
    virtual void Empty() {}
    int32_t value;
};

class Small : public System::Object
{
    CIL_CLASS(Small, System::Object)
public:
    Small() {}
    int32_t a;
    int32_t b;
};

bool StartRuntime()
{
    static bool started = [] {
        cilnat::RegisterCorlib();
        cilnat::ImageBuilder image("CilnatBench.dll");
        image.Class<Target>("BenchNs", "Target").Field("value", &Target::value).Method<&Target::Empty>("Empty");
        image.Class<Small>("BenchNs", "Small").Field("a", &Small::a).Field("b", &Small::b);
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
        return ok;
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
} // namespace BenchNs

static void BM_DirectVirtualCall(benchmark::State& state)
{
    if (!BenchNs::StartRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    cilnat::Ref<BenchNs::Target> target = cilnat::NewObject<BenchNs::Target>();
    BenchNs::Target* volatile raw = target.Get();
    for (auto _ : state)
        raw->Empty();
}
BENCHMARK(BM_DirectVirtualCall);

static void BM_RuntimeApiInvokeEmpty(benchmark::State& state)
{
    if (!BenchNs::StartRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    cilnat::Ref<BenchNs::Target> target = cilnat::NewObject<BenchNs::Target>();
    const cilnat::MethodInfo* method = BenchNs::EmptyMethod();
    RuntimeException* exception = nullptr;
    for (auto _ : state)
    {
        RuntimeObject* result = RuntimeApiInvoke(method, target.Get(), nullptr, &exception);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_RuntimeApiInvokeEmpty);

static void BM_AllocateSmallObject(benchmark::State& state)
{
    if (!BenchNs::StartRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    for (auto _ : state)
    {
        cilnat::Ref<BenchNs::Small> object = cilnat::NewObject<BenchNs::Small>();
        benchmark::DoNotOptimize(object.Get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_AllocateSmallObject);

static void BM_RuntimeObjectNewOrNull(benchmark::State& state)
{
    if (!BenchNs::StartRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    cilnat::ClassInfo* klass = BenchNs::Small::StaticClass();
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
    if (!BenchNs::StartRuntime())
    {
        state.SkipWithError("runtime did not start");
        return;
    }
    const int32_t count = int32_t(state.range(0));
    auto byId = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<BenchNs::Small>>::New();
    auto handlers = System::Collections::Generic::Dictionary<int32_t, cilnat::Ref<System::Action<>>>::New();
    for (int32_t i = 0; i < count; ++i)
    {
        cilnat::Ref<BenchNs::Small> small = cilnat::NewObject<BenchNs::Small>();
        byId->Add(i, small);
        cilnat::Ref<BenchNs::Small> captured = cilnat::NewObject<BenchNs::Small>();
        handlers->Add(i, System::Action<>::New([captured] { (void)captured; }));
    }
    int64_t reported = 0;
    for (auto _ : state)
    {
        RuntimeLivenessState* walk =
            RuntimeApiLivenessBegin(BenchNs::Small::StaticClass(), 256, &CountReported, &reported, nullptr, nullptr);
        RuntimeApiLivenessFromRoot(byId.Get(), walk);
        RuntimeApiLivenessFromRoot(handlers.Get(), walk);
        RuntimeApiLivenessEnd(walk);
    }
    if (reported != int64_t(state.iterations()) * 2 * count)
        state.SkipWithError("the walk missed objects");
    state.SetItemsProcessed(reported);
}
BENCHMARK(BM_LivenessWalkDictionaryAndClosures)->Arg(10000);

BENCHMARK_MAIN();
