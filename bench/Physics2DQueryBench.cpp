// A 2D ray cast with the engine around it (PhysicsQuery2D::Raycast: filter checks, every hit
// listed once, sorted, copied out) against b2World::RayCast with a callback that only counts
// the fixtures it is shown, same world, interleaved rounds: "ratio" is the query's time over
// the bare cast's (the goal is at most 2). The world holds 1,000 unit boxes in a row and the
// ray crosses all of them.
#include <vector>

#include "BenchSupport.h"
#include "box2d/box2d.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/queries/PhysicsQuery2D.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace
{
constexpr int kBoxCount = 1000;

class CountingCallback : public b2RayCastCallback
{
public:
    float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float) override
    {
        ++count;
        return 1.0f;
    }
    int count = 0;
};

void BM_RaycastOverBareCast(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysics2DClasses(); });
    CreatePhysicsManager2D();
    PhysicsManager2D& manager = *GetPhysicsManager2D();
    manager.CreateWorld(Vector2f(0.0f, -9.81f));
    std::vector<GameObject*> objects;
    for (int i = 0; i < kBoxCount; ++i)
    {
        GameObject* go = CreateGameObjectWithComponents("box", true, {"Transform"});
        go->QueryComponent<Transform>()->SetPosition(Vector3f(2.0f * float(i), 0.0f, 0.0f));
        AddComponentUnchecked(*go, TypeOf<BoxCollider2D>());
        objects.push_back(go);
    }
    const float length = 2.0f * float(kBoxCount) + 2.0f;
    std::vector<RaycastHit2D> hits(kBoxCount);
    ContactFilter2D filter;
    b2World& world = *manager.GetPhysics2DWorld();
    int listed = 0, counted = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round(
            [&] {
                listed = manager.GetPhysicsQuery2D().Raycast(Vector2f(-2.0f, 0.0f), Vector2f(1.0f, 0.0f), length, filter,
                                                             nullptr, false, hits.data(), kBoxCount);
                benchmark::DoNotOptimize(listed);
            },
            [&] {
                CountingCallback callback;
                world.RayCast(&callback, b2Vec2(-2.0f, 0.0f), b2Vec2(length - 2.0f, 0.0f));
                counted = callback.count;
                benchmark::DoNotOptimize(counted);
            });
    sides.Report(state);
    state.counters["hits"] = double(listed);
    state.counters["fixtures"] = double(counted);
    for (GameObject* go : objects)
        DestroyObjectChecked(go);
    DestroyPhysicsManager2D();
    CleanupObjectModel();
}
} // namespace

BENCHMARK(BM_RaycastOverBareCast);
TOLVA_BENCHMARK_MAIN()
