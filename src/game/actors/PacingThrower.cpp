/*
 * Runs an attack timer, paces while no attack is under way and keeps the thrower facing the
 * player. DecideDirection picks the sign of the speed, Pace walks and looks along that sign, and
 * the blocked flag Pace sets at ground stops DecideDirection from choosing that side again.
 * Attacks only raise a flag and play a state here; the throw itself is a separate call made from
 * the animation. HaltAndLower ends the work in Update through a flag that this class does not
 * clear.
 */
#include "game/actors/PacingThrower.h"

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// The ray ahead: from this far above the origin, this long.
constexpr float kPacerEyeHeight = 5.0f;
constexpr float kPacerLookAhead = 10.0f;
constexpr float kPacerThrowVolume = 0.5f;
constexpr float kPacerHandRise = 20.0f;
constexpr float kPacerThrowLift = 60.0f;
constexpr float kPacerSplitAside = 20.0f;
constexpr float kPacerSplitLift = 80.0f;
constexpr float kPacerLowerBy = 10.0f;
} // namespace

void PacingThrower::Awake()
{
    // Until the first decision a positive baseSpeed walks toward positive x, whichever side the
    // player is on.
    speed = baseSpeed;
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    if (player != nullptr)
        return;
    if (Ref<GameObject> found = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag)); found != nullptr)
        player = found->get_transform();
}

void PacingThrower::Update()
{
    if (stopped || !onScreen)
        return;
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    // The timer starts at 0, so the first attack begins in the first frame on screen. It keeps
    // running during the attack animation, which is therefore part of the delay.
    if (attackTimer > 0.0f)
        attackTimer = attackTimer - frameTime;
    else
    {
        attacking = true;
        PlayNamedState(animator, Text::kPacerAttackState);
        // A delay of 2 with a jitter of 1 puts the next attack 2 to 3 seconds away.
        attackTimer = attackDelay + TolvaEngine::Random::Range(0.0f, attackDelayJitter);
    }
    if (!attacking)
        Pace(frameTime);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float playerX = player->get_position().x;
    const float ownX = transform->get_position().x;
    const float scaleX = ScaleX(transform);
    // Scale x 1 faces negative x. With the player at 3 and the thrower at 5, a scale of -1 becomes
    // 1, while a scale of 1 is left alone.
    if (playerX < ownX && scaleX == -1.0f)
        transform->set_localScale(Vector3(1.0f, 1.0f, 0.0f));
    else if (playerX >= ownX && scaleX == 1.0f)
        transform->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
}

void PacingThrower::Pace(float frameTime)
{
    if (speed == 0.0f)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    const bool towardLeft = speed < 0.0f;
    const TolvaEngine::RaycastHit2D hit = TolvaEngine::Physics2D::Raycast(
        Vector2(p.x, p.y + kPacerEyeHeight), Vector2(towardLeft ? -1.0f : 1.0f, 0.0f), kPacerLookAhead);
    if (Ref<TolvaEngine::Collider2D> met = hit.get_collider(); met != nullptr)
    {
        Ref<GameObject> other = met->get_gameObject();
        TolvaEngine::Debug::Log(other);
        // A collider with another tag does not stop the walk. Ground does, and the return comes
        // before the step, so the thrower stays where it is.
        if (HasTag(other, Text::kGroundTag))
        {
            (towardLeft ? blockedLeft : blockedRight) = true;
            PlayNamedState(animator, Text::kPacerBlockedState);
            return;
        }
    }
    transform->Translate(Vector3::get_right() * speed * frameTime);
}

void PacingThrower::DecideDirection()
{
    if (attacking)
        return;
    const float d = player->get_position().x - get_transform()->get_position().x;
    // No walk into the side the ray found ground on; the way back stays open, so a thrower
    // stopped at a wall can still walk away from it (the flags as the blocked state leaves them).
    const bool playerLeft = d < 0.0f;
    // With a range of 50, a player at d = -80 is approached to the left and one at -30 is fled to
    // the right; at 30 it backs off to the left, and at 80 it approaches to the right.
    const bool walkLeft = playerLeft ? d < -approachRange : d < approachRange;
    // A blocked choice leaves both the speed and the animation state as they were.
    if (walkLeft ? blockedLeft : blockedRight)
        return;
    speed = walkLeft ? -baseSpeed : baseSpeed;
    const bool approach = playerLeft == walkLeft;
    PlayNamedState(animator, approach ? Text::kPacerApproachState : Text::kPacerRetreatState);
}

float PacingThrower::ThrowSpeed(float scaleX, float distance, float throwTime, int32_t maxThrowSpeed)
{
    // A player level with the thrower is thrown at straight up: a throw time of 0 must not turn
    // 0 / 0 into a speed the physics world cannot step.
    if (distance == 0.0f)
        return 0.0f;
    // The distance carries no sign, so the facing supplies it: 60 in 1.5 seconds gives -40 at
    // scale 1 and 40 at -1. With a limit of 100, a result of 150 is cut to 100. A throw time of 0
    // gives an infinity, which the clamp brings to the limit.
    const float vx = (scaleX > 0.0f ? -distance : distance) / throwTime;
    return TolvaEngine::Mathf::Clamp(vx, -float(maxThrowSpeed), float(maxThrowSpeed));
}

void PacingThrower::ThrowAtPlayer()
{
    audioSource->PlayOneShot(throwClip, kPacerThrowVolume);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    Ref<GameObject> thrown =
        TolvaEngine::Object::Instantiate(projectilePrefab, Vector3(p.x, p.y + kPacerHandRise, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    Ref<TolvaEngine::Rigidbody2D> thrownBody = thrown->GetComponent<TolvaEngine::Rigidbody2D>();
    // Both y values are zeroed so that a height difference does not lengthen the distance and
    // speed up the throw.
    const float distance = Vector2::Distance(Vector2(player->get_position().x, 0.0f), Vector2(p.x, 0.0f));
    const float vx = ThrowSpeed(ScaleX(transform), distance, throwTime, maxThrowSpeed);
    thrownBody->set_velocity(Vector2(vx, kPacerThrowLift));
}

void PacingThrower::SplitUp()
{
    // Two pieces leave from the same point, the first at -20 sideways and the second at 20, both
    // rising at 80.
    for (float vx : {-kPacerSplitAside, kPacerSplitAside})
    {
        Ref<TolvaEngine::Transform> transform = get_transform();
        const Vector3 p = transform->get_position();
        Ref<GameObject> piece = TolvaEngine::Object::Instantiate(splitPrefab, Vector3(p.x, p.y, 0.0f), transform->get_rotation());
        GAME_RETURN_IF_GONE();
        if (piece != nullptr)
            piece->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(vx, kPacerSplitLift));
    }
}

void PacingThrower::HaltAndLower()
{
    stopped = true;
    if (body != nullptr)
        body->set_gravityScale(0.0f);
    if (attachedObject != nullptr)
    {
        Ref<TolvaEngine::Transform> attached = attachedObject->get_transform();
        const Vector3 a = attached->get_position();
        // Lowers by 10 on each call: y 30 becomes 20, and a second call would make it 10.
        attached->set_position(Vector3(a.x, a.y - kPacerLowerBy, 0.0f));
    }
}
} // namespace Game
