/*
 * Checks a cache that makes one vertex declaration per layout key and hands the same pointer to
 * whoever asks again. A new entry is first pending and becomes published in a separate step, and
 * lookups find it in either state. A counting subclass records what is made and freed, which shows
 * duplicates and the order of clearing. The last case uses the shared cache of the device clients,
 * where letting go of a reference also publishes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "gfx/caches/VertexDeclarationCache.h"
#include "gfx/threaded/ThreadedVertexDeclarationCache.h"

namespace
{
// Keeps the key beside the declaration, so that the order of freeing can be told from the pointers
// handed back.
struct CountedDeclaration : VertexDeclaration
{
    explicit CountedDeclaration(const VertexChannelsLayout& k) : key(k) {}
    VertexChannelsLayout key;
};

class CountingCache : public VertexDeclarationCache
{
public:
    // Clear has to run here, while this class's FreeDeclaration and its list still exist. From the
    // base destructor a virtual call would no longer reach the override.
    ~CountingCache() override { Clear(); }

    std::atomic<int> made{0};
    std::vector<VertexChannelsLayout> freedInOrder;
    // Widens the window in which a second thread can ask for the same new key.
    std::atomic<bool> slowMake{false};

protected:
    VertexDeclaration* MakeDeclaration(const VertexChannelsLayout& key) override
    {
        made.fetch_add(1);
        if (slowMake.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return new CountedDeclaration(key);
    }
    void FreeDeclaration(VertexDeclaration* declaration) override
    {
        // The key is copied out before the delete that ends its life. The cast holds because
        // MakeDeclaration creates nothing but CountedDeclaration objects.
        freedInOrder.push_back(static_cast<CountedDeclaration*>(declaration)->key);
        delete declaration;
    }
};

// Sets the first and fourth words and leaves the rest as a default layout has them, so two results
// can differ only in those two words.
VertexChannelsLayout Layout(uint64_t w0, uint64_t w3 = 0)
{
    VertexChannelsLayout layout;
    layout.words[0] = w0;
    layout.words[3] = w3;
    return layout;
}
}

TEST(VertexDeclarationCacheTest, TwoThreadsAskingForOneNewKeyGetOneDeclaration)
{
    CountingCache cache;
    // Set before the threads start, so whichever of them makes the declaration stays in
    // MakeDeclaration for at least 20 ms.
    cache.slowMake = true;
    const VertexChannelsLayout key = Layout(7);
    VertexDeclaration* results[2] = {};
    std::thread first([&] { results[0] = cache.FindOrCreateDeclaration(key); });
    std::thread second([&] { results[1] = cache.FindOrCreateDeclaration(key); });
    first.join();
    second.join();
    EXPECT_EQ(cache.made.load(), 1);
    ASSERT_NE(results[0], nullptr);
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(cache.GetPendingCount(), 1u);
    EXPECT_EQ(cache.GetPublishedCount(), 0u);
}

TEST(VertexDeclarationCacheTest, APublishedKeyIsFoundWithoutMakingItAgain)
{
    CountingCache cache;
    VertexDeclaration* declaration = cache.FindOrCreateDeclaration(Layout(1));
    cache.PublishPending();
    EXPECT_EQ(cache.GetPendingCount(), 0u);
    EXPECT_EQ(cache.GetPublishedCount(), 1u);
    EXPECT_EQ(cache.FindOrCreateDeclaration(Layout(1)), declaration);
    EXPECT_EQ(cache.made.load(), 1);
    EXPECT_EQ(cache.GetPendingCount(), 0u);
}

TEST(VertexDeclarationCacheTest, KeysDifferingOnlyInTheirFirstWordAreDistinctAndClearGoesInKeyOrder)
{
    CountingCache cache;
    VertexDeclaration* a = cache.FindOrCreateDeclaration(Layout(2, 1));
    VertexDeclaration* b = cache.FindOrCreateDeclaration(Layout(1, 5));
    VertexDeclaration* c = cache.FindOrCreateDeclaration(Layout(3, 1));
    EXPECT_NE(a, c);
    EXPECT_EQ(cache.made.load(), 3);
    // Nothing was published, so this also shows that Clear frees pending entries.
    cache.Clear();
    // The fourth word decides first, then the first.
    ASSERT_EQ(cache.freedInOrder.size(), 3u);
    EXPECT_EQ(cache.freedInOrder[0], Layout(2, 1));
    EXPECT_EQ(cache.freedInOrder[1], Layout(3, 1));
    EXPECT_EQ(cache.freedInOrder[2], Layout(1, 5));
    EXPECT_NE(b, nullptr);

    EXPECT_EQ(cache.GetPublishedCount(), 0u);
    cache.Clear();
    EXPECT_EQ(cache.freedInOrder.size(), 3u);
    // A cleared key is unknown again, so asking for it makes a fourth declaration, which the
    // destructor frees.
    cache.FindOrCreateDeclaration(Layout(2, 1));
    EXPECT_EQ(cache.made.load(), 4);
}

// The device clients share one cache: a client that goes away publishes what was made since
// the last frame end, and the cache lives on until its last client lets go.
TEST(VertexDeclarationCacheTest, AClientLettingGoOfTheSharedCachePublishesItsPendingEntries)
{
    ThreadedVertexDeclarationCache* first = ThreadedVertexDeclarationCache::Acquire();
    ThreadedVertexDeclarationCache* second = ThreadedVertexDeclarationCache::Acquire();
    ASSERT_EQ(first, second);
    // Other users of the shared cache may have left entries in it, so the counts are compared with
    // these readings. The key used below must be new to the cache, or the pending count would not
    // rise.
    const size_t publishedBefore = first->GetPublishedCount();
    const size_t pendingBefore = first->GetPendingCount();
    VertexDeclaration* made = second->FindOrCreateDeclaration(Layout(0x7A11, 0x5EED));
    EXPECT_EQ(first->GetPendingCount(), pendingBefore + 1);

    // Both pointers are the same object, but each Acquire needs its own Release. The first
    // reference keeps the cache alive for the checks that follow.
    ThreadedVertexDeclarationCache::Release(second);
    EXPECT_EQ(first->GetPendingCount(), 0u);
    EXPECT_EQ(first->GetPublishedCount(), publishedBefore + pendingBefore + 1);
    EXPECT_EQ(first->FindOrCreateDeclaration(Layout(0x7A11, 0x5EED)), made);
    ThreadedVertexDeclarationCache::Release(first);
}
