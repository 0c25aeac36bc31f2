#include "game/level/ExitRiser.h"

#include "api/audio/AudioSource.h"
#include "api/math/Vector3.h"
#include "api/scenes/SceneManager.h"
#include "api/transforms/Transform.h"
#include "game/flow/GameFlowManager.h"
#include "game/flow/LevelManager.h"
#include "game/level/LevelEnd.h"
#include "game/level/ProceduralFloatAnimator.h"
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

void ExitRiser::Update()
{
    if (rising)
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
    const bool tally = TolvaEngine::SceneManagement::SceneManager::GetActiveScene().get_name() == Named(Text::kTallyScene);
    if (get_gameObject()->get_name() != Named(Text::kRiserExemptName))
    {
        Ref<GameFlowManager> flow = GameFlowManager::Instance;
        flow->StartCoroutine(Named(Text::kCompleteLevelMethod));
        // The level's end may take this object with it.
        GAME_RETURN_IF_GONE();
        // A level's results come up as after its goal: without them the finished level holds
        // the player with no way back to the hub.
        if (!tally && !ClearLevelOfScene(this))
            return;
    }
    if (tally)
    {
        TolvaEngine::GameObject::Find(Named(Text::kHudObjectName))->GetComponent<LevelManager>()->ShowResults();
        GAME_RETURN_IF_GONE();
    }
    get_gameObject()->SetActive(false);
    animator->set_enabled(false);
}

void ExitRiser::PlaySound(const Ref<TolvaEngine::AudioClip>& clip)
{
    PlayOwnOneShot(this, clip, kRiserSoundVolume);
}
} // namespace Game
