#pragma once
// Ordering of a scene's load list before the loading thread reads it, and the registry of
// loaded asset bundles (which no code of this system fills, so it always answers "none").
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/strings/String.h"

class PersistentManager;

// Distinct IDs; scripts first, then by file index and local identifier, so every file is
// read front to back.
void PrepareLoadList(PersistentManager& manager, std::vector<int32_t>& ids);

class AssetBundleManager
{
public:
    // Whether a scene lives in a loaded bundle, and then its path and level file name inside
    // it: never here (no bundle is registered), so the outputs are left as they are.
    bool ResolveSceneInBundle(const char* sceneName, core::string& scenePath, core::string& fileName) const;
    // Adds the objects loaded bundles hold to the roots of unused-asset collection: none.
    void CollectBundleObjects(std::vector<int32_t>& ids) const;
    size_t GetBundleCount() const { return 0; }
};

// The registry lives from runtime start-up to runtime clean-up (a runtime static of the area
// "AssetBundle"); null outside that life.
AssetBundleManager* GetAssetBundleManager();
