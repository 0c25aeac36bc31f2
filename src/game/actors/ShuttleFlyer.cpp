#include "game/actors/ShuttleFlyer.h"

#include <cmath>
#include <numbers>

#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "cilnat/Coroutine.h"
#include "game/actors/EnemySteps.h"
#include "game/actors/StompBoss.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::GameObject;
using TolvaEngine::Vector3;

namespace
{
constexpr int32_t kShuttleFastMode = 1;
constexpr int32_t kShuttleSlowMode = 0;
// Flight time gained per second of smoothed frame time: the fast flight takes about 0.5 s,
// the slow one about 8.3 s.
constexpr float kShuttleFastRate = 2.0f;
constexpr float kShuttleSlowRate = 0.12f;
constexpr float kShuttleFlightDuration = 1.0f;
constexpr float kShuttleSpeedFactor = 3.0f;
constexpr float kShuttleFirstAttackDelay = 2.5f;
constexpr float kShuttleAttackInterval = 3.5f;
constexpr float kShuttleRemoveDelay = 1.0f;
constexpr float kShuttleClipVolume = 0.5f;
} // namespace

void ShuttleFlyer::Start()
{
    pointA = GameObject::Find(Named(Text::kShuttleFirstPoint))->get_transform();
    pointB = GameObject::Find(Named(Text::kShuttleSecondPoint))->get_transform();
    const Vector3 own = get_transform()->get_position();
    flightRoutine = StartCoroutine(FlyTo(kShuttleFastMode, Vector3(own.x, pointB->get_position().y, 0.0f)));
    GAME_RETURN_IF_GONE();
    Invoke(Named(Text::kShuttleAttackMethod), kShuttleFirstAttackDelay);
}

Ref<System::Collections::IEnumerator> ShuttleFlyer::FlyTo(int32_t mode, Vector3 target)
{
    const Vector3 start = get_transform()->get_position();
    Vector3 previous = start;
    float elapsed = 0.0f;
    const float rate = mode == kShuttleFastMode ? kShuttleFastRate : kShuttleSlowRate;
    while (elapsed < 1.0f)
    {
        // The smoothed frame time fades out only over some frames after the game pauses: a
        // frame with no time in it takes no step.
        if (FrameHasTime())
        {
            elapsed += TolvaEngine::Time::get_smoothDeltaTime() * rate;
            const float t = elapsed / kShuttleFlightDuration;
            // Past t = 1 both curves fall back a little below 1: the flight then ends just short
            // of its target, and the next one aims at its own point again.
            const float s = mode == kShuttleFastMode ? std::sin(t * std::numbers::pi_v<float> * 0.5f) : t * t * (3.0f - 2.0f * t);
            const Vector3 at = Vector3::Lerp(start, target, s);
            get_transform()->set_position(at);
            if (speedAnimator != nullptr)
                speedAnimator->SetFloat(Named(Text::kFlyingSpeedParameter), (at.get_magnitude() - previous.get_magnitude()) * kShuttleSpeedFactor);
            previous = at;
        }
        co_yield nullptr;
    }
    audioSource->PlayOneShot(arrivalSound, kShuttleClipVolume);
    FlyToFarPoint();
}

void ShuttleFlyer::FlyToFarPoint()
{
    const float x = get_transform()->get_position().x;
    const bool nearerA = std::fabs(x - pointA->get_position().x) < std::fabs(x - pointB->get_position().x);
    const Vector3 destination = (nearerA ? pointB : pointA)->get_position();
    flightRoutine = StartCoroutine(FlyTo(kShuttleSlowMode, destination));
}

void ShuttleFlyer::Attack()
{
    PlayNamedState(bodyAnimator, Text::kShuttleAttackState);
    Invoke(Named(Text::kShuttleAttackMethod), kShuttleAttackInterval);
}

void ShuttleFlyer::Die()
{
    TolvaEngine::Object::Destroy(carriedObject);
    if (flightRoutine != nullptr)
        StopCoroutine(flightRoutine);
    CancelInvoke();
    bodyAnimator->set_enabled(false);
    Ref<StompBoss> boss = GameObject::Find(Named(Text::kStompBossObjectName))->GetComponent<StompBoss>();
    boss->minionCount -= 1;
    TolvaEngine::Object::Destroy(get_gameObject(), kShuttleRemoveDelay);
}

void ShuttleFlyer::PlayClip(Ref<TolvaEngine::AudioClip> clip) { audioSource->PlayOneShot(clip, kShuttleClipVolume); }
} // namespace Game
