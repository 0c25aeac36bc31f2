#include "online/web/WebRequestModule.h"

#include "files/modules/ModuleCallbacks.h"
#include "online/web/TolvaWebRequest.h"
#include "player/loop/PlayerLoopSlots.h"

namespace
{
void Nothing() {}
void UpdateWebRequests() { GetTolvaWebRequestManager().Update(); }
void InitializeWebRequests()
{
    GetTolvaWebRequestManager().Initialize();
    GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate] = &UpdateWebRequests;
}
void ShutdownWebRequests()
{
    GetPlayerLoopSlots().steps[kPlayerLoopSlotWebRequestUpdate] = nullptr;
    GetTolvaWebRequestManager().Shutdown();
}
} // namespace

void RegisterWebRequestModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &InitializeWebRequests, &ShutdownWebRequests);
}
