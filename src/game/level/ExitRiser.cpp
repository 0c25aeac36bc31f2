#include "game/level/ExitRiser.h"

#include "api/audio/AudioSource.h"
#include "api/math/Vector2.h"
#include "api/math/Vector3.h"
#include "api/physics2d/Physics2DComponents.h"
#include "api/scenes/SceneManager.h"
#include "api/transforms/Transform.h"
#include "game/actors/PlayerController.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/level/ProceduralFloatAnimator.h"
#include "game/util/FrameTime.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;

namespace
{
constexpr float kRiserSoundVolume = 0.5f;
} // namespace

void ExitRiser::Awake() { animator = get_gameObject()->GetComponent<TolvaEngine::Animator>(); }

// The riser wakes under its rider (the level wakes it from a trigger on its deck): the rider's
// own controller is held and it rides as the riser's child, so it cannot step off on the way.
void ExitRiser::Start()
{
    if (rider == nullptr)
        return;
    if (Ref<PlayerController> controller = rider->GetComponent<PlayerController>(); controller != nullptr)
    {
        controller->set_enabled(false);
        GAME_RETURN_IF_GONE();
    }
    if (Ref<TolvaEngine::Rigidbody2D> body = rider->GetComponent<TolvaEngine::Rigidbody2D>(); body != nullptr)
        body->set_velocity(TolvaEngine::Vector2(0.0f, 0.0f));
    rider->get_transform()->SetParent(get_transform(), true);
    carrying = true;
}

void ExitRiser::Update()
{
    if (rising && FrameHasTime())
        get_transform()->Translate(TolvaEngine::Vector3(0.0f, riseStep, 0.0f));
}

void ExitRiser::StartRising()
{
    rising = true;
    PlaySound(riseSound);
}

void ExitRiser::TriggerLinked()
{
    GetComponent<ProceduralFloatAnimator>()->set_enabled(false);
    PlayNamedState(linkedObject->GetComponent<TolvaEngine::Animator>(), Text::kRiserLinkedState);
    PlaySound(linkSound);
}

void ExitRiser::FinishExit()
{
    if (get_gameObject()->get_name() != Named(Text::kRiserExemptName))
    {
        Ref<GameFlowManager> flow = GameFlowManager::Instance;
        flow->StartCoroutine(Named(Text::kCompleteLevelMethod));
        // The level's end may take this object with it.
        GAME_RETURN_IF_GONE();
    }
    if (TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name() == Named(Text::kTallyScene))
    {
        // The results of a cleared level: its title, the timer stopped, the tally.
        TolvaEngine::GameObject::Find(Named(Text::kHudObjectName))->GetComponent<LevelManager>()->ClearLevel();
        GAME_RETURN_IF_GONE();
    }
    ReleaseRider();
    get_gameObject()->SetActive(false);
    animator->set_enabled(false);
}

// The rider stays where it was carried, no longer the hidden riser's child.
void ExitRiser::ReleaseRider()
{
    if (!carrying || rider == nullptr)
        return;
    rider->get_transform()->SetParent(nullptr, true);
    carrying = false;
}

void ExitRiser::PlaySound(const Ref<TolvaEngine::AudioClip>& clip)
{
    PlayOwnOneShot(this, clip, kRiserSoundVolume);
}
} // namespace Game
