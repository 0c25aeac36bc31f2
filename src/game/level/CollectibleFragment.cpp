/*
 * Moves fragments by coroutines and counts them in at their collector. The collector's Start links
 * each fragment back to it; a fragment's Update then turns a launch request into a rise, and the
 * end of that move sets the flag that lets Update begin the flight. On reaching the collector's
 * position the fragment reports in and is destroyed, and the report that brings the count to zero
 * starts the burst.
 */
#include "game/level/CollectibleFragment.h"

#include <cmath>
#include <numbers>

#include "api/logging/Debug.h"
#include "api/math/Mathf.h"
#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/time/YieldInstructions.h"
#include "api/transforms/Transform.h"
#include "cilnat/Coroutine.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;
using System::Collections::IEnumerator;
using TolvaEngine::Vector3;

namespace
{
constexpr float kFragmentRise = 16.0f;
constexpr float kFragmentMoveDuration = 1.0f;
constexpr float kFragmentSpinDegrees = 720.0f;
constexpr int32_t kFragmentBurstHalfWidth = 8;
constexpr int32_t kFragmentBurstHalfHeight = 16;
constexpr float kFragmentBurstInterval = 0.2f;

// A quarter of a sine wave: 0 at 0, about 0.71 at 0.5 and 1 at 1. Callers pass seconds straight
// in, which works as a share because the move lasts exactly one second.
float FragmentEaseOut(float t) { return std::sin(t * std::numbers::pi_v<float> * 0.5f); }
} // namespace

void CollectibleFragment::Update()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (launchRequested && body != nullptr)
    {
        // Takes the body out of the physics simulation, leaving the position and rotation to the
        // two coroutines.
        body->set_simulated(false);
        StartCoroutine(FragmentSpin());
        const Vector3 p = transform->get_position();
        StartCoroutine(FragmentMoveTo(p.x, p.y + kFragmentRise, p.z));
        return;
    }
    if (!flyingToCollector || collector == nullptr)
        return;
    // A frame with no time in it starts no move: the moves it started would pile up over a pause.
    if (FrameHasTime())
    {
        const Vector3 home = collector->get_transform()->get_position();
        // A new move starts in every such frame, aimed at where the collector is now, so the
        // flight follows a collector that moves.
        StartCoroutine(FragmentMoveTo(home.x, home.y, home.z));
        GAME_RETURN_IF_GONE();
    }
    if (!(transform->get_position() == collector->get_transform()->get_position()))
        return;
    collector->FragmentArrived();
    TolvaEngine::Object::Destroy(get_gameObject());
}

Ref<IEnumerator> CollectibleFragment::FragmentMoveTo(float x, float y, float z)
{
    // Clears the request that started the rise, so that Update does not start another one from it.
    launchRequested = false;
    float elapsed = 0.0f;
    // Each move keeps its own start point and clock, so overlapping moves do not share progress.
    const Vector3 startPosition = get_transform()->get_position();
    do
    {
        // The smoothed frame time fades out only over some frames after the game pauses: a
        // frame with no time in it takes no step.
        if (FrameHasTime())
        {
            elapsed += TolvaEngine::Time::get_smoothDeltaTime();
            // A launch asked for again meanwhile eases out; otherwise the move eases in and out.
            const float ease = launchRequested ? FragmentEaseOut(elapsed) : elapsed * elapsed * (3.0f - 2.0f * elapsed) / kFragmentMoveDuration;
            TolvaEngine::Debug::Log(cilnat::Box(elapsed));
            get_transform()->set_position(Vector3::Slerp(startPosition, Vector3(x, y, z), ease));
        }
        // The yield stands outside the test on purpose: in a frame without time elapsed does not
        // grow, and a loop that did not yield there would never end.
        co_yield nullptr;
    } while (elapsed < kFragmentMoveDuration);
    // Set only once the move is over, which keeps Update from flying to the collector during the
    // rise.
    flyingToCollector = true;
}

Ref<IEnumerator> CollectibleFragment::FragmentSpin()
{
    float elapsed = 0.0f;
    do
    {
        if (FrameHasTime())
        {
            TolvaEngine::Debug::Log(Named(Text::kSpinText));
            elapsed += TolvaEngine::Time::get_smoothDeltaTime();
            // Two full turns that slow towards the end: at 0.5 seconds the angle is already about
            // 509 of the 720 degrees.
            const float z = TolvaEngine::Mathf::Lerp(0.0f, kFragmentSpinDegrees, FragmentEaseOut(elapsed));
            get_transform()->set_eulerAngles(Vector3(0.0f, 0.0f, z));
        }
        co_yield nullptr;
    } while (elapsed < kFragmentMoveDuration);
}

void FragmentCollector::Start()
{
    // Each entry should be a different fragment: a duplicate raises the count but brings no second
    // arrival.
    remaining = fragments->Length();
    for (int32_t i = 0; i < fragments->Length(); ++i)
        (*fragments)[i]->collector = this;
}

void FragmentCollector::FragmentArrived()
{
    --remaining;
    // With three fragments the count goes 2, 1, 0, and the third arrival starts the burst.
    if (remaining <= 0)
        StartCoroutine(CollectorBurst());
}

void FragmentCollector::SpawnBurst()
{
    Ref<TolvaEngine::Transform> transform = get_transform();
    const Vector3 p = transform->get_position();
    // The upper bound of the integer range is excluded, so the offsets run from -8 to 7 across and
    // from -16 to 15 up.
    const int32_t i = TolvaEngine::Random::Range(-kFragmentBurstHalfWidth, kFragmentBurstHalfWidth);
    const int32_t j = TolvaEngine::Random::Range(-kFragmentBurstHalfHeight, kFragmentBurstHalfHeight);
    TolvaEngine::Object::Instantiate(burstEffect, Vector3(p.x + float(i), p.y + float(j), 0.0f), transform->get_rotation());
}

Ref<IEnumerator> FragmentCollector::CollectorBurst()
{
    SpawnBurst();
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kFragmentBurstInterval);
    SpawnBurst();
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kFragmentBurstInterval);
    SpawnBurst();
    // The bursts come at about 0, 0.2 and 0.4 seconds. Destroying the object ends its coroutines,
    // so this has to follow the last one.
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
