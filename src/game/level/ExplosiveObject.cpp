/*
 * Setting the charge off clears its armed flag, plays sound and blast state, spawns the effects
 * and last stops the body's simulation.
 */
#include "game/level/ExplosiveObject.h"

#include "api/animation/Animator.h"
#include "api/audio/AudioSource.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kExplosiveVolume = 0.5f;
} // namespace

void ExplosiveObject::Awake() { animator = GetComponent<TolvaEngine::Animator>(); }

// Does not test armed itself, so a second call would run the whole blast again.
void ExplosiveObject::SetOff()
{
    armed = false;
    PlayOwnOneShot(this, blastSound, kExplosiveVolume);
    PlayNamedState(animator, Text::kExplosiveSetOffState);
    for (const cilnat::Ref<TolvaEngine::GameObject>& effect : {firstEffect, secondEffect})
    {
        SpawnHere(this, effect);
        // An effect's scripts may remove this object as they wake, so this is checked after each
        // spawn.
        GAME_RETURN_IF_GONE();
    }
    if (cilnat::Ref<TolvaEngine::Rigidbody2D> body = GetComponent<TolvaEngine::Rigidbody2D>(); body != nullptr)
        body->set_simulated(false);
}
} // namespace Game
