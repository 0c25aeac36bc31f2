// World positions of 100,000 transforms in 1,000 hierarchies, read after a change to every
// root, against a plain array of local matrices multiplied parent-first in a loop (the
// baseline a renderer would otherwise keep). BM_TransformToBaselineRatio runs them in
// interleaved rounds whose order alternates, so neither side always finds the caches the
// other left; "ratio" is transform time over baseline time, "dispatch_ratio" the same for
// the reads through the change dispatch. Each side adds up the positions it read into a
// result the benchmark keeps, so none of them can be skipped. The transforms and the
// baseline arrays each keep their own root position, flipped by every pass of their own, so
// every timed pass of either side starts from a real change to all of its roots.
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/transform/Transform.h"
#include "objects/transform/TransformChangeDispatch.h"

namespace
{

constexpr int kHierarchies = 1000;
// A tenth of the scene: what both sides touch stays in the caches between rounds.
constexpr int kResidentHierarchies = 100;
constexpr int kPerHierarchy = 100; // root, 9 children, 10 grandchildren under each child

struct Scene
{
    int32_t system = -1;
    std::vector<Transform*> roots;
    std::vector<Transform*> all;
    // Baseline: local matrices and parent indices (parents first).
    std::vector<Matrix4x4f> local;
    std::vector<Matrix4x4f> world;
    std::vector<int32_t> parent;
    // The x of every root, per side: each pass moves all roots to the other value.
    float transformRootX = 1.0f;
    float baselineRootX = 1.0f;

    Transform* Make(Transform* father, const Vector3f& position)
    {
        GameObject* go = static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), TypeOf<GameObject>(), 0, kMemTest, kCreateObjectDefault));
        Transform* t = static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), TypeOf<Transform>(), 0, kMemTest, kCreateObjectDefault));
        go->AddComponentAtFront(*t);
        if (father != nullptr)
            t->SetParent(father, kLocalPositionStays);
        t->SetLocalTRS(position, Quaternionf(0.0f, 0.2f, 0.0f, 0.98f), Vector3f(1.1f, 1.1f, 1.1f));
        Matrix4x4f m;
        tmath::SetTRS(m, position, t->GetLocalRotation(), Vector3f(1.1f, 1.1f, 1.1f));
        local.push_back(m);
        world.push_back(m);
        all.push_back(t);
        GetTransformChangeDispatch().SetSystemInterested(t->GetHierarchy(), t->GetHierarchyIndex(), system, true);
        return t;
    }

    explicit Scene(int hierarchies)
    {
        system = GetTransformChangeDispatch().RegisterSystem(1u << kInterestPosition);
        for (int h = 0; h < hierarchies; ++h)
        {
            const int32_t rootIndex = int32_t(all.size());
            Transform* root = Make(nullptr, Vector3f(float(h), 0, 0));
            root->ReserveHierarchyCapacity(kPerHierarchy);
            parent.push_back(-1);
            roots.push_back(root);
            for (int c = 0; c < 9; ++c)
            {
                const int32_t childIndex = int32_t(all.size());
                Transform* child = Make(root, Vector3f(0, float(c), 0));
                parent.push_back(rootIndex);
                for (int g = 0; g < 10; ++g)
                {
                    Make(child, Vector3f(0, 0, float(g)));
                    parent.push_back(childIndex);
                }
            }
        }
    }
};

Scene& GetScene()
{
    static Scene scene(kHierarchies);
    return scene;
}

Scene& GetResidentScene()
{
    static Scene scene(kResidentHierarchies);
    return scene;
}

float ReadTransforms(Scene& scene)
{
    scene.transformRootX = -scene.transformRootX;
    for (Transform* root : scene.roots)
        root->SetLocalPosition(Vector3f(scene.transformRootX, 0, 0));
    float sum = 0.0f;
    for (Transform* t : scene.all)
        sum += t->GetPosition().x;
    return sum;
}

// What a system does after a change: collect its changed transforms in one dispatch pass and
// read their world positions through the (hierarchy, slot) entries.
float ReadChangedThroughDispatch(Scene& scene, dynamic_array<TransformAccess>& changed)
{
    scene.transformRootX = -scene.transformRootX;
    for (Transform* root : scene.roots)
        root->SetLocalPosition(Vector3f(scene.transformRootX, 0, 0));
    GetTransformChangeDispatch().GetAndClearChangedTransforms(scene.system, changed);
    float sum = 0.0f;
    for (const TransformAccess& access : changed)
        sum += GetWorldPosition(access).x;
    return sum;
}

float MultiplyBaseline(Scene& scene)
{
    scene.baselineRootX = -scene.baselineRootX;
    const float rootX = scene.baselineRootX;
    float sum = 0.0f;
    const size_t n = scene.local.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (scene.parent[i] < 0)
        {
            scene.local[i].Get(0, 3) = rootX;
            scene.world[i] = scene.local[i];
        }
        else
        {
            MultiplyMatrices4x4(scene.world[size_t(scene.parent[i])], scene.local[i], scene.world[i]);
        }
        sum += scene.world[i].GetPosition().x;
    }
    return sum;
}

void BM_TransformWorldPositionsAfterChange(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadTransforms(scene));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.all.size()));
}
BENCHMARK(BM_TransformWorldPositionsAfterChange)->Unit(benchmark::kMillisecond);

void BM_ChangedTransformsThroughDispatch(benchmark::State& state)
{
    Scene& scene = GetScene();
    dynamic_array<TransformAccess> changed;
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadChangedThroughDispatch(scene, changed));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.all.size()));
}
BENCHMARK(BM_ChangedTransformsThroughDispatch)->Unit(benchmark::kMillisecond);

void BM_MatrixArrayBaseline(benchmark::State& state)
{
    Scene& scene = GetScene();
    for (auto _ : state)
        benchmark::DoNotOptimize(MultiplyBaseline(scene));
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(scene.local.size()));
}
BENCHMARK(BM_MatrixArrayBaseline)->Unit(benchmark::kMillisecond);

void CompareWithBaseline(benchmark::State& state, Scene& scene)
{
    float sum = 0.0f;
    dynamic_array<TransformAccess> changed;
    bench::SideBySide perObject, throughDispatch;
    const auto baseline = [&] { sum += MultiplyBaseline(scene); };
    for (auto _ : state)
    {
        perObject.Round([&] { sum += ReadTransforms(scene); }, baseline);
        throughDispatch.Round([&] { sum += ReadChangedThroughDispatch(scene, changed); }, baseline);
    }
    benchmark::DoNotOptimize(sum);
    // Time over the baseline's: per Transform object, and through the dispatch entries.
    perObject.Report(state);
    throughDispatch.Report(state, "dispatch_");
}

void BM_TransformToBaselineRatio(benchmark::State& state) { CompareWithBaseline(state, GetScene()); }
BENCHMARK(BM_TransformToBaselineRatio)->Unit(benchmark::kMillisecond);

// Where the time of the two paths above goes: each step timed on its own against the same
// baseline, over the 100,000 transforms. "mark_ratio": the change to every root (its value
// stored, its subtree marked, its hierarchy queued); "read_ratio": the reads per Transform
// object after it; "collect_ratio": the dispatch pass that collects the changed entries;
// "entries_ratio": the reads through those entries. The marking runs before each of the two
// reading paths, so that both start from a real change, as in the comparison above.
void SetEveryRoot(Scene& scene)
{
    scene.transformRootX = -scene.transformRootX;
    for (Transform* root : scene.roots)
        root->SetLocalPosition(Vector3f(scene.transformRootX, 0, 0));
}

float ReadEveryTransform(Scene& scene)
{
    float sum = 0.0f;
    for (Transform* t : scene.all)
        sum += t->GetPosition().x;
    return sum;
}

float ReadEntries(const dynamic_array<TransformAccess>& changed)
{
    float sum = 0.0f;
    for (const TransformAccess& access : changed)
        sum += GetWorldPosition(access).x;
    return sum;
}

void BM_TransformPhasesOverBaseline(benchmark::State& state)
{
    Scene& scene = GetScene();
    float sum = 0.0f;
    dynamic_array<TransformAccess> changed;
    bench::SideBySide mark, read, collect, entries;
    const auto baseline = [&] { sum += MultiplyBaseline(scene); };
    for (auto _ : state)
    {
        mark.Round([&] { SetEveryRoot(scene); }, baseline);
        read.Round([&] { sum += ReadEveryTransform(scene); }, baseline);
        mark.Round([&] { SetEveryRoot(scene); }, baseline);
        collect.Round([&] { sum += float(GetTransformChangeDispatch().GetAndClearChangedTransforms(scene.system, changed)); },
                      baseline);
        entries.Round([&] { sum += ReadEntries(changed); }, baseline);
    }
    benchmark::DoNotOptimize(sum);
    mark.Report(state, "mark_");
    read.Report(state, "read_");
    collect.Report(state, "collect_");
    entries.Report(state, "entries_");
}
BENCHMARK(BM_TransformPhasesOverBaseline)->Unit(benchmark::kMillisecond);

// The same comparison over 10,000 transforms, whose data stays in the caches between
// rounds: the cost of the reads themselves, apart from the memory latency of reaching
// 100,000 separately allocated Transform objects and their hierarchies from cold caches.
void BM_TransformToBaselineRatioCacheResident(benchmark::State& state) { CompareWithBaseline(state, GetResidentScene()); }
BENCHMARK(BM_TransformToBaselineRatioCacheResident)->Unit(benchmark::kMillisecond);
} // namespace

TOLVA_BENCHMARK_MAIN_WITH([] { InitializeObjectModel(); }, &CleanupObjectModel)
