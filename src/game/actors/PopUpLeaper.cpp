/*
 * Drives an enemy that waits for the player, rises, throws a projectile while leaping away, and
 * then walks and attacks on a timer. The flags dormant, rising, leaping and walking tell which
 * phase it is in: Update advances all of them but the leap, which ends in OnCollisionEnter2D when
 * a ground hit counts as a landing. FacePlayerAndRise can send a walking leaper back into the
 * rise, so the cycle may repeat. Facing is kept only in the sign of the x scale, where 1 faces
 * negative x, and several tests compare with exactly 1, so the scale must stay at 1 or -1.
 */
#include "game/actors/PopUpLeaper.h"

#include <cmath>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/actors/Projectile.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Quaternion;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kLeaperVolume = 0.5f;
// The waking window's near edges facing negative and positive x, and how far below it looks.
constexpr float kLeaperNearLeft = 20.0f;
constexpr float kLeaperNearRight = 30.0f;
constexpr float kLeaperBelow = 10.0f;
constexpr float kLeaperTurnDelay = 0.3f;
constexpr float kLeaperActionSlowdown = 0.5f;
// The leap's projectile leaves from beside and above, aimed above the player.
constexpr float kLeaperHandAside = 12.0f;
constexpr float kLeaperHandRise = 12.0f;
constexpr float kLeaperAimRise = 10.0f;
constexpr float kLeaperLeapSpeed = 40.0f;
// A ground hit higher than this above the ground's origin is a landing.
constexpr float kLeaperLandingHeight = 7.0f;
constexpr int32_t kLeaperLandingLayer = 9;
constexpr float kLeaperBounceSpeed = 20.0f;
constexpr float kLeaperBounceAside = 6.0f;
constexpr float kLeaperBounceRise = 8.0f;
constexpr float kLeaperShotAside = 8.0f;
constexpr float kLeaperShotRise = 14.0f;
} // namespace

void PopUpLeaper::Start()
{
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    // A target set beforehand is kept. Otherwise the player is looked up once, here, and the later
    // steps use the result without testing it.
    if (target == nullptr)
        target = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag));
}

void PopUpLeaper::Update()
{
    if (stopped || !visible)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = target->get_transform()->get_position();
    const Vector3 s = transform->get_position();
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (dormant)
    {
        // The window lies only on the side it faces. At x 100 with a detectRange of 60, a scale of
        // 1 watches 40 to 80 and a scale of -1 watches 130 to 160, so a player right beside it
        // does not wake it.
        const bool inFront = ScaleX(transform) == 1.0f ? s.x - detectRange <= p.x && p.x <= s.x - kLeaperNearLeft
                                                       : s.x + kLeaperNearRight <= p.x && p.x <= s.x + detectRange;
        if (!inFront || p.y < s.y - kLeaperBelow)
            return;
        Wake();
        GAME_RETURN_IF_GONE();
        get_gameObject()->set_tag(Named(Text::kEnemyTag));
        // Cleared last, because Update tests dormant before rising: the rise that Wake has set up
        // begins on the next frame.
        dormant = false;
    }
    else if (rising)
    {
        transform->Translate(Vector3(0.0f, riseSpeed * frameTime, 0.0f));
        const Vector3 risen = transform->get_position();
        // It leaps once the player is at least as far away vertically as horizontally, or at the
        // latest when it has climbed more than riseHeight. With the player 30 aside and 20 above
        // or below, it keeps rising.
        if (std::fabs(p.x - risen.x) <= std::fabs(p.y - risen.y) || risen.y - riseStartY > riseHeight)
            Leap();
    }
    else if (walking)
    {
        const Ref<System::String> turn = Named(Text::kLeaperTurnMethod);
        // One pending turn is enough: a second one queued during the delay could mirror it
        // straight back.
        if (!IsInvoking(turn) && PlayerBehind())
            Invoke(turn, kLeaperTurnDelay);
        const bool acting = animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kLeaperActionState));
        speedFactor = acting ? kLeaperActionSlowdown : 1.0f;
        // The minus sign makes it walk the way it faces: a scale of 1 moves it towards negative x.
        transform->Translate(Vector3(-walkSpeed * speedFactor * ScaleX(transform) * frameTime, 0.0f, 0.0f));
        actionTimer = actionTimer + frameTime;
        // The timer advances only while walking and restarts from zero, so time beyond the
        // interval is dropped and not carried over.
        if (actionTimer > actionInterval)
        {
            PlayNamedState(animator, Text::kLeaperActionState);
            actionTimer = 0.0f;
        }
    }
}

// Behind means on the side away from its facing. A player at exactly the same x counts as in
// front, which keeps it from flipping back and forth there.
bool PopUpLeaper::PlayerBehind()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float x = ScaleX(transform);
    const float playerX = target->get_transform()->get_position().x;
    const float ownX = transform->get_position().x;
    return (x > 0.0f && playerX > ownX) || (x <= 0.0f && playerX < ownX);
}

void PopUpLeaper::Mirror()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_localScale();
    transform->set_localScale(Vector3(-s.x, s.y, 0.0f));
}

void PopUpLeaper::Wake()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    SpawnHere(this, effectPrefab);
    GAME_RETURN_IF_GONE();
    audioSource->PlayOneShot(wakeSound, kLeaperVolume);
    // A kinematic body is not pulled down by gravity, so Update alone moves it during the rise.
    // Leap makes it dynamic again.
    body->set_isKinematic(true);
    // The height limit is measured from here, so a repeated rise gets the full riseHeight again.
    riseStartY = transform->get_position().y;
    walking = false;
    rising = true;
    PlayNamedState(animator, Text::kLeaperRiseState);
    get_gameObject()->set_layer(TolvaEngine::LayerMask::NameToLayer(Named(Text::kAttractedPickupLayer)));
}

void PopUpLeaper::Leap()
{
    audioSource->PlayOneShot(attackSound, kLeaperVolume);
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_position();
    const bool facingLeft = ScaleX(transform) == 1.0f;
    const float aside = facingLeft ? -kLeaperHandAside : kLeaperHandAside;
    Ref<GameObject> thrown = TolvaEngine::Object::Instantiate(facingLeft ? leftProjectile : rightProjectile,
                                                              Vector3(s.x + aside, s.y + kLeaperHandRise, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    const Vector3 p = target->get_transform()->get_position();
    // The aim starts at the leaper's own x, at hand height, and has length 1. With the leaper at
    // (0, 0) and the player at (-30, 2), the difference is (-30, 0) and the direction (-1, 0).
    const Vector2 aim = (Vector2(p.x, p.y + kLeaperAimRise) - Vector2(s.x, s.y + kLeaperHandRise)).get_normalized();
    thrown->GetComponent<Projectile>()->direction = aim;
    rising = false;
    leaping = true;
    get_gameObject()->set_layer(TolvaEngine::LayerMask::NameToLayer(Named(Text::kLeaperLeapLayer)));
    PlayNamedState(animator, Text::kLeaperLeapState);
    body->set_isKinematic(false);
    // The leap goes against the facing: a scale of 1 throws the projectile towards negative x and
    // jumps towards positive x.
    body->set_velocity(Vector2(ScaleX(transform) * kLeaperLeapSpeed, kLeaperLeapSpeed));
}

void PopUpLeaper::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<GameObject> other = collision->get_gameObject();
    if (!HasTag(other, Text::kGroundTag))
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_position();
    if (leaping)
    {
        // Height is taken between the two origins, not at the contact point. With the ground's
        // origin at 20, a leaper at 30 lands, while one at 25 bounces unless the ground is on the
        // landing layer.
        if (s.y - other->get_transform()->get_position().y > kLeaperLandingHeight || other->get_layer() == kLeaperLandingLayer)
        {
            PlayNamedState(animator, Text::kLeaperLandingState);
            leaping = false;
            walking = true;
            audioSource->PlayOneShot(landSound, kLeaperVolume);
            TolvaEngine::Object::Instantiate(effectPrefab, s, Quaternion::get_identity());
            return;
        }
        // A side hit: bounce back off the wall.
        const bool facingRight = ScaleX(transform) > 0.0f;
        const Vector2 v = body->get_velocity();
        // Only the sideways speed is replaced; the vertical speed is kept, so the arc goes on and
        // leaping stays set until a landing.
        body->set_velocity(Vector2(facingRight ? -kLeaperBounceSpeed : kLeaperBounceSpeed, v.y));
        const float aside = facingRight ? kLeaperBounceAside : -kLeaperBounceAside;
        TolvaEngine::Object::Instantiate(effectPrefab, Vector3(s.x + aside, s.y + kLeaperBounceRise, 0.0f),
                                         Quaternion::Euler(0.0f, 0.0f, facingRight ? 90.0f : -90.0f));
        return;
    }
    // A collision without contact points has no normal to turn at.
    Ref<cilnat::Array<TolvaEngine::ContactPoint2D>> contacts = collision->get_contacts();
    if (contacts == nullptr || contacts->Length() == 0)
        return;
    const Vector2 n = (*contacts)[0].get_normal();
    TolvaEngine::Debug::Log(cilnat::Box(n.y));
    TolvaEngine::Debug::Log(Named(Text::kContactNormalLogPrefix) + n.x);
    // Only a normal pointing straight up counts as floor. A wall's (-1, 0) turns it round, and so
    // does a slope with a y of 0.7.
    if (n.y < 1.0f)
        Mirror();
}

// The test is made at the moment of the call, so a player who is back in front by then causes no
// turn.
void PopUpLeaper::TurnIfBehind()
{
    if (PlayerBehind())
        Mirror();
}

void PopUpLeaper::FacePlayerAndRise()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float dx = target->get_transform()->get_position().x - transform->get_position().x;
    // A player on the positive side gives a sign of 1, and a scale of 1 faces the other way, so
    // equal values mean it has its back to the player.
    if (TolvaEngine::Mathf::Sign(dx) == ScaleX(transform))
        Mirror();
    // Only a walking leaper may start a new rise; during a rise or leap this call does no more
    // than turn it.
    if (walking)
        Wake();
}

void PopUpLeaper::FireShot()
{
    if (!visible)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 s = transform->get_position();
    const Vector3 scale = transform->get_localScale();
    const bool facingLeft = scale.x == 1.0f;
    const float aside = facingLeft ? -kLeaperShotAside : kLeaperShotAside;
    Ref<GameObject> shot =
        TolvaEngine::Object::Instantiate(shotPrefab, Vector3(s.x + aside, s.y + kLeaperShotRise, 0.0f), transform->get_rotation());
    GAME_RETURN_IF_GONE();
    // The shot is flipped for the positive side and takes its y and z scale from the leaper,
    // replacing its own.
    if (!facingLeft && shot != nullptr)
        shot->get_transform()->set_localScale(Vector3(-1.0f, scale.y, scale.z));
    audioSource->PlayOneShot(attackSound, kLeaperVolume);
}

// Update stops at the flag, and switching simulation off ends collisions too, so neither path can
// move it any further.
void PopUpLeaper::Freeze()
{
    stopped = true;
    body->set_velocity(Vector2(0.0f, 0.0f));
    body->set_simulated(false);
    body->set_gravityScale(0.0f);
    body->set_isKinematic(true);
}

void PopUpLeaper::PlayFirstEventSound()
{
    if (visible)
        audioSource->PlayOneShot(firstEventSound, kLeaperVolume);
}

void PopUpLeaper::PlaySecondEventSound()
{
    if (visible)
        audioSource->PlayOneShot(secondEventSound, kLeaperVolume);
}
} // namespace Game
