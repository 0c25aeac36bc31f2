/*
 * Keeps the single manager behind one creation mutex. The first request also opens the default
 * cache before letting the mutex go, so other threads never get a manager without it. The mutex
 * covers lookup, creation and destruction only: AddCache and ReleaseCaches take no lock
 * themselves, and a reference handed out earlier dangles after CleanupCachingManager.
 */
#include "player/cache/CachingManager.h"

#include <cstdint>
#include <limits>

#include "core/init/RuntimeStatic.h"
#include "core/threads/Mutex.h"
#include "files/async/AsyncReadManager.h"
#include "player/cache/AssetBundleCache.h"
#include "player/cache/CacheFolders.h"

namespace
{
// Made on first use; the runtime clean-up destroys it.
RuntimeStatic<CachingManager> gCachingManager(kMemCachingManager, "CachingManager", nullptr,
                                              kRuntimeStaticCreateManually);

// Users on other threads (the procedural output cache) may be the first to ask.
Mutex& CreationMutex()
{
    static Mutex mutex;
    return mutex;
}
} // namespace

CachingManager::CachingManager() : m_Caches(kMemDynamicArray), m_CurrentCache(nullptr)
{
}

CachingManager::~CachingManager()
{
    ReleaseCaches();
}

void CachingManager::Initialize()
{
    ReleaseCaches();
    AddCache(GetDefaultCacheName(), std::numeric_limits<int64_t>::max());
    CleanTempCacheFolder();
}

AssetBundleCache* CachingManager::AddCache(const core::string& name, int64_t maximumBytes)
{
    AssetBundleCache* cache = AssetBundleCache::Create(kMemDefault);
    m_CurrentCache = cache;
    // The list takes over the creator's reference, so a caller that keeps the returned pointer
    // beyond ReleaseCaches must Retain it.
    m_Caches.push_back(cache);
    cache->SetName(name);
    cache->SetPath(GetCachePath(name, false));
    cache->SetMaximumBytes(maximumBytes);
    // Comes last because the index read needs the cache's path.
    cache->StartIndexRead(true);
    return cache;
}

void CachingManager::ReleaseCaches()
{
    for (AssetBundleCache* cache : m_Caches)
        AssetBundleCache::Release(cache);
    m_Caches.clear_dealloc();
    // The loop may have destroyed this cache, so the pointer must not outlive the list.
    m_CurrentCache = nullptr;
}

CachingManager& GetCachingManager()
{
    Mutex::AutoLock lock(CreationMutex());
    if (gCachingManager.IsNull())
    {
        gCachingManager.Create();
        gCachingManager->Initialize();
    }
    return *gCachingManager;
}

CachingManager* GetCachingManagerIfExists()
{
    Mutex::AutoLock lock(CreationMutex());
    return gCachingManager.Get();
}

void CleanupCachingManager()
{
    Mutex::AutoLock lock(CreationMutex());
    // The destructor releases the caches under the mutex; a concurrent GetCachingManager waits,
    // then builds a new manager.
    gCachingManager.Destroy();
}
