#include "online/init/RegisterOnlineClasses.h"

#include "online/analytics/TolvaConnectSettings.h"
#include "online/cloud/CloudWebServicesManager.h"

void RegisterOnlineClasses()
{
    CloudWebServicesManager::RegisterClass();
    TolvaConnectSettings::RegisterClass();
}
