// The type test of engine objects (one subtraction and compare on the index in the flag
// word) against the language's dynamic_cast on the same objects, and instance-ID lookups.
#include <benchmark/benchmark.h>

#include <vector>

#include "objects/base/NamedObject.h"
#include "objects/base/ObjectModel.h"
#include "objects/managers/TagManager.h"

namespace
{
struct ObjectSet
{
    ObjectSet()
    {
        InitializeObjectModel();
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

void BM_RangeTypeTest(benchmark::State& state)
{
    auto& objects = Objects().objects;
    const RuntimeTypeInfo* type = TypeOf<GlobalGameManager>();
    for (auto _ : state)
    {
        int count = 0;
        for (Object* o : objects)
            count += o->IsDerivedFrom(type);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_RangeTypeTest);

void BM_DynamicCastBaseline(benchmark::State& state)
{
    auto& objects = Objects().objects;
    for (auto _ : state)
    {
        int count = 0;
        for (Object* o : objects)
            count += dynamic_cast<GlobalGameManager*>(o) != nullptr;
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_DynamicCastBaseline);

void BM_PPtrToObject(benchmark::State& state)
{
    auto& ids = Objects().ids;
    for (auto _ : state)
    {
        Object* last = nullptr;
        for (int32_t id : ids)
            last = PPtrToObject(id);
        benchmark::DoNotOptimize(last);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(ids.size()));
}
BENCHMARK(BM_PPtrToObject);
}

BENCHMARK_MAIN();
