#include "online/analytics/TolvaConnectModule.h"

#include "core/callbacks/GlobalCallbacks.h"
#include "core/memory/MemoryManager.h"
#include "files/modules/ModuleCallbacks.h"
#include "online/analytics/TolvaConnectClient.h"
#include "online/analytics/TolvaConnectService.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
TolvaConnectService* gService = nullptr;

void Nothing() {}

void ConnectClientUpdateStep()
{
    if (TolvaConnectClient* client = GetTolvaConnectClient())
        client->UpdatePeriodicReport();
}

void SceneLoaded(const void* service, int32_t, LoadedObjectQueues&, int32_t mode)
{
    TolvaConnectService::OnSceneLoaded(service, mode);
}
} // namespace

TolvaConnectService* GetTolvaConnectService() { return gService; }

void InitializeTolvaConnectModule()
{
    if (gService != nullptr)
        return;
    gService = TOLVA_NEW(TolvaConnectService, kMemCloudService)();
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Register(&SceneLoaded, gService);
    TolvaConnectClient* client = TOLVA_NEW(TolvaConnectClient, kMemCloudService)();
    SetTolvaConnectClient(client);
    client->RegisterHooks();
    GetPlayerLoopSlots().steps[kPlayerLoopSlotConnectClientUpdate] = &ConnectClientUpdateStep;
}

void CleanupTolvaConnectModule()
{
    GetPlayerLoopSlots().steps[kPlayerLoopSlotConnectClientUpdate] = nullptr;
    GetPlayerLoopSlots().steps[kPlayerLoopSlotAnalyticsStep] = nullptr;
    if (TolvaConnectClient* client = GetTolvaConnectClient())
    {
        client->UnregisterHooks();
        TOLVA_DELETE(client, kMemCloudService);
        SetTolvaConnectClient(nullptr);
    }
    if (gService != nullptr)
    {
        GlobalCallbacks::Get().sceneLoadedAfterAwake.Unregister(&SceneLoaded, gService);
        TolvaConnectService* service = gService;
        TOLVA_DELETE(service, kMemCloudService);
        gService = nullptr;
    }
}

void RegisterTolvaConnectModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &InitializeTolvaConnectModule, &CleanupTolvaConnectModule);
}
