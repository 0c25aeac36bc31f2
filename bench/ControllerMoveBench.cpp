// 1,000 character controller moves sliding along a wall (the engine's Move: filters, the
// kit's up, side and down passes, hit records and the Transform write) against 1,000 capsule
// sweeps of the same capsule through the kit layer alone, each the side sweep a move makes
// into the wall. A move is up to 8 side sweeps plus
// the up and down passes; "ratio" is the moves' time over the sweeps' (goal: at most 4).
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/controller/CharacterController.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/settings/PhysicsManager.h"
#include "physics/setup/PhysicsSetup.h"
#include "physics3d/Scene.h"

namespace
{
constexpr int kMoves = 1000;

GameObject* Box(const Vector3f& centre, const Vector3f& size)
{
    GameObject* go = CreateGameObjectWithComponents("box", true, {"Transform"});
    go->GetTransform().SetPosition(centre);
    static_cast<BoxCollider*>(AddComponentUnchecked(*go, TypeOf<BoxCollider>()))->SetSize(size);
    return go;
}

void BM_ControllerMoveOverCapsuleSweep(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysicsClasses(); });
    {
        auto* manager = static_cast<PhysicsManager*>(Object::Produce(
            TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, manager);
        std::vector<GameObject*> objects;
        objects.push_back(Box(Vector3f(0, -0.5f, 0), Vector3f(200, 1, 200)));
        objects.push_back(Box(Vector3f(3.5f, 2, 0), Vector3f(1, 4, 200)));
        // Some clutter the broad phase sorts through.
        for (int i = 0; i < 200; ++i)
            objects.push_back(Box(Vector3f(-10.0f - float(i % 20) * 3.0f, 0.5f, float(i / 20) * 3.0f - 15.0f),
                                  Vector3f(1, 1, 1)));
        GameObject* walker = CreateGameObjectWithComponents("walker", true, {"Transform"});
        objects.push_back(walker);
        walker->GetTransform().SetPosition(Vector3f(2.6f, 1.08f, -50.0f));
        auto* controller =
            static_cast<CharacterController*>(AddComponentUnchecked(*walker, TypeOf<CharacterController>()));
        controller->Create(nullptr);
        physics3d::Scene* scene = GetPhysicsScene();
        {
            bench::SideBySide sides;
            float direction = 1.0f;
            int flagsSeen = 0, sweepHits = 0;
            for (auto _ : state)
                sides.Round(
                    [&] {
                        // Into the wall and along it; turning back at the ends.
                        for (int i = 0; i < kMoves; ++i)
                        {
                            flagsSeen |= controller->Move(Vector3f(0.05f, -0.1f, 0.1f * direction));
                            const float z = walker->GetTransform().GetPosition().z;
                            if (z > 50.0f || z < -50.0f)
                                direction = -direction;
                        }
                    },
                    [&] {
                        for (int i = 0; i < kMoves; ++i)
                        {
                            physics3d::SweepHit hit;
                            // The side sweep a move makes: from the skin width off the wall,
                            // into it, the side motion plus the skin width long.
                            sweepHits += scene->sweepCapsule(0.3f, 0.7f, physics3d::Vec3{2.62f, 1.08f, float(i % 100) - 50.0f},
                                                             physics3d::Vec3{0.4472136f, 0.0f, 0.8944272f}, 0.19f,
                                                             nullptr, nullptr, hit);
                        }
                    });
            sides.Report(state);
            state.counters["flags"] = flagsSeen;
            state.counters["sweep_hits"] = sweepHits;
        }
        for (GameObject* go : objects)
            DestroyObjectChecked(go);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(manager);
    }
    CleanupObjectModel();
}
} // namespace

BENCHMARK(BM_ControllerMoveOverCapsuleSweep)->Iterations(20);
TOLVA_BENCHMARK_MAIN()
