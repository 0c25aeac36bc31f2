/*
 * Polls one map button every frame and, while it can be pressed, requests the unlocked states of
 * two animators; nothing records that they were already requested.
 */
#include "game/progress/StageUnlockIndicator.h"

#include "api/animation/Animator.h"
#include "game/progress/LevelSelectManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
using cilnat::Ref;
using TolvaEngine::Animator;

namespace
{
// Counted from 0, so the map's button array needs at least four elements.
constexpr int32_t kFourthStageButton = 3;
} // namespace

void StageUnlockIndicator::Update()
{
    Ref<LevelSelectManager> map = levelSelectObject->GetComponent<LevelSelectManager>();
    if (!(*map->stageButtons)[kFourthStageButton]->get_interactable())
        return;
    PlayNamedState(panelObject->GetComponent<Animator>(), Text::kStageSelectShowState);
    PlayNamedState(markerObject->GetComponent<Animator>(), Text::kStageSelectUnlockedState);
}
} // namespace Game
