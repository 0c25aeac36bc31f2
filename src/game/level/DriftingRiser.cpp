/*
 * Moves an object by small steps each frame, a sideways sway and an upward rise that can be
 * switched separately. Frames without time are skipped, since neither step is scaled by the frame
 * time.
 */
#include "game/level/DriftingRiser.h"

#include <cmath>

#include "api/math/Random.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/util/FrameTime.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kRiserPhaseRange = 3.0f;
constexpr float kRiserPhaseSpeed = 3.0f;
constexpr float kRiserSettleVolume = 0.5f;
constexpr float kRiserPopSway = 6.0f;
} // namespace

void DriftingRiser::Start() { swayPhase = TolvaEngine::Random::Range(0.0f, kRiserPhaseRange); }

void DriftingRiser::Update()
{
    if (!FrameHasTime())
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    // A divisor of 0 is turned away here, before the division.
    if (swayGate != 0.0f && swayDivisor != 0.0f)
    {
        transform->Translate(Vector3::get_right() * (std::sin(swayPhase) / swayDivisor));
        // The phase gains 3 radians a second, so one full sway takes about 2.1 seconds. With a
        // divisor of 3 a step is at most a third of a unit.
        swayPhase += TolvaEngine::Time::get_deltaTime() * kRiserPhaseSpeed;
    }
    if (rising)
        transform->Translate(Vector3::get_up() * riseStep);
}

void DriftingRiser::StopRising()
{
    // Stops the rise alone; the sway goes on.
    rising = false;
    audioSource->PlayOneShot(settleClip, kRiserSettleVolume);
}

void DriftingRiser::PopAndDestroy()
{
    swayDivisor = kRiserPopSway;
    swayGate = kRiserPopSway;
    rising = true;
    TolvaEngine::Object::Destroy(get_gameObject());
}
} // namespace Game
