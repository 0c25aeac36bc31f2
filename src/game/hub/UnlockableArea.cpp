/*
 * Opens the area by one of two paths: Refresh compares the won levels with the threshold, while
 * Reveal shows the area open without that test and then re-enables the hub's buttons. Refresh can
 * be called repeatedly, as the unlocked flag ends it early after the first success.
 */
#include "game/hub/UnlockableArea.h"

#include "api/objects/GameObject.h"
#include "game/flow/GameFlowManager.h"
#include "game/hub/HubController.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;

void UnlockableArea::Start() { Refresh(); }

void UnlockableArea::Refresh()
{
    Ref<GameFlowManager> manager = GameFlowManager::Instance;
    // Won levels, not completions: replaying one level again and again opens nothing.
    if (manager == nullptr || unlocked || manager->WonLevels() < progressThreshold)
        return;
    // With a threshold of 3, two won levels return above and the third gets here.
    unlocked = true;
    ShowOpen();
}

void UnlockableArea::ShowOpen()
{
    gate->set_enabled(false);
    spriteRenderer->set_sprite(openSprite);
}

void UnlockableArea::Reveal()
{
    ShowOpen();
    Ref<HubController> owner = hub;
    if (owner == nullptr)
        owner = TolvaEngine::GameObject::Find(Named(Text::kHubObjectName))->GetComponent<HubController>();
    owner->EnableAllButtons();
}
} // namespace Game
