#pragma once
// The end of a level that an exit (not the goal) finished: the scene's HUD clears the level,
// which brings up its results and their way back to the hub.
#include "api/objects/GameObject.h"
#include "game/flow/LevelManager.h"
#include "game/util/GameText.h"
#include "game/util/OwnMessages.h"

namespace Game
{
// False when the clearing removed the caller; a scene without a running level HUD (none, or its
// level manager switched off) has nothing to clear.
template<class Caller>
bool ClearLevelOfScene(Caller* caller)
{
    cilnat::Ref<TolvaEngine::GameObject> hud = TolvaEngine::GameObject::Find(Named(Text::kHudObjectName));
    if (hud == nullptr)
        return true;
    cilnat::Ref<LevelManager> level = hud->GetComponent<LevelManager>();
    if (level == nullptr || !level->get_enabled())
        return true;
    level->ClearLevel();
    return !IsGone(caller);
}
} // namespace Game
