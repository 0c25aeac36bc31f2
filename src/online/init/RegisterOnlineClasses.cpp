/*
 * Registers the online library's engine classes with the object model, the network manager and
 * view classes through a helper of their own.
 */
#include "online/init/RegisterOnlineClasses.h"

#include "online/analytics/TolvaConnectSettings.h"
#include "online/cloud/CloudWebServicesManager.h"
#include "online/netmanager/NetworkManager.h"
#include "online/netmanager/masterserver/MasterServerInterface.h"

void RegisterOnlineClasses()
{
    CloudWebServicesManager::RegisterClass();
    TolvaConnectSettings::RegisterClass();
    MasterServerInterface::RegisterClass();
    RegisterNetworkManagerClasses();
}
