/*
 * Drives two ground walkers from engine callbacks and from calls by name. Awake stores the
 * components that later methods use, the visibility callbacks gate Update, and Halt sets a stopped
 * flag that nothing here clears. Local scale x doubles as the facing: WalkStep reads it and the
 * flips rewrite it. For the shooting walker, Attack only plays a state and sets busy; Shoot spawns
 * the projectile and EndAttack lets it walk again.
 */
#include "game/actors/PatrollingWalkers.h"

#include "api/logging/Debug.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/actors/Damageable.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kDropRise = 15.0f;
constexpr float kDropVolume = 0.2f;
constexpr float kPhaseVolume = 0.5f;
constexpr float kPhaseHop = 5.0f;
// The health values, before a hit, at which the dropping walker speeds up.
constexpr float kFirstPhaseHealth = 24.0f;
constexpr float kSecondPhaseHealth = 12.0f;

// Only a scale x of exactly 1 walks toward negative x.
void WalkStep(const Ref<TolvaEngine::Transform>& transform, float speed)
{
    const float step = speed * TolvaEngine::Time::get_deltaTime();
    // At speed 20 and a 0.02 s frame the step is 0.4, so scale 1 moves by -0.4 and scale -1 by
    // +0.4.
    transform->Translate(Vector3::get_left() * (ScaleX(transform) == 1.0f ? step : -step));
}
} // namespace

void DroppingWalker::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
}

void DroppingWalker::Update()
{
    if (stopped || !onScreen)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    WalkStep(transform, speed);
    dropTimer = dropTimer - TolvaEngine::Time::get_deltaTime();
    if (dropTimer <= 0.0f)
    {
        audioSource->PlayOneShot(dropClip, kDropVolume);
        const Vector3 p = transform->get_position();
        TolvaEngine::Object::Instantiate(dropPrefab, Vector3(p.x, p.y + kDropRise, 0.0f), transform->get_rotation());
        GAME_RETURN_IF_GONE();
        // Restarts from the full interval without carrying the overshoot: with an interval of 2, a
        // timer at -0.01 becomes 2.0, not 1.99.
        dropTimer = dropInterval;
    }
    // Foes turn this walker too, while the shooting walker probes for ground and platforms only.
    if (ProbeTouchesTagged(turnProbe, {Text::kGroundTag, Text::kPlatformTag, Text::kFoeTag}))
        Flip();
}

void DroppingWalker::Flip() { FlipScaleX(get_transform()); }

// Zero gravity ends the downward pull but leaves the body's present velocity as it is.
void DroppingWalker::Halt()
{
    stopped = true;
    if (body != nullptr)
        body->set_gravityScale(0.0f);
}

void DroppingWalker::CheckHealthPhase()
{
    const float health = GetComponent<Damageable>()->health;
    // The match is exact: a hit taken at 24 or 12 selects a phase, one taken at 18 changes
    // nothing.
    const char* state = health == kFirstPhaseHealth ? Text::kWalkerFirstPhaseState
                        : health == kSecondPhaseHealth ? Text::kWalkerSecondPhaseState
                                                       : nullptr;
    if (state == nullptr)
        return;
    // The boosts add up: with the defaults, 20 becomes 30 and then 40.
    speed = speed + speedBoost;
    audioSource->PlayOneShot(phaseClip, kPhaseVolume);
    body->AddForce(Vector2(0.0f, kPhaseHop), TolvaEngine::ForceMode2D::Impulse);
    PlayNamedState(animator, state);
}

void ShootingWalker::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    if (body == nullptr)
        body = GetComponent<TolvaEngine::Rigidbody2D>();
}

// A player assigned beforehand is kept; the tag lookup is only the fallback.
void ShootingWalker::Start()
{
    if (player != nullptr)
        return;
    if (Ref<TolvaEngine::GameObject> found = TolvaEngine::GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag)); found != nullptr)
        player = found->get_transform();
}

void ShootingWalker::Update()
{
    // While busy, the attack timer stands still along with the walking and the probe.
    if (stopped || !onScreen || busy)
        return;
    attackTimer = attackTimer + TolvaEngine::Time::get_deltaTime();
    if (attackTimer >= attackInterval)
    {
        // Busy takes effect from the next Update, so the walker still takes this frame's step.
        Attack();
        attackTimer = 0.0f;
    }
    WalkStep(get_transform(), speed);
    // The turn state plays again each frame the probe stays blocked, until its event turns the
    // walker.
    if (ProbeTouchesTagged(turnProbe, {Text::kGroundTag, Text::kPlatformTag}))
        PlayNamedState(animator, Text::kWalkerTurnState);
}

void ShootingWalker::Attack()
{
    if (animator == nullptr)
        TolvaEngine::Debug::Log(Named(Text::kWalkerMissingAnimatorText));
    PlayNamedState(animator, Text::kWalkerAttackState);
    busy = true;
    attackTimer = 0.0f;
}

void ShootingWalker::Shoot()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    Ref<TolvaEngine::GameObject> shot = SpawnHere(this, projectilePrefab);
    if (IsGone(this) || shot == nullptr)
        return;
    const Vector3 s = transform->get_localScale();
    // A shot keeps its own scale unless the walker's x is exactly -1; then it also takes the
    // walker's y and z.
    if (s.x == -1.0f)
        shot->get_transform()->set_localScale(Vector3(-1.0f, s.y, s.z));
}

void ShootingWalker::TurnAround()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float x = ScaleX(transform);
    // A scale x other than 1 or -1 is left unturned.
    if (x == 1.0f || x == -1.0f)
        FlipScaleX(transform);
}

void ShootingWalker::CheckPlayerBehind()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float x = ScaleX(transform);
    const float playerX = player->get_position().x;
    const float ownX = transform->get_position().x;
    // Behind means against the facing: at scale 1 and x 10, a player at 12 starts the turn state,
    // one at exactly 10 does not. The flip itself waits for TurnAround.
    if ((x == 1.0f && playerX > ownX) || (x == -1.0f && playerX < ownX))
        PlayNamedState(animator, Text::kWalkerTurnState);
}

void ShootingWalker::PlayStep()
{
    if (onScreen)
        audioSource->PlayOneShot(stepClip);
}

void ShootingWalker::Halt()
{
    stopped = true;
    if (body != nullptr)
        body->set_gravityScale(0.0f);
}
} // namespace Game
