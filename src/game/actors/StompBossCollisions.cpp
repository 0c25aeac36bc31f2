// What the stomp boss does with what it touches: falling debris stuns it and may start its second
// phase, crumbling ground breaks apart, a wall ends a charge and may drop a pillar, a landing
// from above ends a leap and drives the pillar down, and its first touch while entering is its
// entrance landing.
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/rendering/Renderer.h"
#include "api/time/Time.h"
#include "cilnat/Class.h"
#include "game/actors/StompBoss.h"
#include "game/flow/LevelManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
constexpr float kStompHitVolume = 0.5f;
constexpr float kStompDebrisLinger = 0.25f;
constexpr float kStompStunSlowMotion = 0.25f;
// At or below this share of its health a debris hit starts the second phase.
constexpr float kStompPhaseTwoShare = 0.35f;
// The second phase's stuns are this much shorter.
constexpr float kStompPhaseTwoStunCut = 1.0f;
// The pillar drops this far either side of the spawn point.
constexpr int32_t kStompPillarSpread = 60;
constexpr int32_t kStompPillarShake = 4;
constexpr int32_t kStompPillarLastShake = 20;
// A landing touches something this far below the boss's position at least.
constexpr float kStompLandingDepth = 7.0f;
constexpr float kStompLandedDrag = 2.0f;
constexpr float kStompPillarPush = 6.0f;
constexpr float kStompPillarLastPush = 10.0f;
constexpr int32_t kStompPillarDustSpread = 10;
constexpr float kStompPillarDustRise = 10.0f;
constexpr float kStompNextJumpDelay = 0.4f;
constexpr float kStompLastJumpDelay = 1.5f;
// The second phase's pause after a wall hit.
constexpr float kStompWallPause = 1.0f;
} // namespace

void StompBoss::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<GameObject> other = collision->get_gameObject();
    if (other->get_name() == Named(Text::kLooseDebrisFirst))
    {
        HitByDebris(other);
        return;
    }
    if (other->get_tag() != Named(Text::kGroundTag))
        return;
    if (other->get_name() == Named(Text::kCrumblingGroundName))
    {
        const Vector3 at = collision->get_transform()->get_position();
        TolvaEngine::Object::Destroy(other);
        if (!ScatterRubble(at))
            return;
    }
    if (charging && !HitWall(collision))
        return;
    if (grounded)
        return;
    const Ref<TolvaEngine::Transform> below = collision->get_transform();
    if (visible && !entering && below->get_position().y < get_transform()->get_position().y - kStompLandingDepth &&
        verticalSpeed < 0.0f)
    {
        Land();
        return;
    }
    if (visible && entering)
        LandFromEntrance();
}

void StompBoss::HitByDebris(const Ref<GameObject>& debris)
{
    debris->GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(crushedDebrisSprite);
    debris->GetComponent<TolvaEngine::AudioSource>()->PlayOneShot(debrisHitSound, kStompHitVolume);
    debris->GetComponent<BreakableBlock>()->Break();
    GAME_RETURN_IF_GONE();
    debris->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    jumping = false;
    // The stunned state cuts the taunt, fire or bomb summons it replaces short: their ends never
    // come, and would otherwise hold the next action choice off for good.
    acting = false;
    firing = false;
    if (bombPairActive && !paused)
        bombPairActive = false;
    PlayClip(impactSound);
    ShakeScreen(1.0f);
    TolvaEngine::Object::Destroy(debris, kStompDebrisLinger);
    PlayNamedState(animator, Text::kStompStunnedState);

    vulnerableTimer = phase == 1 ? vulnerableTime - kStompPhaseTwoStunCut : vulnerableTime;
    healthAtHit = damageable->health;
    vulnerable = true;
    TolvaEngine::Time::set_timeScale(kStompStunSlowMotion);
    stunSlowMotion = true;
    if (damageable->health > kStompPhaseTwoShare * damageable->maxHealth)
    {
        if (phase == 0)
            damageable->invulnerable = false;
        return;
    }
    if (phase == 1)
        return;
    StartSecondPhase();
}

void StompBoss::StartSecondPhase()
{
    damageable->invulnerable = true;
    weakSpot->GetComponent<TolvaEngine::SpriteRenderer>()->set_enabled(true);
    // The spot's collider comes with it: hidden and invulnerable, it would stop the first
    // phase's shots short of the stunned body it covers.
    if (Ref<TolvaEngine::Collider2D> spotCollider = weakSpot->GetComponent<TolvaEngine::Collider2D>(); spotCollider != nullptr)
        spotCollider->set_enabled(true);
    weakSpot->GetComponent<Damageable>()->invulnerable = false;
    phase = 1;
    charging = false;
    animator->SetInteger(Named(Text::kStompPhaseParameter), 1);
    damageable->hud->StartCoroutine(Named(Text::kHudSecondPhaseMethod));
}

bool StompBoss::HitWall(const Ref<TolvaEngine::Collision2D>& collision)
{
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> contacts = collision->get_contacts();
    // A touch without contact points tells nothing of where the wall is.
    if (contacts->Length() == 0)
        return false;
    // A floor met while charging: the charge goes on.
    if ((*contacts)[0].get_normal().y > 0.0f)
        return true;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 scale = transform->get_localScale();
    transform->set_localScale(Vector3(-scale.x, scale.y, 0.0f));
    if (phase == 1)
        PlayNamedState(animator, Text::kStompRecoverTwoState);
    else
    {
        PlayNamedState(animator, Text::kStompRecoverState);
        if (tauntCount >= tauntsPerCycle)
        {
            const Vector3 c = spawnPoint->get_position();
            const int32_t dx = Random::Range(-kStompPillarSpread, kStompPillarSpread);
            pillar = TolvaEngine::Object::Instantiate(pillarPrefab, Vector3(c.x + float(dx), c.y, c.z), transform->get_rotation());
            GAME_RETURN_IF_GONE(false);
            pillarBlock = pillar->GetComponent<BreakableBlock>();
            pillarBlock->StartCoroutine(Named(Text::kBlockShakeMethod), cilnat::Box(kStompPillarShake));
            GAME_RETURN_IF_GONE(false);
        }
    }
    charging = false;
    PlayClip(impactSound);
    if (phase == 1)
        PauseFor(kStompWallPause);
    return true;
}

void StompBoss::Land()
{
    body->set_gravityScale(0.0f);
    body->set_drag(kStompLandedDrag);
    if (jumping)
    {
        jumpCount += 1;
        if (jumpCount > jumpsPerSequence)
            jumping = false;
        else
        {
            const bool last = jumpCount == jumpsPerSequence;
            Invoke(Named(Text::kStompNextJumpMethod), last ? kStompLastJumpDelay : kStompNextJumpDelay);
            // A sequence the end of a stun begins has no pillar dropped for it (or the one it had
            // is gone): its landings time the jumps all the same.
            if (pillar != nullptr && !DrivePillar(last))
                return;
        }
    }
    PlayNamedState(animator, Text::kStompLandingState);
    PlayClip(landSound);
    ShakeScreen(1.0f);
    grounded = true;
}

bool StompBoss::DrivePillar(bool last)
{
    if (last)
    {
        pillar->get_transform()->Translate(Vector3(0.0f, -kStompPillarLastPush, 0.0f), TolvaEngine::Space::World);
        if (!PillarDust())
            return false;
        pillar->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(false);
        pillar = nullptr;
        return true;
    }
    const int32_t times = jumpCount == jumpsPerSequence - 1 ? kStompPillarLastShake : kStompPillarShake;
    pillarBlock->StartCoroutine(Named(Text::kBlockShakeMethod), cilnat::Box(times));
    GAME_RETURN_IF_GONE(false);
    pillar->get_transform()->Translate(Vector3(0.0f, -kStompPillarPush, 0.0f), TolvaEngine::Space::World);
    return PillarDust();
}

bool StompBoss::PillarDust()
{
    for (int i = 0; i < 2; ++i)
    {
        const Vector3 p = pillar->get_transform()->get_position();
        const int32_t dx = Random::Range(-kStompPillarDustSpread, kStompPillarDustSpread);
        Spawn(rubblePrefabB, Vector3(p.x + float(dx), p.y + kStompPillarDustRise, 0.0f));
        GAME_RETURN_IF_GONE(false);
    }
    return true;
}

void StompBoss::LandFromEntrance()
{
    PlayNamedState(animator, Text::kStompLandingState);
    PlayClip(landSound);
    ShakeScreen(1.0f);
    grounded = true;
    PlayNamedState(animator, Text::kStompEntranceLandingState);
    PlayClip((*attackSounds)[1]);
    ShakeScreen(1.0f);
}
} // namespace Game
