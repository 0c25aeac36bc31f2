#pragma once
// The level HUD through which an enemy finds the player: the persistent save manager's while
// one lives, else the HUD its own health component was given.
#include "api/components/Component.h"
#include "game/actors/Damageable.h"
#include "game/flow/LevelManager.h"
#include "game/progress/PersistentSaveManager.h"

namespace Game
{
inline cilnat::Ref<LevelManager> LevelHudFor(TolvaEngine::Component& self)
{
    cilnat::Ref<PersistentSaveManager> saves = PersistentSaveManager::instance;
    return saves != nullptr ? saves->hud : self.GetComponent<Damageable>()->hud;
}
} // namespace Game
