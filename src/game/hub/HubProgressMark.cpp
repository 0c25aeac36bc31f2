/*
 * Keeps a pick button, its lock cover and a won mark in step with the progress by polling, writing
 * a state just when it differs from the wanted one.
 */
#include "game/hub/HubProgressMark.h"

#include "game/flow/GameFlowManager.h"

namespace Game
{
using cilnat::Ref;

void HubProgressMark::Update()
{
    if (item != nullptr)
    {
        const bool open = item->get_activeInHierarchy();
        if (button != nullptr && button->get_interactable() != open)
            button->set_interactable(open);
        // Cover and button are opposites, so an active flag equal to open is the wrong one.
        if (lockCover != nullptr && lockCover->get_activeSelf() == open)
            lockCover->SetActive(!open);
    }
    Ref<GameFlowManager> flow = GameFlowManager::Instance;
    if (wonMark != nullptr && flow != nullptr)
    {
        const bool won = flow->IsLevelCompleted(levelName);
        if (wonMark->get_activeSelf() != won)
            wonMark->SetActive(won);
    }
}
} // namespace Game
