#include "online/web/WebRequestModule.h"

#include "files/modules/ModuleCallbacks.h"
#include "online/web/TolvaWebRequest.h"

namespace
{
void Nothing() {}
void InitializeWebRequests() { GetTolvaWebRequestManager().Initialize(); }
void ShutdownWebRequests() { GetTolvaWebRequestManager().Shutdown(); }
} // namespace

void RegisterWebRequestModule(ModuleCallbacks& callbacks)
{
    RegisterModuleCallbacks(callbacks, &Nothing, &InitializeWebRequests, &ShutdownWebRequests);
}
