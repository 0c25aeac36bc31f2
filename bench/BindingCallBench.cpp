// What a native binding call costs a script: "TolvaEngine.Transform::get_childCount" called
// through its resolved slot as the script API's wrapper calls it (load the slot, test it,
// call indirectly with the managed `this`, whose self-check reads the native pointer from
// the wrapper), against reading the child count of the native transform directly, in rounds
// of one benchmark whose order alternates. Counter "ratio", goal at most 1.5.
#include "BenchRuntime.h"
#include "BenchSupport.h"
#include "cilnat/Class.h"
#include "cilnat/Registration.h"
#include "cilnat/Runtime.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "scripting/bindings/InternalCallList.h"

namespace BindingBench
{
// Stands in for the script API's Transform: the native pointer in its first field.
class TransformWrapper : public System::Object
{
    CIL_CLASS(TransformWrapper, System::Object)
public:
    TransformWrapper() {}
    CIL_FIELD(internal, void*, m_CachedPtr);
};
CIL_ASSERT_OFFSET(BindingBench::TransformWrapper, m_CachedPtr, 16)

bool StartRuntime()
{
    static const bool started = [] {
        RegisterBuildInternalCalls();
        return bench::StartManagedRuntime([] {
            cilnat::ImageBuilder image("BindingBench.dll");
            image.Class<TransformWrapper>("BindingBench", "TransformWrapper");
        });
    }();
    return started;
}

constexpr int kRound = 1024;
using ChildCount = int32_t (*)(System::Object*);
void* gSlot = nullptr;

__attribute__((noinline)) int32_t WrapperGetChildCount(System::Object* self)
{
    void* function = __atomic_load_n(&gSlot, __ATOMIC_ACQUIRE);
    if (__builtin_expect(function == nullptr, 0))
        function = cilnat::ResolveInternalCallOrRaise(&gSlot, "TolvaEngine.Transform::get_childCount()");
    return reinterpret_cast<ChildCount>(function)(self);
}

__attribute__((noinline)) int32_t DirectGetChildCount(const Transform* transform) { return transform->GetChildrenCount(); }

__attribute__((noinline)) void RunBindingCalls(System::Object* wrapper, int count)
{
    for (int i = 0; i < count; ++i)
        benchmark::DoNotOptimize(WrapperGetChildCount(wrapper));
}

__attribute__((noinline)) void RunDirectReads(const Transform* transform, int count)
{
    for (int i = 0; i < count; ++i)
        benchmark::DoNotOptimize(DirectGetChildCount(transform));
}
} // namespace BindingBench

using namespace BindingBench;

static void BM_GetChildCountBindingVsDirect(benchmark::State& state)
{
    if (!StartRuntime())
        return state.SkipWithError("runtime did not start");
    GameObject* parent = CreateGameObjectWithComponents("Parent", true, {"Transform"});
    GameObject* child = CreateGameObjectWithComponents("Child", true, {"Transform"});
    child->QueryTransform()->SetParent(parent->QueryTransform());
    Transform* transform = parent->QueryTransform();
    auto* wrapper = static_cast<TransformWrapper*>(static_cast<void*>(RuntimeObjectNewOrNull(TransformWrapper::StaticClass())));
    wrapper->m_CachedPtr = transform;
    if (WrapperGetChildCount(wrapper) != 1)
        return state.SkipWithError("the binding did not count the child");
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { RunBindingCalls(wrapper, kRound); }, [&] { RunDirectReads(transform, kRound); });
    const double calls = double(state.iterations()) * kRound;
    sides.Report(state);
    state.counters["direct_ns"] = sides.BaselineSeconds() * 1e9 / calls;
    state.counters["binding_ns"] = sides.EngineSeconds() * 1e9 / calls;
    wrapper->m_CachedPtr = nullptr;
    DestroyObjectChecked(parent);
}
BENCHMARK(BM_GetChildCountBindingVsDirect);

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(); }, &CleanupObjectModel)
