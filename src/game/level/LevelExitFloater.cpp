#include "game/level/LevelExitFloater.h"

#include <cmath>

#include "api/audio/AudioSource.h"
#include "api/math/Vector3.h"
#include "api/objects/Object.h"
#include "api/time/Time.h"
#include "api/transforms/Transform.h"
#include "game/flow/GameFlowManager.h"
#include "game/level/LevelEnd.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Vector3;

namespace
{
constexpr float kFloaterVolume = 0.5f;
// The flying-off step starts below zero (a dip) and grows by this much a second.
constexpr float kFlyAwayStartStep = -0.5f;
constexpr float kFlyAwayGrowth = 3.0f;
constexpr float kSwayRate = 2.0f;
} // namespace

void LevelExitFloater::Start() { animator = GetComponent<TolvaEngine::Animator>(); }

void LevelExitFloater::Update()
{
    const float dt = TolvaEngine::Time::get_deltaTime();
    floatTimer += dt;
    // The steps are per frame, not per second: while the game stands paused (no time passes)
    // they would carry the floater out of reach.
    if (!FrameHasTime())
        return;
    Ref<TolvaEngine::Transform> transform = get_transform();
    if (floatTimer >= timeLimit && floatState == kDrifting)
    {
        riseSpeed = 0.0f;
        PlayNamedState(animator, Text::kFloaterTimeoutState);
        PlaySound(timeoutSound);
        floatState = kTimedOut;
    }
    else if (floatState == kFlyingAway)
    {
        riseSpeed += dt * kFlyAwayGrowth;
        transform->Translate(Vector3(0.0f, riseSpeed, 0.0f));
    }
    else if (floatState == kDrifting)
    {
        transform->Translate(Vector3(0.0f, riseSpeed, 0.0f));
        transform->Translate(Vector3(-std::sin(swayAngle) / swayDivisor, 0.0f, 0.0f), TolvaEngine::Space::World);
        swayAngle += dt * kSwayRate;
    }
}

void LevelExitFloater::FlyAway()
{
    PlaySound(tapSound);
    floatState = kFlyingAway;
    riseSpeed = kFlyAwayStartStep;
    PlayNamedState(animator, Text::kFloaterFlyAwayState);
}

void LevelExitFloater::OnBecameInvisible()
{
    visible = false;
    if (floatState != kFlyingAway)
        return;
    Ref<GameFlowManager> flow = GameFlowManager::Instance;
    flow->StartCoroutine(Named(Text::kCompleteLevelMethod));
    // The level's end may already have taken this object.
    GAME_RETURN_IF_GONE();
    // The results come up as after the level's goal.
    if (!ClearLevelOfScene(this))
        return;
    TolvaEngine::Object::Destroy(get_gameObject());
}

void LevelExitFloater::PlayIfVisible()
{
    if (visible)
        PlaySound(cueSound);
}

void LevelExitFloater::PlaySound(const Ref<TolvaEngine::AudioClip>& clip)
{
    PlayOwnOneShot(this, clip, kFloaterVolume);
}
} // namespace Game
