/*
 * Start settles which sprite the sign will show, Show displays it and schedules a method by name,
 * and ContinueToLevelSelect opens the level select through the save manager when the first choice
 * is set. A separate relay broadcasts one message through its own hierarchy.
 */
#include "game/level/ResultSign.h"

#include "api/logging/Debug.h"
#include "api/objects/GameObject.h"
#include "api/rendering/Renderer.h"
#include "game/progress/LevelSelectManager.h"
#include "game/progress/PersistentSaveManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
using cilnat::Ref;

namespace
{
constexpr float kSignFollowUpDelay = 0.5f;
} // namespace

void ResultSign::Start()
{
    // The first set switch wins: with the second and third both set, secondSprite is chosen; with
    // none set, shownSprite stays as it was.
    if (firstChoice)
        shownSprite = firstSprite;
    else if (secondChoice)
        shownSprite = secondSprite;
    else if (thirdChoice)
        shownSprite = thirdSprite;
}

void ResultSign::Show()
{
    TolvaEngine::Debug::Log(Named(Text::kSignLogText));
    GetComponent<TolvaEngine::SpriteRenderer>()->set_sprite(shownSprite);
    Invoke(Named(Text::kSignFollowUpMethod), kSignFollowUpDelay);
}

void ResultSign::ContinueToLevelSelect()
{
    if (!firstChoice)
        return;
    PersistentSaveManager::instance->OpenLevelSelect();
    // Opening the screen may run scripts that destroy the sign, so the rest is skipped once it is
    // gone.
    GAME_RETURN_IF_GONE();
    TolvaEngine::GameObject::Find(Named(Text::kSignHiddenObjectName))->SetActive(false);
    GAME_RETURN_IF_GONE();
    // Once more after the refresh the opening made.
    PersistentSaveManager::instance->levelSelectObject->GetComponent<LevelSelectManager>()->RefreshMap();
}

void MessageRelay::Relay()
{
    get_gameObject()->BroadcastMessage(Named(Text::kRelayMessage), nullptr, TolvaEngine::SendMessageOptions::RequireReceiver);
}
} // namespace Game
