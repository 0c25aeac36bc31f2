#pragma once
// The owner of the player's caches: one AssetBundleCache per cache folder, the cache added
// last being the current one. The single manager is made on first use, which opens the
// default cache "Shared" without a size limit and clears stale work folders from "Temp"; the
// runtime clean-up releases it (each cache stops its index thread first).
#include <cstdint>

#include "core/containers/dynamic_array.h"
#include "core/strings/String.h"

class AssetBundleCache;

class CachingManager
{
public:
    CachingManager();
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    // Releases the caches held, adds "Shared" without a size limit and cleans "Temp".
    void Initialize();
    // Makes a cache of the folder named `name` below the cache root (the folder itself is not
    // created), makes it current and starts reading its index.
    AssetBundleCache* AddCache(const core::string& name, int64_t maximumBytes);
    // Drops the manager's reference to every cache; the last holder destroys it.
    void ReleaseCaches();

    AssetBundleCache* GetCurrentCache() const { return m_CurrentCache; }
    const dynamic_array<AssetBundleCache*>& GetCaches() const { return m_Caches; }

private:
    dynamic_array<AssetBundleCache*> m_Caches;
    AssetBundleCache* m_CurrentCache;
};

// The single manager, made and initialised on the first call.
CachingManager& GetCachingManager();
// The manager when one exists (null before the first use and after the clean-up).
CachingManager* GetCachingManagerIfExists();
// The runtime clean-up's work: releases the caches and frees the manager; a later
// GetCachingManager makes a new one.
void CleanupCachingManager();
