/*
 * Runs in two states told apart by the watching flag: Watch casts a ray each frame until it meets
 * the player, then Slide moves the object until its speed crosses the stop threshold. The sign of
 * speed, settled once in Awake, carries the direction of travel, so Awake, Watch and Slide have to
 * agree on the facing. Nothing here sets watching again, so Slide keeps running after the charge.
 */
#include "game/actors/SightCharger.h"

#include "api/components/Component.h"
#include "api/physics2d/Physics2D.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kChargerSoundVolume = 0.5f;
// The sight: a ray this long from this far above the origin.
constexpr float kChargerSightRange = 60.0f;
constexpr float kChargerEyeHeight = 5.0f;
// The slide is over once the speed passes this.
constexpr float kChargerStopSpeed = 1.0f;
} // namespace

void SightCharger::Awake()
{
    animator = GetComponent<TolvaEngine::Animator>();
    // The x scale has to be exactly 1 or -1 by now: only -1 flips the signs here, while Watch and
    // Slide take anything but 1 as mirrored.
    if (ScaleX(get_transform()) == -1.0f)
    {
        speed = -speed;
        deceleration = -deceleration;
    }
}

void SightCharger::Update()
{
    if (watching)
        Watch();
    else
        Slide();
}

void SightCharger::Watch()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    const Vector2 direction = ScaleX(transform) != 1.0f ? Vector2(1.0f, 0.0f) : Vector2(-1.0f, 0.0f);
    const int32_t playerLayer = TolvaEngine::LayerMask::NameToLayer(Named(Text::kPlayerLayer));
    // Only the player's layer is in the mask, so colliders on other layers don't block the ray.
    // The tag check below then rejects other objects on that layer.
    const TolvaEngine::RaycastHit2D hit =
        TolvaEngine::Physics2D::Raycast(Vector2(p.x, p.y + kChargerEyeHeight), direction, kChargerSightRange, 1 << playerLayer);
    Ref<TolvaEngine::Collider2D> seen = hit.get_collider();
    if (seen == nullptr || !HasTag(seen->get_gameObject(), Text::kPlayerTag))
        return;
    PlayNamedState(animator, Text::kChargerChargeState);
    get_gameObject()->set_tag(Named(Text::kEnemyTag));
    PlayOwnOneShot(this, chargeSound, kChargerSoundVolume);
    watching = false;
}

void SightCharger::Slide()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // A mirrored charger's speed rises toward 0 and past it; an unmirrored one's falls.
    if (ScaleX(transform) != 1.0f)
    {
        if (speed > kChargerStopSpeed)
        {
            if (!stopped)
            {
                PlayNamedState(animator, Text::kChargerStopState);
                stopped = true;
            }
            return;
        }
    }
    else if (speed < kChargerStopSpeed)
    {
        // The speed is left alone from here on, so this branch is taken every frame; the flag
        // keeps the stop from starting over each time.
        if (!stopped)
        {
            PlayOwnOneShot(this, stopSound, kChargerSoundVolume);
            PlayNamedState(animator, Text::kChargerStopState);
            stopped = true;
        }
        return;
    }
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    // Moves by the speed from before this frame's loss: at speed 100, deceleration 50 and a frame
    // of 0.02 s it goes 2 units, then the speed is 99. A mirrored charger's negative speed turns
    // left into right.
    transform->Translate(Vector3::get_left() * (speed * frameTime));
    speed -= deceleration * frameTime;
}

void SightCharger::PlayEventSound(const Ref<TolvaEngine::AudioClip>& clip)
{
    // The charge and stop sounds don't pass through here, so they play off screen too.
    if (visible)
        PlayOwnOneShot(this, clip, kChargerSoundVolume);
}
} // namespace Game
