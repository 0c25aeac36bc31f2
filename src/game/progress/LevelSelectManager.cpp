/*
 * Keeps the level map's display in step with progress: it refreshes node unlocks, starts a stage's
 * celebration, shows the selected entry's conditions and runs the save notice. RefreshMap starts
 * MapRoutine by name, while SelectEntry goes through LevelEntry, which sets the map's selection
 * and calls back into ShowSelection. GameProgressManager shows the notice before saving and starts
 * the completion routine afterwards.
 */
#include "game/progress/LevelSelectManager.h"

#include "api/animation/Animator.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/flow/GameFlowManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"
#include "game/util/StateSoundSpawn.h"

namespace Game
{
namespace
{
constexpr float kSaveCompleteDelay = 1.5f;
constexpr float kButtonsBackDelay = 1.0f;
constexpr float kSaveCompleteVolume = 0.5f;
constexpr float kCelebrationDelay = 1.0f;
// The flow manager's reached stage 2 to 6 names the stage just completed: node 0 to 4.
constexpr int32_t kFirstCelebratedStage = 2;
constexpr int32_t kLastCelebratedStage = 6;
const TolvaEngine::Color kConditionMet(1.0f, 1.0f, 1.0f, 1.0f);
const TolvaEngine::Color kConditionUnmet(0.5f, 0.5f, 0.5f, 1.0f);

void ShowCondition(const cilnat::Ref<TolvaEngine::UI::Image>& indicator, bool met)
{
    if (indicator != nullptr)
        indicator->set_color(met ? kConditionMet : kConditionUnmet);
}

cilnat::Ref<StageNode> StageOf(const cilnat::Ref<TolvaEngine::GameObject>& node)
{
    return node != nullptr ? node->GetComponent<StageNode>() : cilnat::Ref<StageNode>();
}
} // namespace

using cilnat::Ref;
using TolvaEngine::Animator;
using TolvaEngine::GameObject;

void LevelSelectManager::RefreshMap()
{
    for (int32_t i = 0; stageNodes != nullptr && i < stageNodes->Length(); ++i)
        if ((*stageNodes)[i] != nullptr)
            (*stageNodes)[i]->CheckUnlock();
    if (selectionMarker != nullptr)
        selectionMarker->SetActive(false);
    // The entry the player went into is no longer selected on the way back.
    if (selectedEntry != nullptr && selectedEntry->GetComponent<LevelEntry>() != nullptr)
    {
        PlayNamedState(selectedEntry->GetComponent<Animator>(), Text::kMapDeselectState);
        selectedEntry = nullptr;
    }
    // The calls above can run other scripts, which may destroy this map; a coroutine must not be
    // started on it then.
    GAME_RETURN_IF_GONE();
    StartCoroutine(Named(Text::kMapRoutineMethod));
}

Ref<System::Collections::IEnumerator> LevelSelectManager::MapRoutine()
{
    Ref<GameFlowManager> flow = GameFlowManager::Instance;
    const int32_t stage = flow != nullptr ? flow->reachedStage : 0;
    const int32_t index = stage - kFirstCelebratedStage;
    // Stage 4 gives index 2. With only three nodes, stage 6 gives index 4 and the routine ends
    // here.
    if (stage < kFirstCelebratedStage || stage > kLastCelebratedStage || stageNodes == nullptr || index >= stageNodes->Length())
        co_return;
    Ref<StageNode> node = (*stageNodes)[index];
    if (node == nullptr || node->celebrated)
        co_return;
    for (int32_t i = 0; stageButtons != nullptr && i < stageButtons->Length(); ++i)
        if ((*stageButtons)[i] != nullptr)
            (*stageButtons)[i]->set_interactable(false);
    // Set before the delayed call, so another refresh during that second finds the node already
    // celebrated and does not start it twice.
    node->celebrated = true;
    node->Invoke(Named(Text::kStartCelebrationMethod), kCelebrationDelay);
}

void LevelSelectManager::ShowSelection()
{
    Ref<StageNode> node = StageOf(currentNode);
    if (node == nullptr)
        return;
    // The entry's own condition stands for the node's while it is selected.
    if (Ref<LevelEntry> entry = selectedEntry != nullptr ? selectedEntry->GetComponent<LevelEntry>() : Ref<LevelEntry>(); entry != nullptr)
        node->prerequisite = entry->prerequisite;
    // Without a flow manager the progress condition shows as unmet, whereas a node with no
    // prerequisite shows that condition as met.
    Ref<GameFlowManager> flow = GameFlowManager::Instance;
    ShowCondition(progressIndicator, flow != nullptr && flow->progressLevel >= node->requiredProgress);
    ShowCondition(prerequisiteIndicator, node->prerequisite == nullptr || node->prerequisite->completed);
    ShowCondition(completedIndicator, node->completed);
}

void LevelSelectManager::SelectEntry(int32_t index)
{
    Ref<StageNode> node = StageOf(currentNode);
    // A node with fewer than two entries offers no choice, so its selection is left alone.
    if (node == nullptr || node->entries == nullptr || node->entries->Length() < 2)
        return;
    // The caller must pass an index within the node's entries.
    Ref<GameObject> entry = (*node->entries)[index];
    // SaveProgress stores this number for the node, which is how the choice gets into the save
    // file.
    node->entryIndex = index;
    entry->GetComponent<LevelEntry>()->LevelEntrySelect();
}

void LevelSelectManager::ShowSaveNotice()
{
    saveNotice->SetActive(true);
    saveNoticeText->set_text(Named(Text::kSavingText));
    saveNoticeText->get_gameObject()->SetActive(true);
}

cilnat::Ref<System::Collections::IEnumerator> LevelSelectManager::SaveCompleteRoutine()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSaveCompleteDelay);
    // The buttons come back 1 second after this point, about 2.5 seconds after the routine began,
    // so the completion message is seen first.
    Invoke(Named(Text::kEnableButtonsMethod), kButtonsBackDelay);
    audioSource->PlayOneShot(saveCompleteSound, kSaveCompleteVolume);
    PlayNamedState(saveNotice->GetComponent<TolvaEngine::Animator>(), Text::kSaveCompleteState);
    saveNoticeText->set_text(Named(Text::kSavedText));
}

void LevelSelectManager::EnableButtons()
{
    if (stageButtons == nullptr)
        return;
    for (int32_t i = 0; i < stageButtons->Length(); ++i)
        if ((*stageButtons)[i] != nullptr)
            (*stageButtons)[i]->set_interactable(true);
}
} // namespace Game
