#pragma once
// The lighting library's runtime (initialise, clean up) pair: the real-time GI runtime. The
// program calls this once before RuntimeStaticInitialize.
#include "core/init/RuntimeInitializeAndCleanup.h"

inline constexpr int32_t kEnlightenRuntimeOrder = 0;

// Into `registry` (the process registry when null); a second call for the process registry
// does nothing.
void RegisterLightingRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
