#include "game/progress/LevelSelectManager.h"

#include "api/animation/Animator.h"
#include "api/time/YieldInstructions.h"
#include "cilnat/Coroutine.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
namespace
{
constexpr float kSaveCompleteDelay = 1.5f;
constexpr float kButtonsBackDelay = 1.0f;
constexpr float kSaveCompleteVolume = 0.5f;
} // namespace

void LevelSelectManager::ShowSaveNotice()
{
    saveNotice->SetActive(true);
    saveNoticeText->set_text(Named(Text::kSavingText));
    saveNoticeText->get_gameObject()->SetActive(true);
}

cilnat::Ref<System::Collections::IEnumerator> LevelSelectManager::SaveCompleteRoutine()
{
    co_yield cilnat::NewObject<TolvaEngine::WaitForSeconds>(kSaveCompleteDelay);
    Invoke(Named(Text::kEnableButtonsMethod), kButtonsBackDelay);
    audioSource->PlayOneShot(saveCompleteSound, kSaveCompleteVolume);
    saveNotice->GetComponent<TolvaEngine::Animator>()->Play(TolvaEngine::Animator::StringToHash(Named(Text::kSaveCompleteState)));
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
