// The null test of engine object handles (`handle == null` on a live handle: the reference
// and the handle's native pointer) over the test of a raw native pointer, in interleaved
// rounds over the same objects. Counter "ratio", goal at most 1.5.
#include <vector>

#include "BenchRuntime.h"
#include "BenchSupport.h"
#include "api/modules/ScriptApiModules.h"
#include "api/objects/Object.h"

namespace
{
constexpr int kHandles = 4096;

struct NativeStandIn
{
    void* vtable;
    int32_t instanceID;
};

// The handles live in a managed array (scanned by the collector); the natives they point at
// and the raw pointers of the baseline in ordinary memory.
struct Handles
{
    Handles()
    {
        natives.resize(kHandles);
        handles = cilnat::Array<cilnat::Ref<TolvaEngine::Object>>::New(kHandles);
        for (int i = 0; i < kHandles; ++i)
        {
            cilnat::Ref<TolvaEngine::Object> h = cilnat::NewObject<TolvaEngine::Object>();
            h->cachedPtr = &natives[i];
            (*handles.Get())[i] = h;
            raw.push_back(&natives[i]);
        }
    }
    std::vector<NativeStandIn> natives;
    std::vector<void*> raw;
    cilnat::Ref<cilnat::Array<cilnat::Ref<TolvaEngine::Object>>> handles;
};

__attribute__((noinline)) int CountLiveHandles(cilnat::Array<cilnat::Ref<TolvaEngine::Object>>& handles)
{
    int live = 0;
    for (const cilnat::Ref<TolvaEngine::Object>& h : handles)
        live += !(h == nullptr);
    return live;
}

__attribute__((noinline)) int CountLivePointers(const std::vector<void*>& raw)
{
    int live = 0;
    for (void* p : raw)
        live += p != nullptr;
    return live;
}
} // namespace

static void BM_HandleNullTestVsRawPointer(benchmark::State& state)
{
    static const bool started = bench::StartManagedRuntime(&api::RegisterScriptApiImages);
    if (!started)
    {
        state.SkipWithError("the managed runtime did not start");
        return;
    }
    // Static storage, which the collector scans, holds the managed array.
    static Handles set;
    int byHandle = 0, byPointer = 0;
    bench::SideBySide timing;
    for (auto _ : state)
        timing.Round([&] { byHandle = CountLiveHandles(*set.handles.Get()); }, [&] { byPointer = CountLivePointers(set.raw); });
    if (byHandle != kHandles || byPointer != kHandles)
        state.SkipWithError("every handle is alive");
    timing.Report(state);
}
BENCHMARK(BM_HandleNullTestVsRawPointer);

TOLVA_BENCHMARK_MAIN();
