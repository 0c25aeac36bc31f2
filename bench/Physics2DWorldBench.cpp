// One 2D world step with the engine around it (Simulate: Transform sync, pose records,
// the step, write-back of every body into its Transform, interpolation list) against
// b2World::Step alone on the same world, in interleaved rounds: "ratio" is Simulate's time
// over the bare step's (the goal is at most 1.3). The world holds 500 box bodies resting in
// 10 piles of 50 on a ground box; every fifth body interpolates.
#include <vector>

#include "BenchSupport.h"
#include "box2d/box2d.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace
{
constexpr float kStep = 0.02f;

void BM_SimulateOverBareStep(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysics2DClasses(); });
    CreatePhysicsManager2D();
    PhysicsManager2D& manager = *GetPhysicsManager2D();
    manager.CreateWorld(Vector2f(0.0f, -9.81f));
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2PolygonShape ground;
    ground.SetAsBox(100.0f, 1.0f, b2Vec2(0.0f, -1.0f), 0.0f);
    manager.GetGroundBody()->CreateFixture(&ground, 0.0f);
    std::vector<GameObject*> objects;
    for (int pile = 0; pile < 10; ++pile)
        for (int level = 0; level < 50; ++level)
        {
            GameObject* go = CreateGameObjectWithComponents("box", true, {"Transform"});
            go->QueryComponent<Transform>()->SetPosition(Vector3f(-45.0f + 10.0f * float(pile), 0.5f + float(level), 0.0f));
            auto* body = static_cast<Rigidbody2D*>(AddComponentUnchecked(*go, TypeOf<Rigidbody2D>()));
            body->SetInterpolate((level % 5) == 0 ? Rigidbody2D::kInterpolate : Rigidbody2D::kInterpolateNone);
            body->GetBody()->CreateFixture(&box, 1.0f);
            objects.push_back(go);
        }
    // Let the piles settle.
    for (int i = 0; i < 100; ++i)
        manager.Simulate(kStep);
    b2World& world = *manager.GetPhysics2DWorld();
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { manager.Simulate(kStep); }, [&] { world.Step(kStep, 8, 3); });
    sides.Report(state);
    for (GameObject* go : objects)
        DestroyObjectChecked(go);
    DestroyPhysicsManager2D();
    CleanupObjectModel();
}
} // namespace

BENCHMARK(BM_SimulateOverBareStep);
TOLVA_BENCHMARK_MAIN()
