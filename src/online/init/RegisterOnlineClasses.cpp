#include "online/init/RegisterOnlineClasses.h"

#include "online/analytics/TolvaConnectSettings.h"
#include "online/cloud/CloudWebServicesManager.h"
#include "online/netmanager/NetworkManager.h"

void RegisterOnlineClasses()
{
    CloudWebServicesManager::RegisterClass();
    TolvaConnectSettings::RegisterClass();
    NetworkManager::RegisterClass();
}
