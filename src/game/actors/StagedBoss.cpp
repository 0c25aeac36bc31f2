/*
 * Drives the fight from countdown timers in Update, with the stage number deciding which of them
 * run. The stage changes only through AdvanceStage, which BossHitRelay calls for each hit it
 * receives; that also shortens the drop intervals and, at the final stage, sets finished, stops
 * the music and starts the flash. Once finished is set, Update does nothing more, while the flash
 * goes on as a coroutine of its own.
 */
#include "game/actors/StagedBoss.h"

#include "api/audio/AudioSource.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/actors/PlayerController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
constexpr int32_t kStagedHazardReach = 100;
constexpr int32_t kStagedHazardLow = -16;
constexpr int32_t kStagedHazardHigh = 32;
constexpr float kStagedHazardBRise = 48.0f;
// The attack pause varies from this below the base to one less above it.
constexpr int32_t kStagedAttackJitter = 2;
constexpr int32_t kStagedHazardBStage = 2;
constexpr int32_t kStagedAttackStage = 4;
constexpr int32_t kStagedFinalStage = 9;
// From stage 2 on, each stage shortens the intervals down to these floors.
constexpr float kStagedIntervalBFloor = 2.0f;
constexpr float kStagedIntervalBStep = 0.5f;
constexpr float kStagedIntervalAFloor = 1.5f;
constexpr float kStagedIntervalAStep = 0.2f;
constexpr float kStagedFlashHold = 0.5f;
constexpr float kStagedFlickerPause = 0.03f;
constexpr int32_t kStagedFlickers = 10;
constexpr float kRelayDropBelow = 5.0f;
} // namespace

void StagedBoss::Update()
{
    if (finished)
        return;
    const float dt = TolvaEngine::Time::get_deltaTime();
    timerA -= dt;
    if (timerA <= 0.0f)
    {
        Drop(hazardA, true);
        GAME_RETURN_IF_GONE();
        // The timer restarts from the full interval, so a frame's overshoot is not carried over. A
        // shortened interval takes effect from this reload, not in the middle of a countdown.
        timerA = intervalA;
    }
    if (stage >= kStagedAttackStage)
    {
        // This timer stands at 0 until stage 4, so the first attack plays in the first frame of
        // that stage.
        attackTimer -= dt;
        if (attackTimer <= 0.0f)
        {
            PlayNamedState(animator, Text::kStagedAttackState);
            // The draw gives -2, -1, 0 or 1, so a base of 4 makes pauses of 2, 3, 4 or 5 s. The
            // base has to stay above 2, or a draw can leave no pause at all.
            attackTimer = attackInterval + float(Random::Range(-kStagedAttackJitter, kStagedAttackJitter));
        }
    }
    if (stage >= kStagedHazardBStage)
    {
        // Like the attack timer, it doesn't count down before its stage, so the first hazardB
        // drops as soon as stage 2 is seen.
        timerB -= dt;
        if (timerB <= 0.0f)
        {
            Drop(hazardB, false);
            GAME_RETURN_IF_GONE();
            timerB = intervalB;
        }
    }
}

void StagedBoss::Drop(Ref<GameObject> hazard, bool drawnRise)
{
    const Vector3 p = get_transform()->get_position();
    const int32_t i = Random::Range(-kStagedHazardReach, kStagedHazardReach);
    const float rise = drawnRise ? float(Random::Range(kStagedHazardLow, kStagedHazardHigh)) : kStagedHazardBRise;
    TolvaEngine::Object::Instantiate(hazard, Vector3(p.x + float(i), p.y + rise, 0.0f), TolvaEngine::Quaternion::get_identity());
}

void StagedBoss::AdvanceStage()
{
    stage += 1;
    // Tested for equality, so the ending runs once even if more hits push the stage past 9.
    if (stage == kStagedFinalStage)
    {
        // Set before the hazards are popped, so that Update adds no new ones behind them.
        finished = true;
        hud->musicSource->Pause();
        // Keeps the player from being hurt once the fight is decided.
        hud->playerController->vulnerable = false;
        StartCoroutine(Named(Text::kVictoryFlashMethod));
        GAME_RETURN_IF_GONE();
        PopHazards();
        GAME_RETURN_IF_GONE();
    }
    if (stage >= kStagedHazardBStage)
    {
        // The interval is tested before the step is taken, so the last step may end below the
        // floor. From the default values, B goes from 2.5 to 2.0 at stage 2 and stays there; A
        // goes 2.0, 1.8, 1.6, 1.4 and stays from stage 4 on.
        if (intervalB > kStagedIntervalBFloor)
            intervalB -= kStagedIntervalBStep;
        if (intervalA > kStagedIntervalAFloor)
            intervalA -= kStagedIntervalAStep;
    }
}

void StagedBoss::PopHazards()
{
    Ref<cilnat::Array<Ref<GameObject>>> found = GameObject::FindGameObjectsWithTag(Named(Text::kHazardTag));
    for (int32_t i = 0; i < found->Length(); ++i)
    {
        Ref<GameObject> hazard = (*found)[i];
        // The array is a snapshot, so an entry may be gone by the time its turn comes.
        if (hazard == nullptr)
            continue;
        Ref<System::String> name = hazard->get_name();
        // Only hazards with one of these three names burst; others under the same tag stay in the
        // level.
        if (name != Named(Text::kPoppedHazardFirst) && name != Named(Text::kPoppedHazardSecond) && name != Named(Text::kPoppedHazardThird))
            continue;
        TolvaEngine::Object::Instantiate(burstEffect, hazard->get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
        GAME_RETURN_IF_GONE();
        TolvaEngine::Object::Destroy(hazard);
    }
}

Ref<IEnumerator> StagedBoss::VictoryFlash()
{
    flashRenderer->set_enabled(true);
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kStagedFlashHold);
    int32_t flickers = 0;
    do
    {
        // The overlay is still on from the hold in the first round, so that first showing lasts
        // 0.53 s. Ten rounds of 0.06 s bring the whole flash to about 1.1 s, and each round ends
        // with the overlay off.
        flashRenderer->set_enabled(true);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kStagedFlickerPause);
        flashRenderer->set_enabled(false);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kStagedFlickerPause);
        ++flickers;
    } while (flickers < kStagedFlickers);
}

// ---- BossHitRelay ---------------------------------------------------------------------------------
void BossHitRelay::Update()
{
    // Hurtable once at most one shield child is left.
    if (get_transform()->get_childCount() <= 1)
        bossHealth->invulnerable = false;
}

void BossHitRelay::OnBossHit()
{
    // Held locally because advancing the stage can run code that destroys this relay or the boss;
    // both are checked before the animator is touched.
    Ref<StagedBoss> hit = boss;
    hit->AdvanceStage();
    if (IsGone(this) || hit == nullptr)
        return;
    Ref<TolvaEngine::Animator> animator = hit->animator;
    // A hit during the attack still counts as a stage, but the hurt state doesn't cut the attack
    // animation short.
    if (animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kStagedAttackState)))
        return;
    PlayNamedState(animator, Text::kStagedHurtState);
}

void BossHitRelay::DropBelow()
{
    // Measured from the relay's own object, not from the boss it points to.
    const Vector3 p = get_transform()->get_position();
    TolvaEngine::Object::Instantiate(dropPrefab, Vector3(p.x, p.y - kRelayDropBelow, 0.0f), TolvaEngine::Quaternion::get_identity());
}
} // namespace Game
