/*
 * Walks until an animation event sets throw mode, which this class does not clear, and from then
 * on only serves throw requests. Walking direction is read from the scale, so a turn mirrors the
 * scale and leaves the speed's sign alone. In throw mode two flags work together: one is the
 * request that the animation keeps writing, the other remembers that the current toss has already
 * thrown.
 */
#include "game/actors/PatrolThrower.h"

#include <cmath>

#include "api/objects/Object.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kThrowerSoundVolume = 0.25f;
// The bob's sine advances this many radians a second.
constexpr float kThrowerBobRate = 2.0f;
// Throws leave from this far ahead and above, at this speed forward and up.
constexpr float kThrowerHandAhead = 12.0f;
constexpr float kThrowerHandRise = 20.0f;
constexpr float kThrowerThrowSpeed = 40.0f;
constexpr int kThrowerBurstPieces = 3;
} // namespace

void PatrolThrower::Start()
{
    if (animator == nullptr)
        animator = GetComponent<TolvaEngine::Animator>();
}

void PatrolThrower::OnBecameVisible()
{
    visible = true;
    // An animator that was switched off starts when the enemy is first seen; leaving the screen
    // does not switch it off again.
    if (!animator->get_enabled())
        animator->set_enabled(true);
}

void PatrolThrower::Update()
{
    if (!visible)
        return;
    if (throwMode)
        Throw();
    else
        Walk();
}

void PatrolThrower::Walk()
{
    if (probe == nullptr)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // Each tagged collider under the probe turns the enemy once: two leave it as it was.
    Ref<cilnat::Array<Ref<TolvaEngine::Collider2D>>> found = TolvaEngine::Physics2D::OverlapPointAll(Planar(probe->get_position()));
    for (const Ref<TolvaEngine::Collider2D>& collider : found)
    {
        Ref<GameObject> other = collider->get_gameObject();
        if (HasTag(other, Text::kGroundTag) || HasTag(other, Text::kPlatformTag) || HasTag(other, Text::kFoeTag))
            FlipScaleX(transform);
    }
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    // Read after the turns above, so this frame's step already goes the new way. Scale x 1 walks
    // left; at speed 30, a frame of 0.02 seconds moves it 0.6.
    const Vector3 forward = ScaleX(transform) == 1.0f ? Vector3::get_left() : Vector3::get_right();
    transform->Translate(forward * (speed * frameTime));
    if (bob && FrameHasTime())
    {
        // A step a frame, whatever the frame time.
        transform->Translate(Vector3(0.0f, std::sin(bobAngle) / bobDivisor, 0.0f));
        // The angle does follow time: one full cycle takes 2π / 2, about 3.1 seconds.
        bobAngle += frameTime * kThrowerBobRate;
    }
}

void PatrolThrower::Throw()
{
    // A frame without a request marks the end of a toss and lets the next request throw.
    if (!throwNow)
    {
        requestServed = false;
        return;
    }
    // If the animation holds the request for three frames, the first throws, the next two are
    // dropped here, and the following frame without it rearms the throw.
    if (requestServed)
    {
        throwNow = false;
        return;
    }
    if (projectilePrefab == nullptr)
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    const bool towardPositive = ScaleX(transform) != 1.0f;
    const float ahead = towardPositive ? kThrowerHandAhead : -kThrowerHandAhead;
    Ref<GameObject> thrown =
        TolvaEngine::Object::Instantiate(projectilePrefab, Vector3(p.x + ahead, p.y + kThrowerHandRise, p.z), transform->get_rotation());
    // With no copy made, the request stays open and is tried again next frame.
    if (IsGone(this) || thrown == nullptr)
        return;
    if (towardPositive)
    {
        Ref<TolvaEngine::Transform> thrownTransform = thrown->get_transform();
        const Vector3 s = thrownTransform->get_localScale();
        // Mirrors the copy by its own scale, so its size is kept: (2, 2, 1) becomes (-2, 2, 1).
        thrownTransform->set_localScale(Vector3(-s.x, s.y, s.z));
    }
    // Equal speeds forward and up launch it at 45 degrees.
    thrown->GetComponent<TolvaEngine::Rigidbody2D>()->set_velocity(Vector2(towardPositive ? kThrowerThrowSpeed : -kThrowerThrowSpeed,
                                                                          kThrowerThrowSpeed));
    lastProjectile = thrown;
    throwNow = false;
    requestServed = true;
}

void PatrolThrower::Burst()
{
    if (burstPrefab != nullptr)
        SpawnCopiesHere(this, burstPrefab, kThrowerBurstPieces);
}

void PatrolThrower::PlaySound(Ref<TolvaEngine::AudioClip> clip)
{
    // Clips requested while the enemy is off screen are dropped, not delayed.
    if (visible)
        audioSource->PlayOneShot(clip, kThrowerSoundVolume);
}
} // namespace Game
