/*
 * Each Update moves the object by one step of both sines and advances their phases by the frame
 * time. The sway phase alone decides when the animator state switches and the sink wave restarts,
 * and the half flag keeps a switch from repeating in each frame past its threshold. Restart sets
 * phases, flag and state together to one of two fixed points.
 */
#include "game/actors/SwayingFloater.h"

#include <algorithm>
#include <cmath>

#include "api/math/Random.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Random;
using TolvaEngine::Vector3;

namespace
{
// The start phases are whole numbers from 0 to 9.
constexpr int32_t kFloaterPhaseEnd = 10;
constexpr float kFloaterSwayRate = 4.0f;
constexpr float kFloaterSinkRate = 2.0f;
// Each state switch restarts the sink wave here, where it sinks most.
constexpr float kFloaterSinkRestart = 1.5f;
constexpr float kFloaterHalfSway = 3.0f;
constexpr float kFloaterFullSway = 6.0f;
} // namespace

void SwayingFloater::Start()
{
    animator = GetComponent<TolvaEngine::Animator>();
    const float impulse = Random::Range(launchImpulse - launchSpread, launchImpulse + launchSpread);
    launchBody->AddForce(TolvaEngine::Vector2(0.0f, impulse), TolvaEngine::ForceMode2D::Impulse);
    phaseX = static_cast<float>(Random::Range(0, kFloaterPhaseEnd));
    phaseY = static_cast<float>(Random::Range(0, kFloaterPhaseEnd));
}

void SwayingFloater::Update()
{
    // The two moves below are not scaled by frame time, so without this test a frame with no time
    // in it would still shift the floater.
    if (!FrameHasTime())
        return;
    swayStep = std::sin(phaseX) / swayDivisor;
    // The floater's own waves never lift it.
    sinkStep = std::max(std::sin(phaseY) / sinkDivisor, 0.0f);
    // Steps a frame, whatever the frame time.
    Ref<TolvaEngine::Transform> transform = get_transform();
    transform->Translate(Vector3::get_right() * swayStep);
    transform->Translate(Vector3::get_down() * sinkStep);
    const float frameTime = TolvaEngine::Time::get_deltaTime();
    phaseX += kFloaterSwayRate * frameTime;
    phaseY += kFloaterSinkRate * frameTime;
    // At 4 radians a second a half sway takes 0.75 s. A start phase of 8 switches here in its
    // first frame, then wraps to 0 below with the flag lowered, so the next switch comes only past
    // 6.
    if (phaseX > kFloaterHalfSway && firstHalf)
    {
        phaseY = kFloaterSinkRestart;
        PlayNamedState(animator, Text::kFloaterFirstState);
        firstHalf = false;
    }
    else if (phaseX > kFloaterFullSway && !firstHalf)
    {
        phaseY = kFloaterSinkRestart;
        PlayNamedState(animator, Text::kFloaterSecondState);
        firstHalf = true;
    }
    if (phaseX > kFloaterFullSway)
        phaseX = 0.0f;
}

void SwayingFloater::Restart()
{
    // Restart can be reached before Start has filled this field.
    if (animator == nullptr)
        animator = GetComponent<TolvaEngine::Animator>();
    if (Random::Range(0, 2) == 1)
    {
        phaseX = 0.0f;
        phaseY = 0.0f;
        firstHalf = false;
        PlayNamedState(animator, Text::kFloaterSecondState);
        return;
    }
    phaseX = kFloaterHalfSway;
    phaseY = kFloaterSinkRestart;
    firstHalf = true;
    PlayNamedState(animator, Text::kFloaterFirstState);
}

void SwayingFloater::Vanish() { TolvaEngine::Object::Destroy(get_gameObject()); }
} // namespace Game
