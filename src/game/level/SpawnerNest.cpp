/*
 * Spawns random minions on a timer while visible, and takes the nest from hit to death to
 * switch-off. TakeDamage subtracts hit points, calls Die once they run out, then starts the flash.
 * Die schedules SpawnDrop and Deactivate by name; Revive resets what Die changed. Where more work
 * follows a call that can wake other scripts, a check that the nest still exists comes first.
 */
#include "game/level/SpawnerNest.h"

#include "api/audio/AudioSource.h"
#include "api/input/Input.h"
#include "api/logging/Debug.h"
#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/rendering/Material.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/level/PressurePlatform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"
#include "game/util/Waits.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
constexpr int32_t kNestMostSpawns = 10;
constexpr float kNestHurtVolume = 0.5f;
constexpr float kNestDeathVolume = 1.0f;
// The drop comes just before the switch-off.
constexpr float kNestDropLead = 0.01f;
constexpr TolvaEngine::KeyCode kNestTestKey = TolvaEngine::KeyCode::T;
constexpr int32_t kNestFlashPasses = 3;
constexpr float kNestFlashShift = 0.005f;
constexpr float kNestFlashStep = 0.04f;
} // namespace

SpawnerNest::SpawnerNest() { spawnedObjects = Spawned::New(); }

void SpawnerNest::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    maxHealth = health;
}

void SpawnerNest::Update()
{
    if (!visible)
        return;
    // Stands still off screen. It starts at 0, so the first minion comes in the first visible
    // frame.
    spawnTimer -= TolvaEngine::Time::get_deltaTime();
    if (spawnTimer <= 0.0f && spawnedObjects->Count() < kNestMostSpawns)
    {
        TolvaEngine::Debug::Log(cilnat::Box(spawnedObjects->Count()));
        spawnTimer = TolvaEngine::Random::Range(minSpawnInterval, maxSpawnInterval);
        Ref<GameObject> prefab = (*spawnPrefabs)[TolvaEngine::Random::Range(0, spawnPrefabs->Length())];
        Ref<GameObject> spawned = TolvaEngine::Object::Instantiate(prefab, spawnPoint->get_position(), get_transform()->get_rotation());
        // Counted even if the minion's wake removed the nest: the list is what caps the spawning.
        spawnedObjects->Add(spawned);
        GAME_RETURN_IF_GONE();
    }
    if (TolvaEngine::Input::GetKeyDown(kNestTestKey))
        PlayNamedState(animator, Text::kNestTestState);
}

// Hit points may go below zero: a hit of 5 on 3 leaves -2 and kills. Later hits on the dead nest
// make no sound but still flash.
void SpawnerNest::TakeDamage(int32_t amount)
{
    health -= amount;
    if (health > 0)
        PlayOwnOneShot(this, hurtSound, kNestHurtVolume);
    else if (!isDead)
    {
        Die();
        GAME_RETURN_IF_GONE();
    }
    StartCoroutine(Named(Text::kNestHitFlashMethod));
}

// Both flags change before the arena and the effect run other scripts, so a hit coming back from
// those cannot start a second death.
void SpawnerNest::Die()
{
    if (!alive)
        return;
    isDead = true;
    PlayOwnOneShot(this, deathSound, kNestDeathVolume);
    alive = false;
    // With the default delay of 0.5 the drop comes at 0.49, while the nest is still active.
    Invoke(Named(Text::kNestDropMethod), deathDelay - kNestDropLead);
    // Needs a parent object; the arena lock on it is optional.
    Ref<ArenaLock> arena = get_transform()->get_parent()->get_gameObject()->GetComponent<ArenaLock>();
    if (arena != nullptr)
    {
        // Switching the barriers off runs their scripts, which may remove the nest.
        arena->ClearArena();
        GAME_RETURN_IF_GONE();
    }
    if (deathEffect != nullptr)
    {
        SpawnHere(this, deathEffect);
        GAME_RETURN_IF_GONE();
    }
    Invoke(Named(Text::kNestDeactivateMethod), deathDelay);
}

void SpawnerNest::SpawnDrop()
{
    TolvaEngine::Object::Instantiate(dropPrefab, spawnPoint->get_position(), get_transform()->get_rotation());
}

void SpawnerNest::Deactivate() { get_gameObject()->SetActive(false); }

// The spawn list is kept, so minions from before the death still count toward the cap.
void SpawnerNest::Revive()
{
    get_gameObject()->SetActive(true);
    GAME_RETURN_IF_GONE();
    health = maxHealth;
    alive = true;
    isDead = false;
}

// Each pass shifts the target and shifts it back, so finished flashes leave it in place even when
// they overlap. Three passes of two 0.04 second waits take about 0.24 seconds.
Ref<IEnumerator> SpawnerNest::NestHitFlash()
{
    for (int32_t pass = 0; pass < kNestFlashPasses; ++pass)
    {
        flashTarget->GetComponent<TolvaEngine::Renderer>()->get_material()->set_color(TolvaEngine::Color::get_white());
        flashTarget->get_transform()->Translate(Vector3(kNestFlashShift, 0.0f, 0.0f), TolvaEngine::Space::World);
        co_yield WaitFor(kNestFlashStep);
        flashTarget->GetComponent<TolvaEngine::Renderer>()->get_material()->set_color(flashColor);
        flashTarget->get_transform()->Translate(Vector3(-kNestFlashShift, 0.0f, 0.0f), TolvaEngine::Space::World);
        co_yield WaitFor(kNestFlashStep);
    }
    flashTarget->GetComponent<TolvaEngine::Renderer>()->get_material()->set_color(TolvaEngine::Color::get_white());
}
} // namespace Game
