// The type test of engine objects (one subtraction and compare on the index in the flag
// word) against the language's dynamic_cast on the same objects, and instance-ID lookups.
// BM_TypeTestOverDynamicCast runs both in interleaved rounds over the same objects; its
// "ratio" is type-test time over dynamic_cast time. The objects are produced at run time
// through the factory, so the compiler knows none of their dynamic types and every
// dynamic_cast runs the library's class-hierarchy walk.
#include <vector>

#include "BenchSupport.h"
#include "objects/base/NamedObject.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/TagManager.h"

namespace
{
struct ObjectSet
{
    ObjectSet()
    {
        for (int i = 0; i < 4096; ++i)
        {
            Object* o = Object::Produce(TypeOf<Object>(), TypeOf<TagManager>(), 0, kMemTest, kCreateObjectDefault);
            objects.push_back(o);
            ids.push_back(o->GetInstanceID());
        }
    }
    std::vector<Object*> objects;
    std::vector<int32_t> ids;
};

ObjectSet& Objects()
{
    static ObjectSet set;
    return set;
}

int CountByTypeTest(const std::vector<Object*>& objects)
{
    const RuntimeTypeInfo* type = TypeOf<GlobalGameManager>();
    int count = 0;
    for (Object* o : objects)
        count += o->IsDerivedFrom(type);
    return count;
}

int CountByDynamicCast(const std::vector<Object*>& objects)
{
    int count = 0;
    for (Object* o : objects)
        count += dynamic_cast<GlobalGameManager*>(o) != nullptr;
    return count;
}

void BM_RangeTypeTest(benchmark::State& state)
{
    auto& objects = Objects().objects;
    for (auto _ : state)
        benchmark::DoNotOptimize(CountByTypeTest(objects));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_RangeTypeTest);

void BM_DynamicCastBaseline(benchmark::State& state)
{
    auto& objects = Objects().objects;
    for (auto _ : state)
        benchmark::DoNotOptimize(CountByDynamicCast(objects));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_DynamicCastBaseline);

void BM_TypeTestOverDynamicCast(benchmark::State& state)
{
    auto& objects = Objects().objects;
    bench::SideBySide sides;
    int byTest = 0, byCast = 0;
    for (auto _ : state)
        sides.Round([&] { byTest = CountByTypeTest(objects); }, [&] { byCast = CountByDynamicCast(objects); });
    if (byTest != byCast)
        state.SkipWithError("the type test and dynamic_cast disagree");
    sides.Report(state);
}
BENCHMARK(BM_TypeTestOverDynamicCast);

void BM_PPtrToObject(benchmark::State& state)
{
    auto& ids = Objects().ids;
    // Every lookup's result is used, so none can be skipped.
    for (auto _ : state)
        for (int32_t id : ids)
            benchmark::DoNotOptimize(PPtrToObject(id));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}
BENCHMARK(BM_PPtrToObject);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(); }, &CleanupObjectModel)
