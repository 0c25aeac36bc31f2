#include "lighting/init/LightingRuntimeInitializers.h"

#include <iterator>

#include "lighting/gi/EnlightenRuntime.h"

namespace
{
bool gProcessRegistryDone = false;
}

void RegisterLightingRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    // The player's clean-up normally destroys the runtime first (from its quitting list);
    // the runtime clean-up catches a run that never got there.
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {[](void*) { InitializeEnlightenRuntime(); }, [](void*) { CleanupEnlightenRuntime(); }, kEnlightenRuntimeOrder},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, gProcessRegistryDone);
}
