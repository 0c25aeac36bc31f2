/*
 * Drives the lurker through flags that Update reads each frame. While hidden is set, Update only
 * looks for a player to reveal itself to; after Wake it pushes toward the player and times how
 * long the player stays near, which ends in a drop or an attack. Drop and Jump set airborne, which
 * suspends that steering until OnCollisionEnter2D sees a landing. Drop changes force, gravity and
 * range for good, so its callers check hasDropped first.
 */
#include "game/actors/CeilingLurker.h"

#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/flow/LevelManager.h"
#include "game/actors/LevelHudLookup.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// The surface is looked for by a ray down from this far above the lurker, this long.
constexpr float kLurkerSurfaceRise = 13.0f;
// The ray runs from 13 above the lurker to 3 above it, so it ends before the lurker's own
// position.
constexpr float kLurkerSurfaceReach = 10.0f;
// The drop: how far it falls at once, its gravity, and how near the player then counts.
constexpr float kLurkerDropDistance = 13.0f;
constexpr float kLurkerDropGravity = 10.0f;
constexpr float kLurkerDroppedRange = 60.0f;
constexpr float kLurkerSoundVolume = 0.5f;
} // namespace

void CeilingLurker::Awake()
{
    get_gameObject()->set_tag(Named(Text::kDefeatedTag));
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    animator = GetComponent<TolvaEngine::Animator>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
}

void CeilingLurker::Start()
{
    if (player != nullptr)
        return;
    player = LevelHudFor(*this)->player;
}

void CeilingLurker::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = player->get_transform()->get_position();
    const Vector3 s = transform->get_position();
    if (hidden)
    {
        // With the default range of 40, a lurker at x 100 reacts to a player from x 60 to 140, and
        // only to one below it. Reveal leaves hidden set, so this branch stays in charge until
        // Wake clears it.
        if (canReveal && active && s.x - revealRange <= p.x && p.x <= s.x + revealRange && p.y < s.y)
            Reveal();
        return;
    }
    // The push is a force a frame: over a pause the forces would pile up on the body.
    if (airborne || stopped || !active || !FrameHasTime())
        return;
    Push(p.x, s.x);
    if (!hasDropped)
    {
        const TolvaEngine::RaycastHit2D surface =
            TolvaEngine::Physics2D::Raycast(Vector2(s.x, s.y + kLurkerSurfaceRise), Vector2(0.0f, -1.0f), kLurkerSurfaceReach);
        // No collider above means that the surface has ended. After this drop the code runs on
        // into the proximity test, already with the wider range and a timer at zero.
        if (surface.get_collider() == nullptr)
        {
            Drop();
            GAME_RETURN_IF_GONE();
        }
    }
    if (s.x - proximityRange <= p.x && p.x <= s.x + proximityRange)
    {
        // The time must be unbroken: a single frame with the player out of range sets the timer
        // back to zero.
        proximityTimer = proximityTimer + TolvaEngine::Time::get_deltaTime();
        if (proximityTimer < proximityDelay)
            return;
        if (!hasDropped)
            Drop();
        else
        {
            PlayNamedState(animator, Text::kLurkerAttackState);
            proximityTimer = 0.0f;
        }
    }
    else
        proximityTimer = 0.0f;
}

// Turns toward the player and, unless attacking, pushes that way; moving away, twice as hard.
void CeilingLurker::Push(float playerX, float ownX)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const bool attacking = animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kLurkerAttackState));
    const float vx = body->get_velocity().x;
    if (playerX > ownX)
    {
        if (ScaleX(transform) == 1.0f)
            FlipScaleX(transform);
        // Braking gets the doubled force: with pushForce 10 and the player to the right, a body
        // moving at -3 is pushed with 20, one moving at 4 with 10. During an attack it still turns
        // but is not pushed.
        if (!attacking)
            body->AddForce(Vector2(vx < 0.0f ? 2.0f * pushForce : pushForce, 0.0f));
    }
    else
    {
        if (ScaleX(transform) == -1.0f)
            FlipScaleX(transform);
        if (!attacking)
            body->AddForce(Vector2(vx <= 0.0f ? -pushForce : -2.0f * pushForce, 0.0f));
    }
}

// Must run once only, since a second call would double pushForce again, turn the lurker back over
// and move it another 13 down.
void CeilingLurker::Drop()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_position();
    TolvaEngine::Object::Instantiate(dustEffect, Vector3(s.x, s.y, 0.0f), TolvaEngine::Quaternion::Euler(0.0f, 0.0f, 180.0f));
    GAME_RETURN_IF_GONE();
    // It turns over.
    const Vector3 scale = transform->get_localScale();
    // Only y is mirrored; the sign of x still tells the facing, which Push and Jump read.
    transform->set_localScale(Vector3(scale.x, -scale.y, scale.z));
    body->set_gravityScale(kLurkerDropGravity);
    pushForce = pushForce * 2.0f;
    const Vector3 at = transform->get_position();
    transform->set_position(Vector3(at.x, at.y - kLurkerDropDistance, at.z));
    audioSource->PlayOneShot(soundB, kLurkerSoundVolume);
    PlayNamedState(animator, Text::kLurkerDropState);
    proximityTimer = 0.0f;
    proximityRange = kLurkerDroppedRange;
    airborne = true;
    hasDropped = true;
}

void CeilingLurker::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (!HasTag(collision->get_gameObject(), Text::kGroundTag))
        return;
    if (!hasDropped)
    {
        // Touching ground before the drop starts the drop itself; a hidden, stopped or inactive
        // lurker ignores the touch.
        if (!hidden && !stopped && active)
            Drop();
        return;
    }
    // A collision without contact points has no normal to land on.
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->Length() == 0)
        return;
    // Only ground below it ends the flight: a wall leaves it airborne.
    if ((*contacts)[0].get_normal().y <= 0.0f || !airborne)
        return;
    if (!RaiseDust())
        return;
    PlayNamedState(animator, Text::kLurkerLandingState);
    airborne = false;
}

bool CeilingLurker::RaiseDust()
{
    SpawnHere(this, dustEffect);
    return !IsGone(this);
}

// Only plays the state. The hidden test makes a late call by name harmless to a lurker that is
// already awake.
void CeilingLurker::Reveal()
{
    if (hidden)
        PlayNamedState(animator, Text::kLurkerRevealState);
}

void CeilingLurker::Wake()
{
    get_gameObject()->set_tag(Named(Text::kEnemyTag));
    hidden = false;
    canReveal = false;
}

void CeilingLurker::Jump()
{
    if (!RaiseDust())
        return;
    airborne = true;
    audioSource->PlayOneShot(soundC, kLurkerSoundVolume);
    // Scale x 1 faces negative x, so with the default speeds the jump starts at (-60, 80), and at
    // -1 it starts at (60, 80).
    body->set_velocity(Vector2(ScaleX(get_transform()) == 1.0f ? -jumpSpeedX : jumpSpeedX, jumpSpeedY));
}

void CeilingLurker::Stop()
{
    stopped = true;
    body->set_velocity(Vector2(0.0f, 0.0f));
    // A kinematic body no longer answers to gravity or forces, so with the velocity zeroed first
    // it stays where it is.
    body->set_isKinematic(true);
}

void CeilingLurker::PlaySound(const Ref<TolvaEngine::AudioClip>& clip) { audioSource->PlayOneShot(clip, kLurkerSoundVolume); }
} // namespace Game
