/*
 * Moves the character to its landing point in a coroutine that also raises the global time scale,
 * and chains the landing effects and the debris rain from the end of that move. Start launches the
 * move and the trail side by side; the two share trail and trailRunning, through which the landing
 * stops a trail that is still going. The landing comes from elapsed time, not from touching the
 * ground.
 */
#include "game/actors/SlowMotionEntrance.h"

#include "api/components/Camera.h"
#include "api/math/Mathf.h"
#include "api/math/Quaternion.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/camera/ShakeEffect.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::GameObject;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
constexpr float kEntranceSlowMotion = 0.25f;
constexpr float kEntranceShakeMagnitude = 2.0f;
constexpr float kEntranceShakeDuration = 0.5f;
constexpr float kEntranceVolume = 0.5f;
constexpr float kEntranceAfterLandingPause = 1.0f;
constexpr float kEntranceAfterLandingDrop = 64.0f;
constexpr float kTrailPause = 0.12f;
constexpr int32_t kTrailEffects = 7;
constexpr int32_t kTrailSpread = 16;
constexpr int32_t kTrailRise = 32;
constexpr float kRainDelay = 6.0f;
constexpr int32_t kRainDrops = 30;
// Drops fall from this high, up to this far behind the character.
constexpr float kRainHeight = 110.0f;
constexpr int32_t kRainReach = 170;
// The pause shrinks by the step per drop from the first, down to the floor.
constexpr float kRainFirstPause = 1.0f;
constexpr float kRainPauseStep = 0.05f;
constexpr float kRainPauseFloor = 0.4f;
constexpr float kRainPauseCeiling = 2.0f;
} // namespace

void SlowMotionEntrance::Start()
{
    // The move runs up to its first yield inside this call. It yields at least once before
    // landing, so trail is assigned by the time the landing reads it.
    StartCoroutine(EntranceMove(landingPoint.x, landingPoint.y));
    GAME_RETURN_IF_GONE();
    trail = EntranceTrail();
    trailRunning = true;
    StartCoroutine(trail);
    GAME_RETURN_IF_GONE();
    // Replaces the scale the move's first step has just set; the move takes over again from its
    // next step.
    TolvaEngine::Time::set_timeScale(kEntranceSlowMotion);
}

void SlowMotionEntrance::OnCollisionEnter2D(Ref<TolvaEngine::Collision2D> collision)
{
    if (collision->get_gameObject()->get_tag() == Named(Text::kGroundTag))
        PlayNamedState(animator, Text::kGroundContactState);
}

Ref<IEnumerator> SlowMotionEntrance::EntranceMove(float targetX, float targetY)
{
    float elapsed = 0.0f;
    const float duration = 1.0f;
    const Vector3 startPosition = get_transform()->get_position();
    do
    {
        elapsed += TolvaEngine::Time::get_smoothDeltaTime();
        const float t = elapsed / duration;
        const float t3 = t * t * t;
        Ref<TolvaEngine::Transform> transform = get_transform();
        const float y = transform->get_position().y;
        // The two axes are written in turn, each keeping the other's current value, because they
        // use different curves. At t = 0.5, t3 is 0.125: from (409, 15) to (609, -49), x is
        // halfway at 509 while y has dropped only 8 of its 64 units, to 7. Lerp holds t at 1, so a
        // last step that overshoots still ends on the target. Both writes set z to 0.
        transform->set_position(Vector3::Lerp(Vector3(startPosition.x, y, 0.0f), Vector3(targetX, y, 0.0f), t));
        const float x = transform->get_position().x;
        transform->set_position(Vector3::Lerp(Vector3(x, startPosition.y, 0.0f), Vector3(x, targetY, 0.0f), t3));
        // The elapsed time is itself scaled, so the one second of the move lasts about 1.85 s in
        // real time.
        TolvaEngine::Time::set_timeScale(TolvaEngine::Mathf::Lerp(kEntranceSlowMotion, 1.0f, t));
        co_yield nullptr;
    } while (elapsed < 1.0f);

    // The time scale is global and this move is what restores it, so the move has to run to its
    // end for the game to return to normal speed.
    TolvaEngine::Time::set_timeScale(1.0f);
    TolvaEngine::Camera::get_main()->GetComponent<ShakeEffect>()->Shake(kEntranceShakeMagnitude, kEntranceShakeDuration);
    GAME_CO_RETURN_IF_GONE();
    // The trail's seven pauses add up to 0.84 s, so it has usually ended by itself; long frames
    // can stretch it past the landing, and then it is cut off here.
    if (trailRunning)
        StopCoroutine(trail);
    trailRunning = false;
    PlayNamedState(animator, Text::kEntranceLandingState);
    audioSource->PlayOneShot(landingSound, kEntranceVolume);
    TolvaEngine::Object::Instantiate(landingEffect, get_transform()->get_position(), TolvaEngine::Quaternion::get_identity());
    GAME_CO_RETURN_IF_GONE();
    StartCoroutine(Named(Text::kDebrisRainMethod));
    GAME_CO_RETURN_IF_GONE();
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kEntranceAfterLandingPause);
    // Read again after the pause, since the character may have moved since it landed.
    const Vector3 p = get_transform()->get_position();
    TolvaEngine::Object::Instantiate(afterLandingPrefab, Vector3(p.x, p.y - kEntranceAfterLandingDrop, 0.0f),
                                     TolvaEngine::Quaternion::get_identity());
}

Ref<IEnumerator> SlowMotionEntrance::EntranceTrail()
{
    int32_t count = 0;
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kTrailPause);
    while (true)
    {
        const Vector3 p = get_transform()->get_position();
        // The upper bound of an integer range is excluded: x varies from -16 to 15 and y from 0 to
        // 31.
        const int32_t i = Random::Range(-kTrailSpread, kTrailSpread);
        const int32_t j = Random::Range(0, kTrailRise);
        TolvaEngine::Object::Instantiate(trailEffect, Vector3(p.x + float(i), p.y + float(j), 0.0f), TolvaEngine::Quaternion::get_identity());
        GAME_CO_RETURN_IF_GONE();
        if (++count >= kTrailEffects)
            break;
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kTrailPause);
    }
    trailRunning = false;
}

Ref<IEnumerator> SlowMotionEntrance::DebrisRain()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kRainDelay);
    int32_t count = 0;
    while (true)
    {
        Ref<cilnat::Array<Ref<GameObject>>> prefabs = debrisPrefabs;
        // The array needs at least one prefab, as an empty one leaves no valid index to pick.
        const int32_t pick = Random::Range(0, prefabs->Length());
        const Vector3 p = get_transform()->get_position();
        const int32_t i = Random::Range(-kRainReach, 0);
        Ref<GameObject> lastDebris =
            TolvaEngine::Object::Instantiate((*prefabs)[pick], Vector3(p.x + float(i), p.y + kRainHeight, 0.0f), get_transform()->get_rotation());
        GAME_CO_RETURN_IF_GONE();
        Ref<System::String> name = lastDebris->get_name();
        // The name is the spawned copy's, not the prefab's. These two kinds are made dynamic so
        // that physics moves them, and both need a Rigidbody2D; other debris keeps its prefab's
        // setup.
        if (name == Named(Text::kLooseDebrisFirst) || name == Named(Text::kLooseDebrisSecond))
            lastDebris->GetComponent<TolvaEngine::Rigidbody2D>()->set_isKinematic(false);
        // Drop 0 is followed by 1 s, drop 1 by 0.95 s, and from drop 12 on the floor of 0.4 s
        // holds. The thirtieth drop comes about 15.5 s after the first. The ceiling has no effect
        // with these constants, as the pause starts at 1 and falls.
        const float pause = TolvaEngine::Mathf::Clamp(kRainFirstPause - kRainPauseStep * float(count), kRainPauseFloor, kRainPauseCeiling);
        co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(pause);
        if (++count >= kRainDrops)
            co_return;
    }
}
} // namespace Game
