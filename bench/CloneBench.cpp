// Instantiating a 50-object prefab hierarchy (a root, 7 children, 6 grandchildren under each
// child, each game object with its Transform and one more component) 1,000 times and
// destroying each copy, reported per clone. The baseline builds the same hierarchy from
// scratch through production and re-parenting and destroys it the same way.
// BM_InstantiateOverBuild runs both in interleaved rounds; its "ratio" is clone time over
// baseline time.
#include "BenchSupport.h"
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

void BuildAndDestroy()
{
    GameObject* go = BuildPrefab();
    benchmark::DoNotOptimize(go);
    DestroyObjectChecked(go);
}

void BM_BuildAndDestroyBaseline(benchmark::State& state)
{
    for (auto _ : state)
        BuildAndDestroy();
    state.SetItemsProcessed(int64_t(state.iterations()) * 50);
}
BENCHMARK(BM_BuildAndDestroyBaseline)->Iterations(1000);

void CloneAndDestroy(GameObject& prefab)
{
    Object* copy = CloneObject(prefab);
    benchmark::DoNotOptimize(copy);
    DestroyObjectChecked(copy);
}

void BM_InstantiateAndDestroyPrefab(benchmark::State& state)
{
    GameObject* prefab = BuildPrefab();
    for (auto _ : state)
        CloneAndDestroy(*prefab);
    state.SetItemsProcessed(int64_t(state.iterations()) * 50);
    DestroyObjectChecked(prefab);
}
BENCHMARK(BM_InstantiateAndDestroyPrefab)->Iterations(1000);

void BM_InstantiateOverBuild(benchmark::State& state)
{
    GameObject* prefab = BuildPrefab();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { CloneAndDestroy(*prefab); }, &BuildAndDestroy);
    sides.Report(state);
    DestroyObjectChecked(prefab);
}
BENCHMARK(BM_InstantiateOverBuild)->Iterations(1000);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(); }, &CleanupObjectModel)
