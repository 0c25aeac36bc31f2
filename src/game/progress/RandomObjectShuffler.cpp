/*
 * Runs three endless coroutines side by side, each calling one static pass per round. The passes
 * keep no state of their own: each fetches the registry's lists anew, so it works on what earlier
 * passes left behind. The registry must offer at least one prefab and one scene object, because
 * the passes draw an index without checking for an empty list.
 */
#include "game/progress/RandomObjectShuffler.h"

#include "api/math/Random.h"
#include "api/time/YieldInstructions.h"
#include "api/math/Quaternion.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/progress/SpawnRegistry.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Random;

namespace
{
constexpr float kShuffleStartDelay = 3.0f;
constexpr float kShuffleInterval = 1.0f;
// Above this many spawned objects a pass destroys one instead of spawning.
constexpr int32_t kShuffleMostSpawned = 9;
// Above this many spawned objects a pass re-parents the first.
constexpr int32_t kShuffleFewestToReparent = 4;
constexpr float kShuffleSpawnRadius = 10.0f;

Ref<TolvaEngine::WaitForSeconds> ShuffleWait(float seconds) { return cilnat::NewObject<TolvaEngine::WaitForSeconds>(seconds); }
} // namespace

void RandomObjectShuffler::Start()
{
    StartCoroutine(SpawnOrDestroyLoop(kShuffleStartDelay, kShuffleInterval));
    StartCoroutine(ReparentLoop(kShuffleStartDelay, kShuffleInterval));
    StartCoroutine(RescaleLoop(kShuffleStartDelay, kShuffleInterval));
}

void RandomObjectShuffler::SpawnOrDestroyOnce()
{
    Ref<SpawnRegistry::Spawned> spawned = SpawnRegistry::SpawnedObjects();
    // A pass that finds 10 objects destroys one and a pass that finds 9 spawns one, which keeps
    // the number near that limit.
    if (spawned->Count() > kShuffleMostSpawned)
    {
        // The upper bound of the integer Range is exclusive, so with 10 objects the draw gives 0
        // to 9, all valid indices.
        SpawnRegistry::DestroySpawned((*spawned)[Random::Range(0, spawned->Count())]);
        return;
    }
    Ref<SpawnRegistry::Objects> prefabs = SpawnRegistry::Prefabs();
    Ref<TolvaEngine::GameObject> prefab = (*prefabs)[Random::Range(0, prefabs->Length())];
    // The place is drawn before the rotation: a seeded run shuffles the same way each time.
    const TolvaEngine::Vector3 at = Random::get_insideUnitSphere() * kShuffleSpawnRadius;
    const TolvaEngine::Quaternion turn = Random::get_rotation();
    SpawnRegistry::Spawn(prefab->get_name(), at, turn);
}

void RandomObjectShuffler::ReparentOnce()
{
    Ref<SpawnRegistry::Spawned> spawned = SpawnRegistry::SpawnedObjects();
    // With 5 objects the draw below gives 1 to 4; it starts at 1 so that the first object is never
    // made its own parent.
    if (spawned->Count() <= kShuffleFewestToReparent)
        return;
    (*spawned)[0]->get_transform()->set_parent((*spawned)[Random::Range(1, spawned->Count())]->get_transform());
}

void RandomObjectShuffler::RescaleOnce()
{
    // Each axis of the drawn scale lies between -1 and 1, so an object can come out shrunk or
    // mirrored but never enlarged beyond its unscaled size.
    Ref<SpawnRegistry::Objects> scene = SpawnRegistry::SceneObjects();
    (*scene)[Random::Range(0, scene->Length())]->get_transform()->set_localScale(Random::get_insideUnitSphere());
}

Ref<IEnumerator> RandomObjectShuffler::SpawnOrDestroyLoop(float initialDelay, float repeatInterval)
{
    co_yield ShuffleWait(initialDelay);
    while (true)
    {
        SpawnOrDestroyOnce();
        // This yield hands control back to the engine in each round; without it the loop would
        // never return and the game would hang.
        co_yield ShuffleWait(repeatInterval);
    }
}

Ref<IEnumerator> RandomObjectShuffler::ReparentLoop(float initialDelay, float repeatInterval)
{
    co_yield ShuffleWait(initialDelay);
    while (true)
    {
        ReparentOnce();
        co_yield ShuffleWait(repeatInterval);
    }
}

// With the values Start passes, the passes come about 3, 4 and 5 seconds after it and so on,
// around the same times as those of the other two loops.
Ref<IEnumerator> RandomObjectShuffler::RescaleLoop(float initialDelay, float repeatInterval)
{
    co_yield ShuffleWait(initialDelay);
    while (true)
    {
        RescaleOnce();
        co_yield ShuffleWait(repeatInterval);
    }
}
} // namespace Game
