// The end of a 2D step's contact work: UpdateContactCallbacks over 1,000 touching collider
// pairs in Stay (awake bodies, no receivers) against walking the same contact map without
// any state change, in interleaved rounds: "ratio" is the update's time over the bare
// walk's (the goal is at most 3). Argument 1 is the player's case: some class (here one
// no pair carries) can take the stay message, so every target is asked and none takes it.
#include <vector>

#include "BenchSupport.h"
#include "objects/base/ObjectModel.h"
#include "objects/gameobject/GameObject.h"
#include "objects/lifecycle/ComponentLifecycle.h"
#include "objects/messages/MessageHandler.h"
#include "objects/messages/Physics2DMessages.h"
#include "objects/transform/Transform.h"
#include "physics2d/bodies/Rigidbody2D.h"
#include "physics2d/colliders/BoxCollider2D.h"
#include "physics2d/colliders/CircleCollider2D.h"
#include "physics2d/init/RegisterPhysics2DClasses.h"
#include "physics2d/world/PhysicsManager2D.h"

namespace
{
void BM_ContactCallbacksOverBareWalk(benchmark::State& state)
{
    InitializeObjectModel([] { RegisterPhysics2DClasses(); });
    if (state.range(0) == 1)
        GetMessageHandler().RegisterMessageCallback(TypeOf<BoxCollider2D>(), kOnTriggerStay2D,
                                                    [](Object*, int, MessageData&) {}, TypeOf<Collider2D>());
    GetMessageHandler().ResolveCallbacks();
    CreatePhysicsManager2D();
    PhysicsManager2D& manager = *GetPhysicsManager2D();
    manager.CreateWorld(Vector2f(0.0f, 0.0f));
    std::vector<GameObject*> objects;
    // Each pair: a weightless body that never sleeps, overlapping a loose circle.
    for (int i = 0; i < 1000; ++i)
    {
        const float x = 3.0f * float(i % 40);
        const float y = 3.0f * float(i / 40);
        GameObject* moving = CreateGameObjectWithComponents("moving", true, {"Transform"});
        moving->QueryComponent<Transform>()->SetPosition(Vector3f(x, y, 0.0f));
        auto* body = static_cast<Rigidbody2D*>(AddComponentUnchecked(*moving, TypeOf<Rigidbody2D>()));
        body->SetGravityScale(0.0f);
        body->SetSleepingMode(0);
        auto* circle = static_cast<CircleCollider2D*>(AddComponentUnchecked(*moving, TypeOf<CircleCollider2D>()));
        circle->SetIsTrigger(true);
        GameObject* still = CreateGameObjectWithComponents("still", true, {"Transform"});
        still->QueryComponent<Transform>()->SetPosition(Vector3f(x + 0.5f, y, 0.0f));
        AddComponentUnchecked(*still, TypeOf<CircleCollider2D>());
        objects.push_back(moving);
        objects.push_back(still);
    }
    // Enter, then Stay.
    manager.Simulate(0.02f);
    manager.Simulate(0.02f);
    PhysicsContacts2D& contacts = manager.GetContacts();
    if (contacts.GetContactMap().size() != 1000)
        state.SkipWithError("the pairs are not all touching");
    int64_t seen = 0;
    bench::SideBySide sides;
    for (auto _ : state)
        sides.Round([&] { contacts.UpdateContactCallbacks(nullptr, true); },
                    [&] {
                        contacts.GetContactMap().ForEach([&](PhysicsContacts2D::ContactMap::Bucket& bucket) {
                            seen += bucket.value.state + bucket.value.touchingCount;
                        });
                    });
    benchmark::DoNotOptimize(seen);
    sides.Report(state);
    for (GameObject* go : objects)
        DestroyObjectChecked(go);
    DestroyPhysicsManager2D();
    CleanupObjectModel();
}
} // namespace

BENCHMARK(BM_ContactCallbacksOverBareWalk)->Arg(0)->Arg(1);
TOLVA_BENCHMARK_MAIN()
