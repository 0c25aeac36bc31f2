/*
 * Moves a projectile through its transform each frame while a physics body, where there is one,
 * carries its launch and its bounces. Awake and Start store the starting values, and Start then
 * picks a direction and sets the launch velocity once. Update adds up glide, drift and bob and
 * runs the fuse, which can end in Explode. A collision either sounds a bounce, uses up one allowed
 * impact or ends in Break, which stops all motion and schedules a named follow-up. ResetState puts
 * the stored values back, so it relies on Awake and Start having run.
 */
#include "game/actors/Projectile.h"

#include <cmath>

#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/level/BreakableBlock.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::String;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// Speeds at or below this no longer slow down.
constexpr float kProjectileSlowestSpeed = 0.1f;
// The bounce volume is the speed sum over this, capped, and silent below the floor.
constexpr float kProjectileBounceVolumeDivisor = 400.0f;
constexpr float kProjectileBounceVolumeCap = 0.25f;
constexpr float kProjectileBounceVolumeFloor = 0.1f;
// Bounces faster than this raise dust.
constexpr float kProjectileDustSpeed = 20.0f;
constexpr float kProjectileBreakVolume = 0.35f;
constexpr float kProjectileEventVolume = 0.5f;
constexpr float kProjectileAfterBreakDelay = 0.25f;
// Radians per second: a full bob takes 2π / 12, about half a second.
constexpr float kProjectileBobRate = 12.0f;
// The aim point lies within this of the player's position, lifted by the rise.
constexpr int32_t kProjectileAimSpread = 8;
constexpr float kProjectileAimRise = 6.0f;
constexpr int32_t kProjectileBlinkCount = 100;
constexpr float kProjectileBlinkStep = 0.1f;

// An exact comparison: a mirrored object scaled to -2 does not count as facing left.
bool FacesLeft(const Ref<TolvaEngine::Transform>& transform) { return transform->get_localScale().x == -1.0f; }
} // namespace

// Some behaviour hangs on the object's name, so renaming an object switches its special cases in
// Start, Update, Break and ExplodeIfNamed on or off.
bool Projectile::NameIs(const char* name) { return get_gameObject()->get_name() == Named(name); }

void Projectile::Awake()
{
    if (Ref<TolvaEngine::SpriteRenderer> sprite = GetComponent<TolvaEngine::SpriteRenderer>(); sprite != nullptr)
    {
        initialSprite = sprite->get_sprite();
        normalColor = sprite->get_color();
    }
    // Stored before Start, so a speed or fuse that another script sets between Awake and Start is
    // used but not restored by ResetState. The bounce count is stored in Start and does include
    // such a change.
    initialFuseTime = fuseTime;
    initialSpeed = speed;
    initialDriftSpeed = driftSpeed;
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
}

void Projectile::Start()
{
    initialBounces = bounces;
    // Has to come before the blink coroutine is started, which switches this renderer on and off.
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    if (blinkDelay > 0.0f)
        StartCoroutine(Named(Text::kProjectileBlinkMethod));
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (randomDirection)
    {
        // The two parts are drawn separately and not normalised, so the pace varies too: (0.5,
        // -0.5) at speed 100 moves 50 units a second on each axis.
        const float a = Random::Range(-1.0f, 1.0f);
        const float b = Random::Range(-1.0f, 1.0f);
        direction = Vector2(a, b);
    }
    else if (aimAtPlayer)
    {
        // The player's position is read once, so the shot keeps its line when the player moves on.
        const Vector3 player = GameObject::FindGameObjectWithTag(Named(Text::kPlayerTag))->get_transform()->get_position();
        const int32_t i = Random::Range(-kProjectileAimSpread, kProjectileAimSpread);
        const int32_t j = Random::Range(-kProjectileAimSpread, kProjectileAimSpread);
        const Vector3 aim(player.x + float(i), player.y + float(j) + kProjectileAimRise, 0.0f);
        // Normalised so that distance does not change the pace. From (70, 16) to an aim point of
        // (100, 56) the offset (30, 40) has length 50 and gives (0.6, 0.8).
        const Vector3 toward = (aim - transform->get_position()).get_normalized();
        direction = Vector2(toward.x, toward.y);
    }
    if (NameIs(Text::kAnimatedProjectileName))
        PlayNamedState(animator, Text::kAnimatedProjectileState);
    float vx = 0.0f;
    if (physicsLaunch)
    {
        vx = Random::Range(launchSpeedXMin, launchSpeedXMax);
        // The draw overwrites launchSpeedY, which serves as the lower bound until then. With a
        // maximum of 0 or less the set value is used unchanged.
        if (launchSpeedYMax > 0.0f)
            launchSpeedY = Random::Range(launchSpeedY, launchSpeedYMax);
        // The range is written for an unmirrored object: 20 to 40 becomes -20 to -40 at a scale x
        // of -1.
        if (FacesLeft(transform) && body != nullptr)
            vx = -vx;
    }
    else
    {
        if (body == nullptr)
            return;
        // Without a physics launch the body keeps the horizontal velocity it already has, while
        // the vertical one is still replaced by launchSpeedY.
        vx = body->get_velocity().x;
    }
    body->set_velocity(Vector2(vx, launchSpeedY));
}

void Projectile::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->Translate(Vector3(direction.x * (speed * dt), direction.y * (speed * dt), 0.0f));
    // Each speed is tested separately, so one can have settled while the other still falls. A
    // deceleration of 0 leaves both as they are.
    if (deceleration != 0.0f)
    {
        if (speed > kProjectileSlowestSpeed)
            speed -= deceleration * dt;
        if (driftSpeed > kProjectileSlowestSpeed)
            driftSpeed -= deceleration * dt;
    }
    if (drift)
    {
        transform->Translate(Vector3(0.0f, driftSpeed * dt, 0.0f));
        // Comes on top of the glide along direction, which uses the same speed. A scale x of -1
        // drifts towards positive x, any other scale towards negative x.
        transform->Translate(Vector3(FacesLeft(transform) ? speed * dt : -speed * dt, 0.0f, 0.0f));
        if (fuseTime <= 0.0f && NameIs(Text::kDriftingProjectileName))
            PlayNamedState(animator, Text::kDriftEndState);
    }
    if (fuseTime > 0.0f)
        fuseTime -= dt;
    // Tested after the countdown, so a projectile set to explode with a fuse of 0 goes off in its
    // first Update.
    if (fuseTime <= 0.0f && explodeOnFuse)
    {
        // With this animator controller the end of the fuse plays a state in place of the
        // explosion, and the object stays.
        if (physicsLaunch && animator != nullptr && animator->get_runtimeAnimatorController() != nullptr &&
            animator->get_runtimeAnimatorController()->get_name() == Named(Text::kBombControllerName))
            PlayNamedState(animator, Text::kFuseOutState);
        else
        {
            Explode();
            return;
        }
    }
    // The bob is a step a frame, not scaled by the frame time.
    if (bob && FrameHasTime())
    {
        // A larger divisor gives a smaller bob: at the peak of the sine a divisor of 2 moves it
        // half a unit that frame. It has to be set to something other than 0 when bob is on.
        transform->Translate(Vector3(0.0f, std::sin(bobAngle) / bobDivisor, 0.0f));
        bobAngle += dt * kProjectileBobRate;
    }
}

void Projectile::SpawnAtPose(const Ref<GameObject>& prefab)
{
    SpawnHere(this, prefab);
}

void Projectile::Explode()
{
    if (explosionEffect != nullptr)
        SpawnAtPose(explosionEffect);
    GAME_RETURN_IF_GONE();
    ResetState();
    TolvaEngine::Object::Destroy(get_gameObject());
}

void Projectile::SetColliderEnabled(bool enabled)
{
    if (Ref<TolvaEngine::Collider2D> collider = GetComponent<TolvaEngine::Collider2D>(); collider != nullptr)
        collider->set_enabled(enabled);
}

// Undoes the inert state and the spent counters. Direction, bob angle and a drawn launchSpeedY
// stay as they are.
void Projectile::ResetState()
{
    if (body != nullptr)
        body->set_isKinematic(false);
    SetColliderEnabled(true);
    bounces = initialBounces;
    fuseTime = initialFuseTime;
    speed = initialSpeed;
    driftSpeed = initialDriftSpeed;
    if (spriteRenderer != nullptr)
    {
        spriteRenderer->set_color(normalColor);
        spriteRenderer->set_sprite(initialSprite);
        spriteRenderer->set_enabled(true);
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (FacesLeft(transform))
    {
        const Vector3 scale = transform->get_localScale();
        transform->set_localScale(Vector3(1.0f, scale.y, scale.z));
    }
}

// Hitting anything but ground or a foe is a bounce and does not use up the count. With bounces at
// 2, two hits on ground or foes are absorbed and the third breaks it.
void Projectile::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    Ref<System::String> tag = collision->get_gameObject()->get_tag();
    if (tag != Named(Text::kGroundTag) && tag != Named(Text::kFoeTag))
    {
        Bounce();
        return;
    }
    if (!breakOnImpact)
        return;
    if (bounces > 0)
    {
        --bounces;
        return;
    }
    Break(collision);
}

void Projectile::Bounce()
{
    if (bounceSound == nullptr)
        return;
    const Vector2 v = body->get_velocity();
    const float s = std::fabs(v.y) + std::fabs(v.x);
    // Speeds of 30 and 50 add up to 80 and give 0.2. From 100 on the cap of 0.25 holds, and below
    // 40 the volume is 0.
    float volume = s / kProjectileBounceVolumeDivisor;
    if (volume > kProjectileBounceVolumeCap)
        volume = kProjectileBounceVolumeCap;
    else if (volume < kProjectileBounceVolumeFloor)
        volume = 0.0f;
    if (audioSource != nullptr)
        audioSource->PlayOneShot(bounceSound, volume);
    // The dust limit is lower than the audible one, so a bounce with a speed sum of 30 raises dust
    // without a sound.
    if (s > kProjectileDustSpeed && explosionEffect != nullptr)
        SpawnAtPose(explosionEffect);
}

void Projectile::Break(const Ref<TolvaEngine::Collision2D>& collision)
{
    // Taken out of the physics simulation first, so the body makes no further contacts during the
    // break.
    body->set_simulated(false);
    if (String::IsNullOrEmpty(breakState))
    {
        if (breakSpriteHigh != nullptr)
        {
            // A running animator could write its own sprite over the break sprite.
            if (animator != nullptr)
                animator->set_enabled(false);
            const Vector3 own = get_transform()->get_position();
            const Vector3 other = collision->get_transform()->get_position();
            // Compares signed offsets from the struck object: 15 above and 6 to the right shows
            // the high sprite, 1 above and 10 to the right the low one. Without a low sprite the
            // high one is used.
            const bool high = breakSpriteLow == nullptr || own.y - other.y > own.x - other.x;
            GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(high ? breakSpriteHigh : breakSpriteLow);
        }
    }
    else if (animator != nullptr)
        animator->Play(TolvaEngine::Animator::StringToHash(breakState));
    if (breakSound != nullptr && soundsEnabled)
        PlayOwnOneShot(this, breakSound, kProjectileBreakVolume);
    GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(true);
    if (debrisPrefab != nullptr)
    {
        SpawnAtPose(debrisPrefab);
        GAME_RETURN_IF_GONE();
        if (debrisMode != 1)
        {
            Ref<GameObject> second = SpawnHere(this, debrisPrefab);
            GAME_RETURN_IF_GONE();
            secondDebris = second;
            Ref<TolvaEngine::Transform> secondTransform = second->get_transform();
            const Vector3 scale = secondTransform->get_localScale();
            secondTransform->set_localScale(Vector3(-scale.x, scale.y, scale.z));
        }
    }
    body->set_isKinematic(true);
    // Update keeps running after the break and moves the transform by these speeds, whatever the
    // body does.
    speed = 0.0f;
    driftSpeed = 0.0f;
    DisableCollider();
    Invoke(Named(Text::kAfterBreakMethod), kProjectileAfterBreakDelay);
    // An object with this name must also carry a BreakableBlock.
    if (NameIs(Text::kBreakableProjectileName))
        GetComponent<BreakableBlock>()->Break();
}

void Projectile::ExplodeIfNamed()
{
    // On an object with another name the call does nothing.
    if (NameIs(Text::kSelfExplodingProjectileName))
        Explode();
}

void Projectile::DisableCollider() { SetColliderEnabled(false); }

void Projectile::PlayEventSound()
{
    if (soundsEnabled && audioSource != nullptr)
        audioSource->PlayOneShot(eventSound, kProjectileEventVolume);
}

void Projectile::MakeKinematic() { body->set_isKinematic(true); }

// Lasts 20 seconds after the delay: 100 rounds of 0.1 seconds hidden and 0.1 seconds shown.
Ref<IEnumerator> Projectile::ProjectileBlink()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(blinkDelay);
    for (int32_t blinks = 0; blinks < kProjectileBlinkCount; ++blinks)
    {
        spriteRenderer->set_enabled(false);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kProjectileBlinkStep);
        spriteRenderer->set_enabled(true);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kProjectileBlinkStep);
    }
}
} // namespace Game
