/*
 * Watches the enemy's hit points each frame and steps a stage counter from 0 to 2, swapping the
 * sprite and playing a sound at each step. The counter never goes back, so healing does not
 * restore an earlier look. Smoke is spawned independently of the stage, and bursting apart is
 * triggered from outside Update.
 */
#include "game/level/DamageStageLook.h"

#include "api/audio/AudioSource.h"
#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/FrameTime.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kStageOneShare = 0.7f;
constexpr float kStageTwoShare = 0.4f;
constexpr float kStageSoundVolume = 0.5f;
// Smoke appears at x + [-6, 6) and y + [2, 12) of the enemy.
constexpr int32_t kSmokeLeft = -6;
constexpr int32_t kSmokeRight = 6;
constexpr int32_t kSmokeLow = 2;
constexpr int32_t kSmokeHigh = 12;
} // namespace

void DamageStageLook::Awake()
{
    enemyHealth = GetComponent<EnemyHealth>();
    animator = GetComponent<TolvaEngine::Animator>();
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    linkedBehaviour = GetComponent<BulletMover>();
}

void DamageStageLook::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // A puff a frame, and none in a paused frame: they would pile up while the game stands still.
    if (smokeTrail != nullptr && FrameHasTime())
    {
        const Vector3 at = transform->get_position();
        const int32_t dx = TolvaEngine::Random::Range(kSmokeLeft, kSmokeRight);
        const int32_t dy = TolvaEngine::Random::Range(kSmokeLow, kSmokeHigh);
        TolvaEngine::Object::Instantiate(smokeTrail, Vector3(at.x + float(dx), at.y + float(dy), 0.0f), transform->get_rotation());
    }
    const float hp = float(enemyHealth->hitPoints);
    const float max = float(enemyHealth->maxHitPoints);
    // With a maximum of 10, the first look comes below 7 and the second below 4. A single hit from
    // 10 down to 3 still shows both, one in this frame and the other in the next, because each
    // frame takes at most one step.
    if (max * kStageOneShare > hp && stage == 0)
        NextStage(hp, max);
    else if (hp < max * kStageTwoShare && stage == 1)
        NextStage(hp, max);
}

void DamageStageLook::NextStage(float hp, float max)
{
    // A running animator could write its own sprite over the one set below.
    if (animator != nullptr)
        animator->set_enabled(false);
    if (stage == 0)
    {
        spriteRenderer->set_sprite(stageOneSprite);
        enemyHealth->audioSource->PlayOneShot(stageOneSound, kStageSoundVolume);
        stage += 1;
    }
    else if (stage == 1 && hp < max * kStageTwoShare)
    {
        spriteRenderer->set_sprite(stageTwoSprite);
        enemyHealth->audioSource->PlayOneShot(stageTwoSound, kStageSoundVolume);
        stage += 1;
    }
}

void DamageStageLook::BurstApart()
{
    // The enemy needs a BulletMover beside this component; it is switched off before the pieces
    // appear.
    linkedBehaviour->set_enabled(false);
    for (const Ref<TolvaEngine::GameObject>& piece : {burstPieceA, burstPieceB, burstPieceC})
        SpawnHere(this, piece);
}
} // namespace Game
