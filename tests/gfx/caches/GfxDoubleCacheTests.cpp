/*
 * Checks a hash table that one thread writes while other threads look keys up in it. Growing,
 * shrinking and refilling after a removal build a new table and publish it, while the replaced one
 * stays alive for readers until a later end-of-frame pass frees it. The cases watch this from
 * outside through table identity, bucket count and the number of live tables. Retirement runs on
 * the end-of-frame callbacks, so the fixture sets them up before a cache is used, and a case that
 * needs a frame to end runs them by hand.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gfx/caches/GfxDoubleCache.h"
#include "gfx/device/GfxDeviceTypes.h"
#include "player/endofframe/EndOfFrameCallbacks.h"
#include "support/LogCapture.h"

namespace
{
typedef GfxDoubleCache<TextureID, intptr_t> TextureMap;

// Each cache is a local of its test body, so it is destroyed before TearDown removes the callbacks
// that free retired tables.
class GfxDoubleCacheTest : public testing::Test
{
protected:
    void SetUp() override { InitializeEndOfFrameCallbacks(); }
    void TearDown() override { CleanupEndOfFrameCallbacks(); }
    static void EndFrame() { GetEndOfFrameCallbacks()->Execute(); }
};
}

TEST_F(GfxDoubleCacheTest, AnEmptyCacheAnswersTheDefault)
{
    TextureMap cache;
    EXPECT_EQ(cache.Get(TextureID(1), -5), -5);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.GetSize(), 0u);
}

// A table is filled to at most half: 16 of 32 buckets is still allowed, and the 17th key would
// pass that limit, so the size doubles to 64.
TEST_F(GfxDoubleCacheTest, SixteenEntriesFitInPlaceAndTheSeventeenthPublishesSixtyFourBuckets)
{
    TextureMap cache;
    for (int i = 1; i <= 15; ++i)
        cache.Set(TextureID(i), i * 10);
    const void* table = cache.GetCurrentTable().GetIdentity();
    EXPECT_EQ(cache.Set(TextureID(16), 160), 160);
    EXPECT_EQ(cache.GetCurrentTable().GetIdentity(), table);
    EXPECT_EQ(cache.GetBucketCount(), 32u);

    // The count is not tied to one cache, so it is compared with a reading taken just before the
    // insertion. The rise of one shows that the old table is still alive beside the new one.
    const int tablesBefore = GetGfxDoubleCacheLiveTableCount();
    EXPECT_EQ(cache.Set(TextureID(17), 170), 170);
    EXPECT_NE(cache.GetCurrentTable().GetIdentity(), table);
    EXPECT_EQ(cache.GetBucketCount(), 64u);
    EXPECT_EQ(cache.GetCurrentTable().GetBucketCount(), 64u);
    EXPECT_EQ(GetGfxDoubleCacheLiveTableCount(), tablesBefore + 1);
    for (int i = 1; i <= 17; ++i)
        EXPECT_EQ(cache.Get(TextureID(i), 0), i * 10) << i;
}

TEST_F(GfxDoubleCacheTest, TheOldTableStaysReadableUntilTheEndOfFramePassAfterTheNext)
{
    TextureMap cache;
    for (int i = 1; i <= 16; ++i)
        cache.Set(TextureID(i), i);
    // The view stays bound to the table it was taken from. Key 17 goes only into the replacement,
    // so the old view answers the default for it but still finds key 16.
    const TextureMap::TableView old = cache.GetCurrentTable();
    const int tablesBefore = GetGfxDoubleCacheLiveTableCount();
    cache.Set(TextureID(17), 17);
    EXPECT_EQ(GetGfxDoubleCacheLiveTableCount(), tablesBefore + 1);

    EndFrame();
    EXPECT_EQ(GetGfxDoubleCacheLiveTableCount(), tablesBefore + 1);
    EXPECT_EQ(old.Get(TextureID(16), 0), 16);
    EXPECT_EQ(old.Get(TextureID(17), 0), 0);
    // The second pass frees the old table, so the view must not be read from here on; the last
    // lookup goes through the cache.
    EndFrame();
    EXPECT_EQ(GetGfxDoubleCacheLiveTableCount(), tablesBefore);
    EXPECT_EQ(cache.Get(TextureID(16), 0), 16);
}

TEST_F(GfxDoubleCacheTest, SetKeepsAPresentValueAndAStoredZeroReadsAbsent)
{
    TextureMap cache;
    EXPECT_EQ(cache.Set(TextureID(3), 30), 30);
    EXPECT_EQ(cache.Set(TextureID(3), 99), 30);
    EXPECT_EQ(cache.Get(TextureID(3), -1), 30);

    // A stored zero takes up an entry and blocks later values: Set(4, 44) returns the 0 already
    // there, while Get answers its default as if the key were missing. The size of 2 counts keys 3
    // and 4.
    EXPECT_EQ(cache.Set(TextureID(4), 0), 0);
    EXPECT_EQ(cache.Get(TextureID(4), -1), -1);
    EXPECT_EQ(cache.Set(TextureID(4), 44), 0);
    EXPECT_EQ(cache.Get(TextureID(4), -1), -1);
    EXPECT_EQ(cache.GetSize(), 2u);
}

TEST_F(GfxDoubleCacheTest, RemoveMarksTheBucketDeletedInPlace)
{
    TextureMap cache;
    cache.Set(TextureID(1), 10);
    cache.Set(TextureID(2), 20);
    const void* table = cache.GetCurrentTable().GetIdentity();
    EXPECT_FALSE(cache.Remove(TextureID(9)));
    EXPECT_EQ(cache.GetSize(), 2u);
    EXPECT_TRUE(cache.Remove(TextureID(1)));
    EXPECT_FALSE(cache.Remove(TextureID(1)));
    EXPECT_EQ(cache.Get(TextureID(1), -1), -1);
    EXPECT_EQ(cache.Get(TextureID(2), -1), 20);
    EXPECT_EQ(cache.GetCurrentTable().GetIdentity(), table);
    // The deleted bucket is not refilled in place: a reader may have read its old key and not
    // yet its value. The insertion publishes a table without deleted buckets; the old one,
    // where readers may still be, keeps the key deleted.
    const TextureMap::TableView old = cache.GetCurrentTable();
    EXPECT_EQ(cache.Set(TextureID(1), 11), 11);
    EXPECT_EQ(cache.Get(TextureID(1), -1), 11);
    EXPECT_NE(cache.GetCurrentTable().GetIdentity(), table);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(old.Get(TextureID(1), -1), -1);
    EXPECT_EQ(old.Get(TextureID(2), -1), 20);
    // A key whose probe does not reach a deleted bucket still goes in place.
    const void* rebuilt = cache.GetCurrentTable().GetIdentity();
    EXPECT_EQ(cache.Set(TextureID(3), 30), 30);
    EXPECT_EQ(cache.GetCurrentTable().GetIdentity(), rebuilt);
}

TEST_F(GfxDoubleCacheTest, ATableEmptiedByRemovalsShrinksAtTheNextInsertion)
{
    TextureMap cache;
    for (int i = 1; i <= 100; ++i)
        cache.Set(TextureID(i), i);
    // Growth happened at keys 17, 33 and 65, giving 64, 128 and then 256 buckets.
    EXPECT_EQ(cache.GetBucketCount(), 256u);
    for (int i = 1; i <= 96; ++i)
        cache.Remove(TextureID(i));
    // Removal only marks buckets, so the table keeps its size with 4 live keys left. The insertion
    // of key 500 rebuilds it from those 4, and 5 entries fit the minimum of 32 buckets.
    EXPECT_EQ(cache.GetBucketCount(), 256u);
    cache.Set(TextureID(500), 500);
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.GetSize(), 5u);
    for (int i = 97; i <= 100; ++i)
        EXPECT_EQ(cache.Get(TextureID(i), 0), i);
    EXPECT_EQ(cache.Get(TextureID(500), 0), 500);
    EXPECT_EQ(cache.Get(TextureID(1), 0), 0);
}

TEST_F(GfxDoubleCacheTest, DeletedBucketsCountTowardsGrowthButAreDroppedByTheRebuild)
{
    TextureMap cache;
    for (int i = 1; i <= 16; ++i)
        cache.Set(TextureID(i), i);
    for (int i = 1; i <= 8; ++i)
        cache.Remove(TextureID(i));
    // 16 occupied buckets (8 deleted): the next key rebuilds from the 8 live ones.
    cache.Set(TextureID(100), 100);
    // Had the deleted buckets been carried over, 17 entries would have needed 64 buckets. The 8
    // live keys plus the new one make 9, which fit in 32.
    EXPECT_EQ(cache.GetBucketCount(), 32u);
    EXPECT_EQ(cache.GetSize(), 9u);
    for (int i = 9; i <= 16; ++i)
        EXPECT_EQ(cache.Get(TextureID(i), 0), i);
}

TEST_F(GfxDoubleCacheTest, TheEmptyAndDeletedKeysCannotBeStored)
{
    TextureMap cache;
    LogCapture capture;
    for (int32_t reserved : {int32_t(-1), int32_t(0xFEFEFEFE)})
    {
        EXPECT_EQ(cache.Set(TextureID(reserved), 5), 0);
        EXPECT_FALSE(cache.Remove(TextureID(reserved)));
        EXPECT_EQ(cache.Get(TextureID(reserved), -2), -2);
    }
    // Each reserved key goes through three calls but leaves one message, so the two keys give a
    // count of 2.
    EXPECT_EQ(capture.Count("GfxDoubleCache: the key is reserved for empty or deleted buckets"), 2u);
    EXPECT_EQ(cache.GetSize(), 0u);
}

TEST_F(GfxDoubleCacheTest, SixtyFourBitKeysMapToPointers)
{
    GfxDoubleCache<uint64_t, const void*> cache;
    int a = 0, b = 0;
    const uint64_t keyA = 0x0123456789ABCDEFull;
    const uint64_t keyB = keyA ^ 1;
    cache.Set(keyA, &a);
    cache.Set(keyB, &b);
    EXPECT_EQ(cache.Get(keyA, nullptr), &a);
    EXPECT_EQ(cache.Get(keyB, nullptr), &b);
    EXPECT_EQ(cache.Get(42, nullptr), nullptr);
}

// Readers probe while the writer grows, removes and retires tables. Before each end-of-frame
// pass the writer waits until every reader has finished a lookup that began after the last
// publication, as frames guarantee in the engine.
TEST_F(GfxDoubleCacheTest, ReadersStayCorrectWhileTheTableGrows)
{
    constexpr int kReaders = 4;
    constexpr int kKeys = 3000;
    TextureMap cache;
    std::atomic<int> published{0};
    std::atomic<int> removedBelow{0};
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> epoch{0};
    std::atomic<uint64_t> seen[kReaders];
    std::atomic<int> failures{0};
    // Marks start at 0 like the epoch, and must be set before a reader or the waiting loop touches
    // them. The first endFrame waits for 1, which a reader can post only after loading the raised
    // epoch.
    for (auto& s : seen)
        s.store(0);

    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r)
    {
        readers.emplace_back([&, r] {
            uint32_t state = 0x9E3779B9u * (r + 1);
            while (!stop.load(std::memory_order_acquire))
            {
                // The epoch is loaded before the lookup and posted after it. Loaded later, it
                // could vouch for a lookup that began on a table already replaced, and the writer
                // would free that table too early.
                const uint64_t started = epoch.load(std::memory_order_acquire);
                const int count = published.load(std::memory_order_acquire);
                if (count > 0)
                {
                    state = state * 1664525u + 1013904223u;
                    // The key lies in 1..count, and the writer raises the count only after Set
                    // returns, so the key has been inserted. The check for a positive count also
                    // keeps the modulo from dividing by zero.
                    const int key = 1 + int(state % uint32_t(count));
                    const intptr_t value = cache.Get(TextureID(key), -1);
                    // Odd keys up to the removal mark may be gone; every other published key
                    // must be found with its value.
                    const int removed = removedBelow.load(std::memory_order_acquire);
                    // Values are twice the key, so a right answer is never 0 or the default -1.
                    // The default is accepted only for an odd key at or below the mark.
                    const bool mayBeGone = (key % 2) == 1 && key <= removed;
                    if (value != key * 2 && !(mayBeGone && value == -1))
                        failures.fetch_add(1);
                }
                seen[r].store(started, std::memory_order_release);
            }
        });
    }

    auto endFrame = [&] {
        const uint64_t next = epoch.fetch_add(1) + 1;
        for (auto& s : seen)
        {
            // Readers run until stopped, so this wait ends even after a wrong answer, and the
            // old tables are never freed under a reader.
            while (s.load(std::memory_order_acquire) < next)
                std::this_thread::yield();
        }
        GetEndOfFrameCallbacks()->Execute();
    };
    for (int key = 1; key <= kKeys; ++key)
    {
        cache.Set(TextureID(key), key * 2);
        published.store(key, std::memory_order_release);
        if (key > 200 && key % 3 == 0)
        {
            // The victim is made odd and trails the newest key by about 200: key 201 removes 1,
            // key 204 gives 4 and so removes 5, key 207 removes 7. Even keys are never removed,
            // which the final lookups of 3000 and 2 rely on.
            const int victim = key - 200 + ((key - 200) % 2 == 0 ? 1 : 0);
            // The mark is raised before the removal, and readers load it after their lookup. In
            // the other order a reader could miss the key while the mark still said it must be
            // present.
            removedBelow.store(victim, std::memory_order_release);
            cache.Remove(TextureID(victim));
        }
        if (key % 250 == 0)
            endFrame();
    }
    stop.store(true, std::memory_order_release);
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(cache.Get(TextureID(kKeys), 0), kKeys * 2);
    EXPECT_EQ(cache.Get(TextureID(2), 0), 4);
}
