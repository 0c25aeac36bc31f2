#pragma once
// The graphics library's runtime (initialise, clean up) pairs: the dynamic-resolution
// registry's clean-up, the native plug-in interface registry with the graphics interface, the
// keyword map, the shader property name registry, the global pass context and extension hooks,
// instancing (caps-ready registration and pools) and the frame timing manager. The program
// calls this once before RuntimeStaticInitialize.
#include "core/init/RuntimeInitializeAndCleanup.h"

inline constexpr int32_t kDynamicResolutionRegistryOrder = 0;
inline constexpr int32_t kPluginInterfaceRegistryOrder = -1;
inline constexpr int32_t kGraphicsPluginInterfaceOrder = 0;
// The keyword map comes first (the shader library's tag registry follows it at the same
// order), then the property name registry.
inline constexpr int32_t kShaderKeywordsOrder = -1;
inline constexpr int32_t kPropertyNameRegistryOrder = 0;
// After the name registry, whose built-in tables the keywords and sheets do not need but the
// pass context's users do.
inline constexpr int32_t kShaderStateOrder = 1;
inline constexpr int32_t kInstancingOrder = 1;
inline constexpr int32_t kFrameTimingManagerOrder = 0;

// Into `registry` (the process registry when null); a second call for the process registry
// does nothing.
void RegisterGfxRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
