#include "gfx/init/GfxRuntimeInitializers.h"

#include "gfx/dynres/DynamicResolutionRegistry.h"

namespace
{
void CleanupDynamicResolutionRegistry(void*)
{
    DestroyDynamicResolutionRegistry();
}

const RuntimeInitializeAndCleanupEntry kGfxEntries[] = {
    {nullptr, &CleanupDynamicResolutionRegistry, kDynamicResolutionRegistryOrder},
};
bool gProcessRegistryDone = false;
}

void RegisterGfxRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    RegisterRuntimeEntries(kGfxEntries, sizeof(kGfxEntries) / sizeof(kGfxEntries[0]), registry, gProcessRegistryDone);
}
