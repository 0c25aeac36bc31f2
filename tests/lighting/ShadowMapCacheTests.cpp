// A camera's shadow map cache: first entry wins, clearing gives each map back once.
#include <gtest/gtest.h>

#include <vector>

#include "camera/camera/Camera.h"
#include "camera/lighting/LightingServices.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"
#include "graphics/rendertextures/RenderTextureHooks.h"
#include "lighting/services/LightingLibraryServices.h"
#include "lighting/shadows/ShadowMapCache.h"
#include "objects/base/Object.h"

namespace
{
// Counts what comes back to the temporary render textures (the textures are stand-ins that
// are never touched).
class CountingPool final : public TemporaryRenderTexturePool
{
public:
    // Installs itself as the global pool and takes itself out again when destroyed. Tests declare
    // it before the cache or camera, so that those are gone first and can still hand their maps
    // back to it.
    CountingPool() { SetTemporaryRenderTexturePool(this); }
    ~CountingPool() override { SetTemporaryRenderTexturePool(nullptr); }
    void ReleaseTempBuffer(RenderTexture* texture) override { released.push_back(texture); }
    std::vector<RenderTexture*> released;
};

// Makes a distinct, aligned address from a small number. Zero gives a null texture, which the
// memory test uses for entries without a map.
RenderTexture* FakeTexture(uintptr_t n)
{
    return reinterpret_cast<RenderTexture*>(n * 64);
}

CachedShadowData Entry(uintptr_t texture, int32_t cascades)
{
    CachedShadowData data;
    data.shadowMap = FakeTexture(texture);
    data.cascadeCount = cascades;
    // A marker that ties the matrices to the entry, so a lookup can show that they were stored
    // along with the cascade count.
    data.worldToShadow[1].Get(0, 3) = float(cascades);
    return data;
}
} // namespace

TEST(ShadowMapCache, FirstEntryOfALightWinsAndClearGivesEachMapBackOnce)
{
    CountingPool pool;
    LightShadowMapCache cache;
    EXPECT_EQ(cache.Find(7), nullptr);
    EXPECT_TRUE(cache.Insert(7, Entry(1, 2)));
    // The refused entry leaves the first untouched, and its map 2 does not appear among the
    // released ones below: the cache never took it over.
    EXPECT_FALSE(cache.Insert(7, Entry(2, 4)));
    EXPECT_TRUE(cache.Insert(-3, Entry(3, 1)));
    const CachedShadowData* found = cache.Find(7);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->shadowMap, FakeTexture(1));
    EXPECT_EQ(found->cascadeCount, 2);
    EXPECT_EQ(found->worldToShadow[1].Get(0, 3), 2.0f);
    EXPECT_EQ(cache.Find(8), nullptr);

    cache.Clear();
    // Maps come back in ascending key order, so the one stored under -3 precedes the one under 7,
    // although it was inserted later.
    std::vector<RenderTexture*> expected{FakeTexture(3), FakeTexture(1)};
    EXPECT_EQ(pool.released, expected);
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.Find(7), nullptr);
    cache.Clear();
    EXPECT_EQ(pool.released.size(), 2u);
}

TEST(ShadowMapCache, EntriesAreShadowMemoryUntilCleared)
{
    BaseAllocator* shadow = GetMemoryManager().GetAllocatorForLabel(kMemShadow);
    ASSERT_NE(shadow, nullptr);
    const size_t before = shadow->GetAllocatedMemorySize();
    {
        LightShadowMapCache cache;
        for (int32_t key = 0; key < 4; ++key)
            cache.Insert(key, Entry(0, 1));
        EXPECT_GE(shadow->GetAllocatedMemorySize(), before + 4 * sizeof(CachedShadowData));
        cache.Clear();
        // Exact equality, so clearing must return the table's own storage too and not keep it for
        // reuse.
        EXPECT_EQ(shadow->GetAllocatedMemorySize(), before);
        cache.Insert(9, Entry(0, 1));
        EXPECT_GT(shadow->GetAllocatedMemorySize(), before);
    }
    // The cache going away frees what it still held.
    EXPECT_EQ(shadow->GetAllocatedMemorySize(), before);
}

TEST(ShadowMapCache, TheCameraClearsItsCacheWhenItsRenderingEnds)
{
    CountingPool pool;
    // The test world may already run on the library's services; they stay for the tests after.
    const bool installedHere = &GetLightingServices() != &GetLightingLibraryServices();
    if (installedHere)
        InstallLightingLibraryServices();
    Camera* camera = static_cast<Camera*>(Object::Produce(TypeOf<Camera>(), TypeOf<Camera>(), 0, kMemTest, kCreateObjectDefault));
    // Gives null if the camera's cache was made by other services, which is why the library's must
    // be in place before the camera is produced.
    auto* cache = dynamic_cast<LightShadowMapCache*>(&camera->GetShadowMapCache());
    ASSERT_NE(cache, nullptr);
    cache->Insert(11, Entry(5, 1));
    cache->Insert(12, Entry(6, 1));
    camera->CleanupAfterRenderLoop();
    EXPECT_EQ(pool.released.size(), 2u);
    EXPECT_EQ(cache->GetCount(), 0);
    // A camera going away gives back what it still holds.
    cache->Insert(13, Entry(7, 1));
    // The camera owns the cache, so the cache pointer is dangling from here on and only the pool
    // is checked.
    DestroySingleObject(camera);
    EXPECT_EQ(pool.released.size(), 3u);
    if (installedHere)
        RemoveLightingLibraryServices();
}
