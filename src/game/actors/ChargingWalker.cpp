/*
 * Each frame the walker compares heights with the player, moves by its scale's direction and then
 * asks its probe whether to turn. Watch and the animator drive each other: Watch starts a state
 * only when the animator shows the one before it, and BoostSpeed raises the speed in between.
 * Start must run first, since it records the speed that both the boost and the recovery work from.
 */
#include "game/actors/ChargingWalker.h"

#include "api/time/Time.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemySteps.h"
#include "game/flow/LevelManager.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
// The player is level with the walker strictly inside this height difference.
constexpr float kWalkerLevelBand = 8.0f;
constexpr float kWalkerBoost = 3.0f;
constexpr float kWalkerSoundVolume = 0.5f;
} // namespace

void ChargingWalker::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    baseSpeed = speed;
    // The fallback reads hud, which Damageable fills in its own Start, so that must have run by
    // now.
    if (player == nullptr)
        player = GetComponent<Damageable>()->hud->player->get_transform();
}

void ChargingWalker::Update()
{
    if (active && !halted)
    {
        const float frameTime = TolvaEngine::Time::get_deltaTime();
        // Runs before the step is worked out, so a speed restored here already counts this frame.
        Watch(frameTime);
        Ref<TolvaEngine::Transform> transform = get_transform();
        const float step = speed * frameTime;
        transform->Translate(Vector3::get_left() * (ScaleX(transform) == 1.0f ? step : -step));
    }
    // The probe turns it also while inactive or halted; each wall it meets turns it once.
    if (turnProbe == nullptr)
        return;
    const int walls = ProbeTouchCount(turnProbe, {Text::kGroundTag, Text::kPlatformTag});
    for (int i = 0; i < walls; ++i)
        FlipScaleX(get_transform());
}

void ChargingWalker::Watch(float frameTime)
{
    const float y = get_transform()->get_position().y;
    const float playerY = player->get_position().y;
    if (y - kWalkerLevelBand < playerY && playerY < y + kWalkerLevelBand)
    {
        // Refilled on every frame in the band, so the countdown starts only once the player has
        // left it.
        chargeTimer = chargeDuration;
        charging = true;
        // Only a patrolling walker is alerted, which keeps the sound and the state from restarting
        // on each frame in the band.
        if (InState(Text::kChargingWalkerPatrolState))
        {
            audioSource->PlayOneShot(alertSound, kWalkerSoundVolume);
            PlayNamedState(animator, Text::kChargingWalkerChargeState);
        }
    }
    else if (chargeTimer <= 0.0f)
    {
        charging = false;
        if (InState(Text::kChargingWalkerChargingState))
        {
            audioSource->PlayOneShot(recoverSound, kWalkerSoundVolume);
            speed = baseSpeed;
            PlayNamedState(animator, Text::kChargingWalkerRecoverState);
        }
    }
    else
        chargeTimer = chargeTimer - frameTime;
}

// Multiplies the recorded speed, not the current one, so a repeated event stays at threefold: 1
// gives 3, and 3 again.
void ChargingWalker::BoostSpeed() { speed = baseSpeed * kWalkerBoost; }

bool ChargingWalker::InState(const char* state) { return animator->GetCurrentAnimatorStateInfo(0).IsName(Named(state)); }
} // namespace Game
