#include "player/init/RegisterPlayerClasses.h"

#include "player/input/InputManager.h"
#include "player/time/TimeManager.h"

void RegisterPlayerClasses()
{
    TimeManager::RegisterClass();
    InputManager::RegisterClass();
}
