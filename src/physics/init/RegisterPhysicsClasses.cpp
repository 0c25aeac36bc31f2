#include "physics/init/RegisterPhysicsClasses.h"

#include "physics/settings/PhysicsManager.h"

void RegisterPhysicsClasses()
{
    PhysicsManager::RegisterClass();
}
