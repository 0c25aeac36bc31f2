#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "core/init/RuntimeStaticInitialize.h"
#include "files/init/FilesRuntimeInitializers.h"
#include "player/cache/AssetBundleCache.h"
#include "player/cache/CachingManager.h"
#include "CacheTestSupport.h"
#include "support/ChildProcessCheck.h"

TEST_F(CacheFolderTest, FirstUseOpensSharedAndCleansTemp)
{
    WriteSized("Library/TolvaCache/Temp/stale/__lock", 0);
    WriteSized("Library/TolvaCache/Shared/entry/data.bin", 6);
    EXPECT_EQ(GetCachingManagerIfExists(), nullptr);

    CachingManager& manager = GetCachingManager();
    EXPECT_EQ(&manager, &GetCachingManager()) << "one manager";
    EXPECT_EQ(GetCachingManagerIfExists(), &manager);
    ASSERT_EQ(manager.GetCaches().size(), 1u);
    AssetBundleCache* shared = manager.GetCurrentCache();
    ASSERT_EQ(shared, manager.GetCaches()[0]);
    EXPECT_EQ(S(shared->GetName()), "Shared");
    EXPECT_EQ(S(shared->GetPath()), m_CacheRoot + "/Shared");
    EXPECT_EQ(shared->GetMaximumBytes(), INT64_MAX);
    EXPECT_EQ(shared->GetMemoryLabel(), kMemDefault);
    EXPECT_FALSE(Exists("Library/TolvaCache/Temp/stale"));

    shared->WaitForIndexRead();
    ASSERT_EQ(shared->GetEntries().size(), 1u);
    EXPECT_EQ(shared->GetUsedBytes(), 6);

    // A later cache becomes the current one; its folder is not made.
    AssetBundleCache* other = manager.AddCache("Other", 1000);
    EXPECT_EQ(manager.GetCurrentCache(), other);
    EXPECT_EQ(manager.GetCaches().size(), 2u);
    EXPECT_EQ(other->GetMaximumBytes(), 1000);
    EXPECT_EQ(S(other->GetPath()), m_CacheRoot + "/Other");
    other->WaitForIndexRead();
    EXPECT_FALSE(Exists("Library/TolvaCache/Other"));

    // A holder outside the manager keeps its cache alive past the release.
    other->Retain();
    manager.ReleaseCaches();
    EXPECT_TRUE(manager.GetCaches().empty());
    EXPECT_EQ(manager.GetCurrentCache(), nullptr);
    EXPECT_EQ(S(other->GetName()), "Other");
    AssetBundleCache::Release(other);

    // Initialising again starts over with "Shared" alone.
    manager.Initialize();
    ASSERT_EQ(manager.GetCaches().size(), 1u);
    EXPECT_EQ(S(manager.GetCurrentCache()->GetName()), "Shared");

    CleanupCachingManager();
    EXPECT_EQ(GetCachingManagerIfExists(), nullptr);
    EXPECT_NE(GetCachingManager().GetCurrentCache(), nullptr) << "made again on the next use";
}

TEST_F(CacheFolderTest, DestroyingTheManagerWaitsForARunningIndexRead)
{
    WriteSized("Library/TolvaCache/Shared/entry/data.bin", 6);
    AssetBundleCache* shared = GetCachingManager().GetCurrentCache();
    shared->WaitForIndexRead();

    // Holding the cache's lock, a new index read cannot finish: it needs the lock for its
    // entry and for its root info file before it reports the index ready.
    std::atomic<bool> destroyed{false};
    std::thread destroyer;
    {
        Mutex::AutoLock lock(shared->GetMutex());
        shared->StartIndexRead(true);
        EXPECT_FALSE(shared->IsIndexReady());
        destroyer = std::thread([&destroyed] {
            CleanupCachingManager();
            destroyed = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(destroyed) << "the release waits for the index read";
        EXPECT_EQ(CountThreadsNamed(AssetBundleCache::kIndexThreadName), 1u);
    }
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(CountThreadsNamed("ReadCacheIndex"), 0u) << "no index thread is left";
    EXPECT_EQ(GetCachingManagerIfExists(), nullptr);
}

TEST_F(CacheFolderTest, RuntimeCleanupFreesTheManager)
{
    // The engine's final clean-up tears down the memory manager's state, so it runs in a child.
    ExpectChildProcessDescription(
        [this] {
            RegisterFilesRuntimeInitializers();
            RuntimeStaticInitialize();
            GetFileSystem()->SetCurrentDirectory(m_Root.c_str());
            GetCachingManager().GetCurrentCache()->WaitForIndexRead();
            std::string out = GetCachingManagerIfExists() != nullptr ? "before=1" : "before=0";
            RuntimeStaticCleanup();
            out += GetCachingManagerIfExists() == nullptr ? " after=0" : " after=1";
            out += " threads=" + std::to_string(CountThreadsNamed("ReadCacheIndex"));
            return out;
        },
        "before=1 after=0 threads=0");
}
