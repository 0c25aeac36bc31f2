#pragma once
// A nest the player's attacks destroy. While on screen it spawns minions at random intervals,
// ten at most over its whole life. Hits sound and flash it; the hit that empties its hit points
// kills it: it sounds, leaves its death effect, clears the arena it stands in, drops its drop
// and switches itself off shortly after. Reached by name, it comes back with full hit points.
#include "api/animation/Animator.h"
#include "api/attributes/RuntimeField.h"
#include "api/audio/AudioClip.h"
#include "api/components/MonoBehaviour.h"
#include "api/math/Color.h"
#include "api/objects/GameObject.h"
#include "api/transforms/Transform.h"
#include "cilnat/System/Array.h"
#include "cilnat/System/Collections/Generic/List.h"
#include "cilnat/System/Collections/IEnumerator.h"

namespace Game
{
class SpawnerNest : public TolvaEngine::MonoBehaviour
{
    CIL_CLASS(SpawnerNest, TolvaEngine::MonoBehaviour)
public:
    using Prefabs = cilnat::Array<cilnat::Ref<TolvaEngine::GameObject>>;
    using Spawned = System::Collections::Generic::List<cilnat::Ref<TolvaEngine::GameObject>>;

    SpawnerNest();

    // Where minions and the drop appear.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::Transform>, spawnPoint);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, dropPrefab);
    // Whose renderer the hit flash tints and jiggles.
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, flashTarget);
    CIL_FIELD(public, int32_t, health) = 20;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, hurtSound);
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::AudioClip>, deathSound);
    CIL_FIELD(public, TolvaEngine::Color, flashColor) = TolvaEngine::Color(1.0f, 0.0f, 0.0f, 1.0f);
    // The drop and the switch-off follow the death after this long.
    CIL_FIELD(public, float, deathDelay) = 0.5f;
    // One is drawn at random per spawn.
    CIL_FIELD(public, cilnat::Ref<Prefabs>, spawnPrefabs);
    CIL_FIELD(public, float, minSpawnInterval) = 0.0f;
    CIL_FIELD(public, float, maxSpawnInterval) = 0.0f;
    CIL_FIELD(public, cilnat::Ref<TolvaEngine::GameObject>, deathEffect);
    // Every minion spawned, never emptied: spawning stops for good once it holds ten.
    CIL_FIELD(public, cilnat::Ref<Spawned>, spawnedObjects);

    CIL_RUNTIME_FIELD(public, int32_t, maxHealth) = 0;
    CIL_RUNTIME_FIELD(public, bool, alive) = true;
    CIL_RUNTIME_FIELD(public, bool, isDead) = false;
    CIL_RUNTIME_FIELD(public, float, spawnTimer) = 0.0f;
    CIL_RUNTIME_FIELD(public, bool, visible) = false;
    CIL_RUNTIME_FIELD(public, cilnat::Ref<TolvaEngine::Animator>, animator);

    CIL_METHOD(public, void, Start, ());
    CIL_METHOD(public, void, Update, ());
    CIL_METHOD(public, void, OnBecameVisible, ()) { visible = true; }
    CIL_METHOD(public, void, OnBecameInvisible, ()) { visible = false; }
    // The player's attacks.
    CIL_METHOD(public, void, TakeDamage, (int32_t amount));
    CIL_METHOD(public, void, Die, ());
    // Reached by name.
    CIL_METHOD(public, void, SpawnDrop, ());
    CIL_METHOD(public, void, Deactivate, ());
    CIL_METHOD(public, void, Revive, ());
    CIL_METHOD(public, cilnat::Ref<System::Collections::IEnumerator>, NestHitFlash, ());
};
} // namespace Game
