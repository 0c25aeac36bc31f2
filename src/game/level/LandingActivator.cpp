/*
 * Awake picks the one behaviour that a landing will enable, and the first ground contact then runs
 * the landing once. The landed flag blocks further contacts until an animation event clears it.
 */
#include "game/level/LandingActivator.h"

#include "api/audio/AudioSource.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/transforms/Transform.h"
#include "game/actors/AmbushWalker.h"
#include "game/actors/Damageable.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;

namespace
{
constexpr float kLandingSoundVolume = 0.5f;
} // namespace

void LandingActivator::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    // The walker takes precedence: when there is one, Damageable is neither looked up nor enabled
    // here.
    wakeBehaviour = GetComponent<AmbushWalker>();
    if (wakeBehaviour == nullptr)
        fallbackBehaviour = GetComponent<Damageable>();
}

void LandingActivator::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() != Named(Text::kGroundTag) || landed)
        return;
    SpawnHere(this, landEffectPrefab);
    // The effect's scripts may remove this object as they wake.
    GAME_RETURN_IF_GONE();
    animator->Play(TolvaEngine::Animator::StringToHash(landStateName));
    // Set only after the effect has spawned and this object is known to remain.
    landed = true;
    GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(TolvaEngine::Vector2(0.0f, 0.0f));
    if (wakeBehaviour != nullptr)
        wakeBehaviour->set_enabled(true);
    else
        fallbackBehaviour->set_enabled(true);
}

// Changes the tag alone; the landed flag and the enabled behaviour stay as they are.
void LandingActivator::MakeHittable() { get_gameObject()->set_tag(Named(Text::kFoeTag)); }

void LandingActivator::PlaySound(const Ref<TolvaEngine::AudioClip>& clip)
{
    PlayOwnOneShot(this, clip, kLandingSoundVolume);
}
} // namespace Game
