/*
 * A hit frees the body, turns and pushes it, scatters effects and starts the hit state, then
 * clears the hittable flag so that later hits do nothing. SoundOff reads the same flag: before a
 * hit it just mutes the target, after one it also deactivates the object. PickIdle works apart
 * from this, on the last index and a running count of repeats.
 */
#include "game/demos/HittableTarget.h"

#include "api/math/Random.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/transforms/Transform.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector2;
using TolvaEngine::Vector3;

namespace
{
// Idle variants drawn from [1, 4); after this many repeats a repeated pick moves up one.
constexpr int32_t kTargetFirstIdle = 1;
constexpr int32_t kTargetIdleEnd = 4;
constexpr int32_t kTargetRepeatsAllowed = 4;
constexpr float kTargetHitVolume = 0.05f;
} // namespace

bool HittableTarget::Scatter(const Ref<TolvaEngine::GameObject>& prefab)
{
    SpawnHere(this, prefab);
    return !IsGone(this);
}

void HittableTarget::OnHit(float hitterX)
{
    if (!hittable)
        return;
    // Forces do not move a kinematic body, so this has to come before the push.
    body->set_isKinematic(false);
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (hitterX < transform->get_position().x)
    {
        transform->set_localScale(Vector3(-1.0f, 1.0f, 0.0f));
        body->AddForce(Vector2(1.0f, 0.0f) * knockForce);
    }
    else
    {
        transform->set_localScale(Vector3(1.0f, 1.0f, 0.0f));
        body->AddForce(Vector2(-1.0f, 0.0f) * knockForce);
    }
    // The scripts of a spawned copy can remove the target, so the first failed check skips the
    // remaining copies and the state change.
    if (!Scatter(burstPrefab) || !Scatter(burstPrefab) || !Scatter(debrisPrefab))
        return;
    PlayNamedState(animator, Text::kTargetHitState);
    hittable = false;
}

void HittableTarget::PickIdle()
{
    int32_t pick = TolvaEngine::Random::Range(kTargetFirstIdle, kTargetIdleEnd);
    if (pick == lastIdleIndex)
    {
        // With four repeats already counted, drawing 3 after 3 raises the count to 5 and plays 4,
        // one past the drawn range.
        repeatCount += 1;
        if (repeatCount > kTargetRepeatsAllowed)
            pick += 1;
    }
    animator->SetInteger(Named(Text::kTargetIdleParameter), pick);
    lastIdleIndex = pick;
}

void HittableTarget::SoundOff()
{
    soundOn = false;
    if (!hittable)
        get_gameObject()->SetActive(false);
}

void HittableTarget::PlayHitSound()
{
    if (soundOn)
        audioSource->PlayOneShot(hitClip, kTargetHitVolume);
}

void HittableTarget::SpawnBurst() { Scatter(burstPrefab); }
} // namespace Game
