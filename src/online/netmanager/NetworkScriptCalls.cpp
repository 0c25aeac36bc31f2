/*
 * Keeps one global pointer to the script calls, which starts at the null implementation and falls
 * back to it on null, so the getter can return a reference unchecked; the pointer never owns its
 * target.
 */
#include "online/netmanager/NetworkScriptCalls.h"

#include "objects/base/Object.h"
#include "objects/lifecycle/ComponentLifecycle.h"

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

void NetworkScriptCalls::DestroyObject(int32_t instanceID, float delay)
{
    DestroyObjectDelayed(PPtrToObject(instanceID), delay);
}
