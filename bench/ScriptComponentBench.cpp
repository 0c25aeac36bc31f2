// The cost of the script Update pass: 10,000 script components run by the behaviour
// manager against 10,000 RuntimeApiInvoke calls of the same Update method on the same
// instances, in rounds of one benchmark whose order alternates. Counter "ratio", goal at most
// 1.5.
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "BenchSupport.h"
#include "ScriptingBenchWorld.h"
#include "cilnat/Registration.h"
#include "cilnat/RuntimeApi.h"
#include "objects/behaviour/Behaviour.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "scripting/behaviour/MonoBehaviour.h"
#include "scripting/lookup/ScriptingLookup.h"

namespace ScriptComponentBench
{
// Update only increments a field, so the measured time is almost entirely the cost of getting to
// the method.
class Counter : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(Counter, TolvaEngine::MonoBehaviour)
public:
    Counter() {}
    CIL_FIELD(public, int32_t, updates);
    CIL_METHOD(public, void, Update, ()) { ++updates; }
};

constexpr int kComponents = 10000;

struct World
{
    std::vector<MonoBehaviour*> behaviours;
    std::vector<RuntimeObject*> instances;
    // Stays null if the lookup finds no Update, which the benchmark checks before it runs.
    const RuntimeMethod* update = nullptr;
};

void RegisterScripts()
{
    // The image and class names must match the ones StartWorld looks up, and the image name must
    // also be in the list StartScriptingWorld gives the MonoManager.
    cilnat::ImageBuilder image("BenchScripts.dll");
    image.Class<Counter>("", "Counter");
}

World* StartWorld()
{
    // Built on the first call and kept for the life of the process. A failed start is remembered
    // as null and not tried again.
    static World* world = []() -> World* {
        if (!bench::StartScriptingWorld(&RegisterScripts))
            return nullptr;
        World* w = new World();
        ScriptingClassPtr counter = FindScriptingClass("BenchScripts.dll", "", "Counter");
        w->update = ScriptingFindMethodByName(counter, "Update", 0);
        for (int i = 0; i < kComponents; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("Counter", true, {"Transform"});
            auto* behaviour = static_cast<MonoBehaviour*>(AddComponentUnchecked(*go, TypeOf<MonoBehaviour>()));
            // Creates the managed object that GetInstance returns below, so it has to come first.
            behaviour->CreateInstanceForClass(counter);
            w->behaviours.push_back(behaviour);
            w->instances.push_back(ToRuntimeObject(behaviour->GetInstance()));
        }
        // The first pass runs every Start; the rounds measure plain updates.
        GetBehaviourManager().Update();
        return w;
    }();
    return world;
}

// Kept out of line so that the timed loop stays a separate call. The argument list is null because
// Update takes no parameters.
__attribute__((noinline)) void RunRuntimeInvokes(const World& world)
{
    RuntimeException* exception = nullptr;
    for (RuntimeObject* instance : world.instances)
    {
        RuntimeObject* result = RuntimeApiInvoke(world.update, instance, nullptr, &exception);
        benchmark::DoNotOptimize(result);
    }
}

// One manager pass updates each Counter once, the same work as one RunRuntimeInvokes over
// instances.
__attribute__((noinline)) void RunBehaviourManager() { GetBehaviourManager().Update(); }
} // namespace ScriptComponentBench

using namespace ScriptComponentBench;

static void BM_ScriptUpdateVsRuntimeInvoke(benchmark::State& state)
{
    World* world = StartWorld();
    if (world == nullptr || world->update == nullptr)
        return state.SkipWithError("the scripting world did not start");
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([] { RunBehaviourManager(); }, [&] { RunRuntimeInvokes(*world); });
    // Calls made per side: 100 iterations give 1,000,000, so 0.02 seconds on one side would be
    // reported as 20 ns per call.
    const double calls = double(state.iterations()) * kComponents;
    sides.Report(state);
    state.counters["runtime_ns"] = sides.BaselineSeconds() * 1e9 / calls;
    state.counters["manager_ns"] = sides.EngineSeconds() * 1e9 / calls;
}
BENCHMARK(BM_ScriptUpdateVsRuntimeInvoke);

TOLVA_BENCHMARK_MAIN()
