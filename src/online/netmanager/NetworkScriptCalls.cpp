#include "online/netmanager/NetworkScriptCalls.h"

namespace
{
NullNetworkScriptCalls gNullNetworkScriptCalls;
NetworkScriptCalls* gInstalledNetworkScriptCalls = &gNullNetworkScriptCalls;
} // namespace

NetworkScriptCalls& GetInstalledNetworkScriptCalls()
{
    return *gInstalledNetworkScriptCalls;
}

void SetInstalledNetworkScriptCalls(NetworkScriptCalls* calls)
{
    gInstalledNetworkScriptCalls = calls != nullptr ? calls : &gNullNetworkScriptCalls;
}
