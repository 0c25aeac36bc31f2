#pragma once
// The shader library's runtime (initialise, clean up) pairs: the shader tag registry, made
// right after the keyword map (both at order -1), and the shader objects' services with their
// pending lists (order 0). The program calls this once, after the
// graphics library's registration, before RuntimeStaticInitialize.
#include "core/init/RuntimeInitializeAndCleanup.h"

inline constexpr int32_t kShaderTagsOrder = -1;
inline constexpr int32_t kShaderObjectsOrder = 0;

// Into `registry` (the process registry when null); a second call for the process registry
// does nothing.
void RegisterShadersRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
