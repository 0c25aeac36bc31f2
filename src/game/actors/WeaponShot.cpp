/*
 * Drives one fired shot from spawn to removal, by one of two ways of moving: a velocity given to
 * its rigid body, or a shift of its transform each frame. Start picks the way from the shot's
 * flags, plays the fire sound and spawns the extra shots. Update then ages the shot, expires it
 * past its lifetime and moves it through Fly. A charged shot gets no velocity in Start and waits
 * for Release to throw it. Release, ResetShot and EjectCasing use components taken in Start or by
 * OwnBody, and dormant shots skip Update altogether.
 */
#include "game/actors/WeaponShot.h"

#include <cmath>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Quaternion;
using TolvaEngine::Random;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kShotFireVolume = 0.5f;
constexpr float kShotPhysicalFireVolume = 0.25f;
constexpr float kShotSoundVolume = 0.5f;
// Physical shots draw above the level while they fly, and above that once they expire.
constexpr int32_t kShotFlightSortingOrder = 8;
constexpr int32_t kShotExpiredSortingOrder = 9;
constexpr float kShotWobbleWidth = 10.0f;
// The charge phase turns four times a second.
constexpr float kShotChargeRate = 4.0f;
// A spread shot adds these turns to its own, in this order.
constexpr float kShotSpreadAngles[] = {10.0f, 20.0f, -10.0f, -20.0f};
constexpr float kShotExpiryDelay = 0.05f;
// A charged shot's release: the wobble rate, the sideways and upward speeds and the gravity.
constexpr float kShotReleaseWobbleRate = 6.0f;
constexpr float kShotReleaseUpwardWobble = 50.0f;
constexpr float kShotReleaseSidewaysWobble = 10.0f;
constexpr float kShotReleaseSideways = 100.0f;
constexpr float kShotReleaseRise = 120.0f;
constexpr float kShotReleaseGravity = 20.0f;

float Frac(float value) { return value - std::floor(value); }
} // namespace

// Reads a quaternion component, not an angle: half a turn about the y axis gives 1, while a turn
// about z alone leaves it 0, so a tilted shot still counts as facing right.
bool WeaponShot::FacesLeft() { return get_transform()->get_rotation().y != 0.0f; }

Ref<TolvaEngine::Rigidbody2D> WeaponShot::OwnBody()
{
    if (body == nullptr)
        body = GetComponent<TolvaEngine::Rigidbody2D>();
    return body;
}

void WeaponShot::SpawnAtPose(const Ref<GameObject>& prefab)
{
    SpawnHere(this, prefab);
}

void WeaponShot::Start()
{
    spriteRenderer = GetComponent<TolvaEngine::SpriteRenderer>();
    animator = GetComponent<TolvaEngine::Animator>();
    audioSource = GetComponent<TolvaEngine::AudioSource>();
    body = GetComponent<TolvaEngine::Rigidbody2D>();
    // Taken before the random variation and any speed factor, so it keeps the configured speed.
    baseSpeed = speed;
    body->set_isKinematic(false);
    const float t = TolvaEngine::Time::get_time();
    if (isCharged)
    {
        // Set before the sound is played, so a charged shot is heard at the physical volume. The
        // phase below is the fraction of four times the clock: at 10.3 s, 41.2 gives 0.2.
        isPhysical = true;
        animator->SetFloat(Named(Text::kChargePhaseParameter), Frac(kShotChargeRate * t));
    }
    else if (isLobbed)
        Launch();
    else if (isPhysical)
    {
        spriteRenderer->set_sortingOrder(kShotFlightSortingOrder);
        // Between -10 and 10 depending on the moment of firing, so successive shots drift apart;
        // it goes across the flight direction, sideways for a rising shot and vertically for a
        // sideways one.
        wobble = std::sin(t * wobbleFrequency) * kShotWobbleWidth;
        if (sidewaysLaunch == nullptr)
            body->set_velocity(Vector2(wobble, speed));
        else
            body->set_velocity(Vector2(FacesLeft() ? -speed : speed, wobble));
    }
    audioSource->PlayOneShot(fireSound, isPhysical ? kShotPhysicalFireVolume : kShotFireVolume);
    if (dormant)
        return;
    if (speedVariation >= 1)
    {
        // Shifts the speed by at most half the variation: 4 gives a shift within -2 and 2. The
        // body's velocity was set above, so only movement through Fly feels it.
        speedVariationApplied = Random::Range(-(speedVariation / 2), speedVariation / 2);
        speed += float(speedVariationApplied);
    }
    Ref<TolvaEngine::Transform> transform = get_transform();
    const float z = transform->get_eulerAngles().z;
    if (randomRotation)
    {
        rotationOffset = Random::Range(-rotationRangeDown, rotationRangeUp);
        transform->set_rotation(Quaternion::Euler(0.0f, 0.0f, z + rotationOffset));
    }
    else if (spreadShot)
    {
        // This shot keeps its own angle, so five fly in all: at 90 degrees the others take 100,
        // 110, 80 and 70.
        for (float turn : kShotSpreadAngles)
        {
            TolvaEngine::Object::Instantiate(extraShot, transform->get_position(), Quaternion::Euler(0.0f, 0.0f, z + turn));
            GAME_RETURN_IF_GONE();
        }
    }
    else if (multiShot && multiShotCount >= 1)
    {
        for (int32_t i = 0; i < multiShotCount; ++i)
        {
            TolvaEngine::Object::Instantiate(extraShot, transform->get_localPosition(), transform->get_rotation());
            GAME_RETURN_IF_GONE();
        }
    }
}

void WeaponShot::Launch()
{
    // The player launches a shot right after making it, before its Start has taken the body.
    if (OwnBody() == nullptr)
        return;
    const float forward =
        FacesLeft() ? Random::Range(-launchForwardMin, -launchForwardMax) : Random::Range(launchForwardMin, launchForwardMax);
    const float upward = Random::Range(launchUpMin, launchUpMax);
    body->set_velocity(Vector2(forward, upward));
    // The sprite is mirrored by the drawn direction, and any other scale is replaced by 1.
    get_transform()->set_localScale(Vector3(forward > 0.0f ? 1.0f : -1.0f, 1.0f, 1.0f));
}

void WeaponShot::Update()
{
    if (dormant)
        return;
    const float dt = TolvaEngine::Time::get_deltaTime();
    if (isLive)
    {
        age += dt;
        // The age is not reset when an animated expiry begins, so Expire is called again each
        // frame until the shot is gone. A shot showing its hit state is left to finish it.
        if (age >= lifetime && !animator->GetCurrentAnimatorStateInfo(0).IsName(Named(Text::kShotHitState)))
        {
            Expire();
            GAME_RETURN_IF_GONE();
        }
        Fly(dt);
        GAME_RETURN_IF_GONE();
    }
    else if (isEmitter)
    {
        age += dt;
        if (age >= lifetime && !hasHit)
            Invoke(Named(Text::kShotExpiryMethod), kShotExpiryDelay);
    }
    // Also reached by a sideways charged shot after Release, which marks it as lobbed.
    if (isLobbed && !isEmitter)
        animator->SetFloat(Named(Text::kVerticalSpeedParameter), body->get_velocity().y);
}

// Shots that are not physical, or that blink, only change animation state here; the rest are
// destroyed at once.
void WeaponShot::Expire()
{
    if (!isPhysical)
    {
        PlayNamedState(animator, Text::kShotExpireState);
        return;
    }
    spriteRenderer->set_sortingOrder(kShotExpiredSortingOrder);
    if (!blinkAtEnd)
    {
        DestroyShot();
        return;
    }
    // Repeated calls alternate the two states every half second of game time: 12.3 s picks the
    // first, 12.7 s the other.
    PlayNamedState(animator, Frac(TolvaEngine::Time::get_time()) < 0.5f ? Text::kShotBlinkState : Text::kShotBlinkAltState);
}

// The first matching kind wins: rocket, emitter, then plain. A physical shot that is neither is
// not shifted, as its body already carries it.
void WeaponShot::Fly(float dt)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (isRocket)
    {
        transform->Translate(Vector3(speed * dt, 0.0f, 0.0f));
        // The timer restarts from the full interval, so emissions are never closer than that. The
        // rocket moves before it gains speed, so the gain shows in the next frame.
        emissionTimer -= dt;
        if (emissionTimer <= 0.0f)
        {
            SpawnAtPose(emission);
            GAME_RETURN_IF_GONE();
            emissionTimer = emissionInterval;
        }
        // The gain may carry the speed past the limit for one frame.
        if (speed < maxSpeed)
            speed += acceleration * dt;
        else
            speed = maxSpeed;
    }
    else if (isEmitter)
    {
        emissionTimer -= dt;
        if (emissionTimer <= 0.0f)
        {
            Ref<TolvaEngine::Transform> emitted = emission->get_transform();
            SpawnHere(this, emitted);
            GAME_RETURN_IF_GONE();
            emissionTimer = emissionInterval;
        }
    }
    else if (!isPhysical)
        transform->Translate(Vector3(speed * dt, 0.0f, 0.0f));
}

void WeaponShot::EjectCasing()
{
    if (casing == nullptr || (!isPhysical && !isLobbed))
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    Ref<GameObject> shell = SpawnHere(this, casing);
    GAME_RETURN_IF_GONE();
    Vector2 velocity;
    if (isPhysical)
    {
        // A physical shot's casing draws its own throw along the facing direction, while a lobbed
        // shot's takes half the shot's velocity: (10, 20) becomes (5, 10). Physical is tested
        // first when both flags are set. The casing must carry a rigid body.
        const float forward = TolvaEngine::Mathf::Sign(transform->get_localScale().x) * Random::Range(launchForwardMin, launchForwardMax);
        velocity = Vector2(forward, Random::Range(launchUpMin, launchUpMax));
    }
    else
        velocity = OwnBody()->get_velocity() * 0.5f;
    shell->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(velocity);
}

void WeaponShot::Release()
{
    if (isCharged)
    {
        wobble = std::sin(kShotReleaseWobbleRate * TolvaEngine::Time::get_time());
        TolvaEngine::Debug::Log(cilnat::Box(wobble));
        Ref<TolvaEngine::Transform> transform = get_transform();
        if (sidewaysLaunch == nullptr)
        {
            // The sine lies between -1 and 1, so the sideways part is between -50 and 50 with a
            // fixed rise of 120. The other branch gives 90 to 110 sideways, turned left when the x
            // scale is not 1.
            body->set_velocity(Vector2(wobble * kShotReleaseUpwardWobble, kShotReleaseRise));
            if (body->get_velocity().x < 0.0f)
                transform->set_localScale(Vector3(-1.0f, 1.0f, 1.0f));
        }
        else
        {
            const float sideways = wobble * kShotReleaseSidewaysWobble + kShotReleaseSideways;
            body->set_velocity(Vector2(transform->get_localScale().x != 1.0f ? -sideways : sideways, kShotReleaseRise));
            isLobbed = true;
        }
    }
    body->set_isKinematic(false);
    // From now on Expire plays the expiry state instead of destroying or blinking, and Fly may
    // shift the shot on top of its body's motion.
    isPhysical = false;
    body->set_gravityScale(kShotReleaseGravity);
}

void WeaponShot::ResetShot()
{
    spriteRenderer->set_sprite(restSprite);
    body->set_simulated(true);
    // The age stays as it was, so a shot already past its lifetime can expire right after the
    // reset.
    hasHit = false;
}

void WeaponShot::ApplySpeedFactor()
{
    // Zero means no factor, not a standstill. Calls add up: a factor of 0.5 applied twice leaves a
    // quarter of the speed. A velocity already given to the body is unaffected.
    if (speedFactor == 0.0f)
        return;
    TolvaEngine::Debug::Log(cilnat::Box(speedFactor * speed));
    speed *= speedFactor;
}

void WeaponShot::PlayShotSound() { audioSource->PlayOneShot(shotSound, kShotSoundVolume); }

void WeaponShot::Vanish() { TolvaEngine::Object::Destroy(get_gameObject()); }

void WeaponShot::DestroyShot()
{
    // Destruction takes effect at the end of the frame; the zeroed age keeps the lifetime test
    // from passing again before then.
    age = 0.0f;
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
