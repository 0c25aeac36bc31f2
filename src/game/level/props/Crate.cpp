/*
 * Runs a crate from its optional animated start to its breaking. Collisions and CheckLife both end
 * in Break, which plays the sound and state, spawns two debris objects and stops the body's
 * simulation. SpawnAbove, Burst and the small enabling methods are separate steps called from
 * outside. Spawning can remove the crate itself, so the code checks for that before it touches
 * members again.
 */
#include "game/level/props/Crate.h"

#include "api/logging/Debug.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
constexpr float kCrateRestoreDelay = 0.2f;
constexpr float kCrateSoundVolume = 0.5f;
constexpr float kCrateSpawnShiftX = 1.5f;
constexpr float kCrateSpawnRise = 15.0f;
constexpr int32_t kCrateBursts = 3;
} // namespace

void Crate::Start()
{
    // Fetched before the early return because Break needs the animator whether or not the start is
    // animated.
    animator = GetComponent<TolvaEngine::Animator>();
    if (!animatedStart)
        return;
    PlayNamedState(animator, Text::kCrateStartState);
    delayedBehaviour->set_enabled(false);
    // Invoke finds its method by name, so renaming that method means changing the text as well.
    Invoke(Named(Text::kCrateRestoreMethod), kCrateRestoreDelay);
}

void Crate::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> c)
{
    Ref<GameObject> other = c->get_gameObject();
    TolvaEngine::Debug::Log(Named(Text::kCrateHitPrefix) + other->get_name());
    Ref<System::String> tag = other->get_tag();
    if (tag == Named(Text::kDestructibleTag) || tag == Named(Text::kPlayerTag) || (animatedStart && tag == Named(Text::kBounceTag)))
        Break();
}

void Crate::Break()
{
    breakable = false;
    PlayOwnOneShot(this, breakClip, kCrateSoundVolume);
    PlayNamedState(animator, Text::kCrateBreakState);
    SpawnHere(this, debrisPrefabA);
    // A copy's scripts wake inside Instantiate and may remove the crate.
    GAME_RETURN_IF_GONE();
    SpawnHere(this, debrisPrefabB);
    GAME_RETURN_IF_GONE();
    // The body is optional; a crate without one still breaks.
    if (body != nullptr)
        body->set_simulated(false);
}

void Crate::CheckLife()
{
    // Only equality counts: currentLife 3 with maxLife 3 breaks the crate, 2 with 3 does not.
    if (life->currentLife != life->maxLife)
        return;
    life->finished = true;
    Break();
}

void Crate::SpawnAbove()
{
    if (hasSpawned)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // A crate at (10, 2) puts the copy at (11.5, 17) with z set to 0, whatever the crate's own z
    // is.
    Ref<GameObject> copy = TolvaEngine::Object::Instantiate(spawnPrefab, Vector3(p.x + kCrateSpawnShiftX, p.y + kCrateSpawnRise, 0.0f),
                                                            transform->get_rotation());
    GAME_RETURN_IF_GONE();
    spawned = copy;
    // Set once the copy exists, so later calls return at the top and the crate drops a single
    // object.
    hasSpawned = true;
}

void Crate::ReleaseSpawned()
{
    if (hasSpawned && spawned != nullptr)
        GetComponent<ActorLife>()->Release();
}

void Crate::Burst()
{
    if (burstPrefab == nullptr)
        return;
    // The condition is tested again before each piece, so spawning stops if an earlier piece
    // removed the crate.
    for (int32_t i = 0; i < kCrateBursts && !IsGone(this); ++i)
        SpawnHere(this, burstPrefab);
}

void Crate::RestoreBehaviour() { delayedBehaviour->set_enabled(true); }

void Crate::EnableAnimator() { animator->set_enabled(true); }
} // namespace Game
