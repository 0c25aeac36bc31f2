/*
 * Update picks one movement a frame: Follow while a target is set and not ignored, otherwise Pace,
 * which needs a drop prefab; with neither, the enemy stands still. With a prefab, Follow clears
 * the target on arrival, and that hands control to Pace. Both use the same timer, for attacks in
 * Follow and for drops in Pace.
 */
#include "game/actors/TargetPacer.h"

#include "api/components/Camera.h"
#include "api/math/Vector2.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "game/actors/EnemySteps.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
constexpr float kTargetPacerClipVolume = 0.5f;
constexpr float kTargetPacerShakeMagnitude = 1.0f;
constexpr float kTargetPacerShakeDuration = 0.12f;
} // namespace

void TargetPacer::Update()
{
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    if (chaseTarget != nullptr && !ignoreTarget)
        Follow(frameTime);
    else if (dropPrefab != nullptr)
        Pace(frameTime);
}

void TargetPacer::Follow(float frameTime)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 own = transform->get_position();
    const float targetX = chaseTarget->get_position().x;
    // Both points carry the enemy's own y, so only x changes. MoveTowards does not overshoot: with
    // a step of 0.2 and 0.15 left it returns the target itself, which lets the exact comparison
    // below succeed.
    const Vector2 moved = Vector2::MoveTowards(Vector2(own.x, own.y), Vector2(targetX, own.y), speed * frameTime);
    transform->set_position(Vector3(moved.x, moved.y, own.z));
    if (dropPrefab != nullptr)
    {
        // Pacing begins in the next frame, once the target's x is met exactly.
        if (moved.x == targetX)
            chaseTarget = nullptr;
        // The timer does not run on the way to pacing.
        return;
    }
    dropTimer += frameTime;
    if (dropTimer > dropInterval)
    {
        PlayNamedState(animator, Text::kTargetPacerAttackState);
        dropTimer = 0.0f;
    }
}

void TargetPacer::Pace(float frameTime)
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    // A scale x of exactly 1 walks toward -x in the pacer's own space.
    const float step = speed * frameTime;
    transform->Translate(Vector3::get_left() * (ScaleX(transform) == 1.0f ? step : -step));
    if (turnProbe != nullptr)
    {
        // Each wall under the probe turns the pacer once: two leave it as it was.
        const int walls = ProbeTouchCount(turnProbe, {Text::kGroundTag, Text::kPlatformTag});
        for (int i = 0; i < walls; ++i)
            FlipScaleX(transform);
    }
    dropTimer += frameTime;
    if (dropTimer > dropInterval)
    {
        // Set to zero, not lowered by the interval: the time past it is dropped, so a cycle can
        // last up to a frame longer.
        dropTimer = 0.0f;
        SpawnHere(this, dropPrefab);
    }
}

void TargetPacer::PlayClip(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kTargetPacerClipVolume); }

void TargetPacer::ShakeCamera()
{
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kTargetPacerShakeMagnitude, kTargetPacerShakeDuration);
}
} // namespace Game
