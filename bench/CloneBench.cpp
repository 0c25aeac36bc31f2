// Instantiating a 50-object prefab hierarchy (a root, 7 children, 6 grandchildren under each
// child, each game object with its Transform and one more component) 1,000 times and
// destroying each copy, reported per clone. The baseline builds the same hierarchy from
// scratch through production and re-parenting and destroys it the same way, in the same run;
// "ratio" is clone time over baseline time.
#include <benchmark/benchmark.h>

#include <chrono>

#include "objects/base/ObjectModel.h"
#include "objects/clone/CloneObject.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"

namespace
{
constexpr int kChildren = 7;
constexpr int kGrandchildren = 6; // 1 + 7 + 7*6 = 50 game objects

template<class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemTest, kCreateObjectDefault));
}

GameObject* MakeNode(Transform* parent, float x)
{
    GameObject* go = Produce<GameObject>();
    go->SetName("Node");
    Transform* t = Produce<Transform>();
    go->AddComponentAtFront(*t);
    go->AppendComponent(*Produce<Tolva::Component>());
    if (parent != nullptr)
        t->SetParent(parent, kLocalPositionStays);
    t->SetLocalPosition(Vector3f(x, 1.0f, 0.0f));
    return go;
}

GameObject* BuildPrefab()
{
    GameObject* root = MakeNode(nullptr, 0.0f);
    root->GetTransform().ReserveHierarchyCapacity(50);
    for (int c = 0; c < kChildren; ++c)
    {
        GameObject* child = MakeNode(root->QueryTransform(), float(c));
        for (int g = 0; g < kGrandchildren; ++g)
            MakeNode(child->QueryTransform(), float(g));
    }
    root->Activate();
    return root;
}

double gBaselineSeconds = 0.0;

void BM_BuildAndDestroyBaseline(benchmark::State& state)
{
    InitializeObjectModel();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        GameObject* go = BuildPrefab();
        benchmark::DoNotOptimize(go);
        DestroyObjectChecked(go);
    }
    gBaselineSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
}
BENCHMARK(BM_BuildAndDestroyBaseline)->Iterations(1000);

void BM_InstantiateAndDestroyPrefab(benchmark::State& state)
{
    InitializeObjectModel();
    GameObject* prefab = BuildPrefab();
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        Object* copy = CloneObject(*prefab);
        benchmark::DoNotOptimize(copy);
        DestroyObjectChecked(copy);
    }
    const double perClone =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / double(state.iterations());
    state.SetItemsProcessed(int64_t(state.iterations()) * 50);
    if (gBaselineSeconds > 0.0)
        state.counters["ratio"] = perClone / gBaselineSeconds;
    DestroyObjectChecked(prefab);
}
BENCHMARK(BM_InstantiateAndDestroyPrefab)->Iterations(1000);
}

BENCHMARK_MAIN();
