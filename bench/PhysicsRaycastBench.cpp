// Closest-hit ray casts against 1,000 static box colliders: the engine's query (the automatic
// transform sync, the layer, trigger and body filter and the hit conversion, through the
// kit layer) against the simulation library's own closest-hit ray test on a world of the
// same boxes. Both sides cast the same rays, interleaved. "ratio" is the engine's time over
// the library's (goal: at most 1.5).
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/managers/GameManager.h"
#include "objects/transform/Transform.h"
#include "physics/colliders/BoxCollider.h"
#include "physics/init/RegisterPhysicsClasses.h"
#include "physics/queries/PhysicsQuery.h"
#include "physics/settings/PhysicsManager.h"

namespace
{
constexpr int kBoxes = 1000;
constexpr int kColumns = 40;
constexpr int kRays = 200;

// Lays the boxes out as 40 along x, 5 high and 5 deep. Box 245 is column 5, layer 6 % 5 = 1 and
// row 245 / 200 = 1, which puts it at (-30, 1, -3). Both worlds take their positions from here, so
// a change moves them together.
Vector3f BoxPosition(int i)
{
    return Vector3f(float(i % kColumns) * 2.0f - 40.0f, float((i / kColumns) % 5), float(i / (kColumns * 5)) * 2.0f - 5.0f);
}

// Rays from above, spread over the field, straight down.
Vector3f RayOrigin(int i)
{
    // A grid of 20 by 10 rays whose steps of 4.1 and 1.1 do not match the box spacing of 2, so
    // some rays hit and others pass between rows. Ray 0 at x -40, z -5 meets the top box of its
    // stack; ray 21 at x -35.9, z -3.9 falls in the gap between the rows at -5 and -3.
    return Vector3f(float(i % 20) * 4.1f - 40.0f, 20.0f, float(i / 20) * 1.1f - 5.0f);
}

struct DirectWorld
{
    DirectWorld()
    {
        configuration = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(),
                                                          configuration.get());
        // Half extents, so this is a unit box. All the objects share the one shape, which must
        // outlive them.
        boxShape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        for (int i = 0; i < kBoxes; ++i)
        {
            const Vector3f p = BoxPosition(i);
            objects.push_back(std::make_unique<btCollisionObject>());
            objects.back()->setCollisionShape(boxShape.get());
            // Shape and transform are set before the object is added, because adding it computes
            // its bounds from both.
            objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            world->addCollisionObject(objects.back().get());
        }
        world->updateAabbs();
    }
    // The objects are declared after the world and so are destroyed before it. Taking them out
    // first keeps the world from holding pointers to dead objects.
    ~DirectWorld()
    {
        for (auto& object : objects)
            world->removeCollisionObject(object.get());
    }
    // Declaration order matters: members are destroyed in reverse, so the world goes before the
    // solver, broadphase, dispatcher and configuration it points to.
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btCollisionShape> boxShape;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
};

void BM_EngineRaycastOverDirectRayTest(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysicsClasses(); });
    {
        auto* manager = static_cast<PhysicsManager*>(Object::Produce(
            TypeOf<PhysicsManager>(), TypeOf<PhysicsManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetGameManagerByIndex(kPhysicsManagerIndex, manager);
        std::vector<GameObject*> boxes;
        for (int i = 0; i < kBoxes; ++i)
        {
            GameObject* go = CreateGameObjectWithComponents("box", true, {"Transform"});
            go->GetTransform().SetPosition(BoxPosition(i));
            // No size is set here, so the collider's default has to match the unit box in
            // DirectWorld for the two sides to be comparable.
            AddComponentUnchecked(*go, TypeOf<BoxCollider>());
            boxes.push_back(go);
        }
        {
            DirectWorld direct;
            bench::SideBySide sides;
            // Totals over all rounds, not per round; one call of the direct side adds at most
            // kRays.
            int engineHits = 0, directHits = 0;
            for (auto _ : state)
                sides.Round(
                    [&] {
                        for (int i = 0; i < kRays; ++i)
                        {
                            RaycastHit hit;
                            engineHits += PhysicsQuery::Raycast(Ray3{RayOrigin(i), Vector3f(0.0f, -1.0f, 0.0f)}, hit,
                                                                100.0f, -1, kQueryTriggerUseGlobal);
                        }
                    },
                    [&] {
                        for (int i = 0; i < kRays; ++i)
                        {
                            const Vector3f o = RayOrigin(i);
                            // The library takes two end points instead of a direction and length.
                            // From y 20 to y -80 is the same 100 units the engine's ray covers,
                            // well past the lowest boxes.
                            const btVector3 from(o.x, o.y, o.z), to(o.x, o.y - 100.0f, o.z);
                            // A fresh callback for each ray, since it remembers the closest hit so
                            // far; a reused one would cut the next ray short at the old distance.
                            btCollisionWorld::ClosestRayResultCallback callback(from, to);
                            direct.world->rayTest(from, to, callback);
                            directHits += callback.hasHit();
                        }
                    });
            sides.Report(state);
            state.counters["engine_hits"] = engineHits;
            state.counters["direct_hits"] = directHits;
        }
        // The boxes go while the manager is still installed, then its slot is cleared before it is
        // destroyed, so the index never refers to a dead manager. The object model is cleaned up
        // last.
        for (GameObject* go : boxes)
            DestroyObjectChecked(go);
        SetGameManagerByIndex(kPhysicsManagerIndex, nullptr);
        DestroySingleObject(manager);
    }
    CleanupObjectModel();
}
} // namespace

// With a fixed count the library does not rerun the function to find one, so the costly setup of
// both worlds is not repeated for that.
BENCHMARK(BM_EngineRaycastOverDirectRayTest)->Iterations(200);
TOLVA_BENCHMARK_MAIN()
