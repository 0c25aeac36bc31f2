/*
 * Rewrites a list of instance IDs into the order in which their objects are best read, using types
 * and identifiers that the persistent manager looks up in one batch. It also holds the global
 * bundle registry, whose queries find nothing.
 */
#include "files/persistent/LoadListOrdering.h"

#include <algorithm>

#include "core/init/RuntimeStatic.h"
#include "files/persistent/PersistentManager.h"
#include "objects/type/TypeManager.h"

namespace
{
struct LoadRecord
{
    int32_t instanceID;
    int32_t fileIndex;
    int64_t localIdentifier;
    int32_t scriptFlag;
};
}

void PrepareLoadList(PersistentManager& manager, std::vector<int32_t>& ids)
{
    if (ids.empty())
        return;
    // Duplicates must be neighbours for the unique step: 8, 4, 8 becomes 4, 8.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    // Loaded bundles would add the dependencies of objects not yet in memory here; this
    // system registers none.

    std::vector<const RuntimeTypeInfo*> types;
    std::vector<SerializedObjectIdentifier> identifiers;
    // Both results run parallel to ids; an ID without a mapping keeps file index -1 and so sorts
    // first in its group.
    manager.GetRuntimeTypesOfInstanceIDs(ids, types, identifiers);
    // Without a type registry no record is flagged, and the null test below keeps unknown types
    // from matching.
    const RuntimeTypeInfo* monoScript = GetRuntimeTypeRegistryPtr() ? FindTypeByName("MonoScript") : nullptr;

    std::vector<LoadRecord> records(ids.size());
    for (size_t i = 0; i < ids.size(); ++i)
        records[i] = LoadRecord{ids[i], identifiers[i].fileIndex, identifiers[i].localIdentifier,
                                (monoScript != nullptr && types[i] == monoScript) ? -1 : 0};
    // The flag -1 puts scripts before 0; full ties stay in ascending ID order.
    std::stable_sort(records.begin(), records.end(), [](const LoadRecord& a, const LoadRecord& b) {
        if (a.scriptFlag != b.scriptFlag)
            return a.scriptFlag < b.scriptFlag;
        if (a.fileIndex != b.fileIndex)
            return a.fileIndex < b.fileIndex;
        return a.localIdentifier < b.localIdentifier;
    });
    for (size_t i = 0; i < records.size(); ++i)
        ids[i] = records[i].instanceID;
}

bool AssetBundleManager::ResolveSceneInBundle(const char*, core::string&, core::string&) const
{
    return false;
}

void AssetBundleManager::CollectBundleObjects(std::vector<int32_t>&) const {}

namespace
{
RuntimeStatic<AssetBundleManager> gAssetBundleManager(kMemManager, "AssetBundleManager", "AssetBundle",
                                                    kRuntimeStaticCreateOnInitialize, 0, 16);
}

AssetBundleManager* GetAssetBundleManager() { return gAssetBundleManager.Get(); }
