/*
 * Moves the figure every frame and, while it is off screen, schedules one delayed jump back to its
 * starting point. The visibility callbacks and Update share a single flag, which decides whether
 * another jump may be scheduled.
 */
#include "game/actors/LoopingWalker.h"

#include "api/math/Random.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/actors/EnemySteps.h"
#include "game/util/GameText.h"

namespace Game
{
using TolvaEngine::Vector3;

namespace
{
constexpr float kLoopingSpeedSpread = 0.5f;
// Whole seconds from 0 to 3 before a return.
constexpr int32_t kLoopingReturnDelays = 4;
constexpr float kLoopingLatestResume = 0.9f;
} // namespace

void LoopingWalker::Start()
{
    speed = speed + TolvaEngine::Random::Range(-kLoopingSpeedSpread, kLoopingSpeedSpread);
    startPosition = Planar(get_transform()->get_position());
    animator = GetComponent<TolvaEngine::Animator>();
    StartCoroutine(Named(Text::kLoopingStartMethod));
}

void LoopingWalker::Update()
{
    cilnat::Ref<TolvaEngine::Transform> transform = get_transform();
    // The scale's sign picks the direction: speed 2 moves -2 a second at scale x 1 and +2 at -1.
    transform->Translate(Vector3(-speed * ScaleX(transform) * TolvaEngine::Time::get_deltaTime(), 0.0f, 0.0f));
    if (returnScheduled)
        return;
    Invoke(Named(Text::kLoopingReturnMethod), float(TolvaEngine::Random::Range(0, kLoopingReturnDelays)));
    // Keeps later frames from queuing more jumps; it stays set after the jump, until the walker
    // next leaves the screen.
    returnScheduled = true;
}

void LoopingWalker::ReturnToStart() { get_transform()->set_position(Vector3(startPosition.x, startPosition.y, 0.0f)); }

void LoopingWalker::PausePlayback()
{
    animator->StopPlayback();
    Invoke(Named(Text::kLoopingResumeMethod), TolvaEngine::Random::Range(0.0f, kLoopingLatestResume));
}

void LoopingWalker::ResumeAnimation() { animator->Play(0); }
} // namespace Game
