#include "player/init/PlayerRuntimeStatics.h"

#include <iterator>

#include "player/assetrefs/AlwaysKeptInstanceIDs.h"
#include "player/assetrefs/AssetReferenceMarking.h"
#include "player/plugins/NativePlugins.h"
#include "player/requirements/ComponentRequirements.h"

namespace
{
bool s_ProcessRegistryDone = false;

void InstallMarkingEntry(void*) { InstallAssetReferenceMarking(); }
void RemoveMarkingEntry(void*) { RemoveAssetReferenceMarking(); }
void InstallKeptIDsEntry(void*) { InstallAlwaysKeptInstanceIDsMarking(); }
void RemoveKeptIDsEntry(void*)
{
    RemoveAlwaysKeptInstanceIDsMarking();
    GetAlwaysKeptInstanceIDs().Clear();
}
void InitializeRequirementsEntry(void*) { InitializeComponentRequirements(); }
void CleanupRequirementsEntry(void*) { CleanupComponentRequirements(); }
void ClearPluginsEntry(void*) { ClearNativePlugins(); }
} // namespace

void RegisterPlayerRuntimeInitializers(RuntimeInitializationRegistry* registry)
{
    static const RuntimeInitializeAndCleanupEntry kEntries[] = {
        {&InstallMarkingEntry, &RemoveMarkingEntry, kAssetReferenceMarkingRuntimeOrder},
        {&InstallKeptIDsEntry, &RemoveKeptIDsEntry, kAssetReferenceMarkingRuntimeOrder},
        {&InitializeRequirementsEntry, &CleanupRequirementsEntry, kComponentRequirementsRuntimeOrder},
        {nullptr, &ClearPluginsEntry, kNativePluginsRuntimeOrder},
    };
    RegisterRuntimeEntries(kEntries, std::size(kEntries), registry, s_ProcessRegistryDone);
}
