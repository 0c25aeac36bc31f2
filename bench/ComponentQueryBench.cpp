// GetComponent of a native type through the scripting fast path against the object model's
// own QueryComponentByType on the same game object, 1,000 calls a side, in rounds of one
// benchmark whose order alternates. The game object holds a Transform and three script
// components; the searched type (Behaviour) matches the second entry. Counter "ratio", goal
// at most 1.5.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "ScriptingBenchWorld.h"
#include "cilnat/Registration.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/lookup/ScriptingLookup.h"
#include "scripting/manager/MonoManager.h"
#include "scripting/queries/ComponentQuery.h"
#include "scripting/runtime/ScriptingRuntime.h"

namespace ComponentQueryBench
{
// An empty script class: the benchmark needs its instances only as components to search through.
class Filler : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Filler, TolvaEngine::MonoBehaviour)
public:
    Filler() {}
};

constexpr int kCalls = 1000;

struct World
{
    GameObject* object = nullptr;
    ScriptingObjectPtr behaviourType = nullptr;
};

// The image name, the empty namespace and the class name must match the FindScriptingClass call in
// StartWorld, which looks Filler up by these strings.
void RegisterScripts()
{
    cilnat::ImageBuilder image("BenchScripts.dll");
    image.Class<Filler>("", "Filler");
}

World* StartWorld()
{
    // The initialiser runs once per process. A failed start is remembered as well: later calls
    // return the same null and do not try again.
    static World* world = []() -> World* {
        if (!bench::StartScriptingWorld(&RegisterScripts))
            return nullptr;
        World* w = new World();
        ScriptingClassPtr filler = FindScriptingClass("BenchScripts.dll", "", "Filler");
        // The fast path takes the type object of the class rather than the class itself, so it is
        // fetched once here and kept out of the timed loop.
        w->behaviourType =
            ScriptingClassGetSystemType(FindScriptingClass("TolvaEngine.CoreModule.dll", "TolvaEngine", "Behaviour"));
        w->object = CreateGameObjectWithComponents("Holder", true, {"Transform"});
        for (int j = 0; j < 3; ++j)
            static_cast<MonoBehaviour*>(AddComponentUnchecked(*w->object, TypeOf<MonoBehaviour>()))->CreateInstanceForClass(filler);
        return w;
    }();
    return world;
}

// Kept out of line, like RunQueryByType, so both loops are compiled as separate functions and
// neither is merged into its caller.
__attribute__((noinline)) void RunFastPath(const World& world)
{
    for (int i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(GetComponentFastPath(*world.object, world.behaviourType));
}

__attribute__((noinline)) void RunQueryByType(const World& world)
{
    // Looked up once before the loop, so the baseline times only the query. The fast path starts
    // from the scripting type on each call, and whatever it does with that type counts towards its
    // time.
    const RuntimeTypeInfo* type = TypeOf<Behaviour>();
    for (int i = 0; i < kCalls; ++i)
        benchmark::DoNotOptimize(world.object->QueryComponentByType(type));
}
} // namespace ComponentQueryBench

using namespace ComponentQueryBench;

static void BM_GetComponentFastPathVsQueryByType(benchmark::State& state)
{
    World* world = StartWorld();
    // The order matters, as each test guards the pointers the next one uses. The last one makes a
    // real call, so that the benchmark does not go on to time searches that find nothing.
    if (world == nullptr || world->behaviourType == nullptr || GetComponentFastPath(*world->object, world->behaviourType) == nullptr)
        return state.SkipWithError("the scripting world did not start");
    const ScriptingManager* manager = GetScriptingManagerPtr();
    // Goes from the type object back to its class and from there to the native type, which must be
    // the very type RunQueryByType searches for.
    if (manager->FindNativeTypeForClass(ScriptingClassFromSystemType(world->behaviourType)) != TypeOf<Behaviour>())
        return state.SkipWithError("the searched class has no native type: the fast path would not be measured");
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { RunFastPath(*world); }, [&] { RunQueryByType(*world); });
    // Calls made by one side: 10 iterations give 10,000, so 0.002 s spent on that side is reported
    // as 200 ns per call.
    const double calls = double(state.iterations()) * kCalls;
    sides.Report(state);
    state.counters["query_ns"] = sides.BaselineSeconds() * 1e9 / calls;
    state.counters["fast_path_ns"] = sides.EngineSeconds() * 1e9 / calls;
}
BENCHMARK(BM_GetComponentFastPathVsQueryByType);

TOLVA_BENCHMARK_MAIN()
