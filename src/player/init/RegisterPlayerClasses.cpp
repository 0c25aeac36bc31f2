/*
 * Adds the player library's six manager classes to the engine by calling each one's static
 * RegisterClass in a fixed order; it keeps no state of its own.
 */
#include "player/init/RegisterPlayerClasses.h"

#include "player/input/InputManager.h"
#include "player/resources/ResourceManager.h"
#include "player/settings/BuildSettings.h"
#include "player/settings/PlayerSettings.h"
#include "player/settings/RuntimeInitializeOnLoadManager.h"
#include "player/time/TimeManager.h"

void RegisterPlayerClasses()
{
    TimeManager::RegisterClass();
    InputManager::RegisterClass();
    PlayerSettings::RegisterClass();
    BuildSettings::RegisterClass();
    ResourceManager::RegisterClass();
    RuntimeInitializeOnLoadManager::RegisterClass();
}
