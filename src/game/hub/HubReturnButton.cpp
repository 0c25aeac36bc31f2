/*
 * Passes the return press on to the shared save manager.
 */
#include "game/hub/HubReturnButton.h"

#include "game/progress/PersistentSaveManager.h"

namespace Game
{
void HubReturnButton::ReturnToHub() { PersistentSaveManager::instance->ReturnToHub(); }
} // namespace Game
