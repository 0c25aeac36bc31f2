#pragma once
// The graphics library's runtime (initialise, clean up) pairs: the clean-up of the
// dynamic-resolution registry. The program calls this once before RuntimeStaticInitialize.
#include "core/init/RuntimeInitializeAndCleanup.h"

inline constexpr int32_t kDynamicResolutionRegistryOrder = 0;

// Into `registry` (the process registry when null); a second call for the process registry
// does nothing.
void RegisterGfxRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
