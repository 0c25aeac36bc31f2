/*
 * Starts its coroutines on the flow manager rather than on itself, so they do not end when this
 * relay is destroyed or its object is switched off.
 */
#include "game/level/SceneFlowRelay.h"

#include "game/flow/GameFlowManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
void SceneFlowRelay::EndLevel()
{
    cilnat::Ref<GameFlowManager> flow = GameFlowManager::Instance;
    flow->StartCoroutine(Named(Text::kCompleteLevelMethod));
}

void SceneFlowRelay::GoToDestinationScene()
{
    cilnat::Ref<GameFlowManager> flow = GameFlowManager::Instance;
    flow->StartCoroutine(flow->LoadSceneRoutine(Named(Text::kDestinationScene)));
}
} // namespace Game
