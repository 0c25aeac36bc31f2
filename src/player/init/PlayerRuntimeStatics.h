#pragma once
// The player library's entries in the runtime initialisation registry: the component
// requirement tables (made and installed / uninstalled and freed), the asset-reference
// storage's and the always-kept instance IDs' marking on the unused-asset collection, and the
// native plug-in list (emptied at clean-up). The program calls this before the static initialisation.
#include "core/init/RuntimeInitializeAndCleanup.h"

// Before the core's order-0 units make the asset-reference storage.
inline constexpr int32_t kAssetReferenceMarkingRuntimeOrder = -1;
inline constexpr int32_t kComponentRequirementsRuntimeOrder = 0;
inline constexpr int32_t kNativePluginsRuntimeOrder = 0;

// Registers into `registry` (the process registry when null); once for the process registry.
void RegisterPlayerRuntimeInitializers(RuntimeInitializationRegistry* registry = nullptr);
