#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "core/containers/IntToPointerHashMap.h"
#include "core/containers/PointerHashMap.h"

namespace
{
void* P(intptr_t v) { return reinterpret_cast<void*>(v); }

TEST(IntToPointerHashMap, JenkinsHashAndStoredForm)
{
    // The six-step mix of 0 and 1 (worked by hand from the published steps).
    uint32_t a = 0;
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    EXPECT_EQ(IntToPointerHashMap::Hash(0), a);
    for (int32_t k : {0, 1, -1, 12345, INT32_MIN})
    {
        uint32_t s = IntToPointerHashMap::StoredHash(k);
        EXPECT_EQ(s & 3u, 0u);
        EXPECT_LT(s, IntToPointerHashMap::kDeletedHash);
    }
}

TEST(IntToPointerHashMap, InsertFindEraseAgainstAReference)
{
    IntToPointerHashMap map(kMemTest);
    EXPECT_EQ(map.find(5), map.end());
    std::map<int32_t, intptr_t> reference;
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i)
    {
        int32_t key = int32_t(rng() % 1500) - 700;
        if (rng() % 3 == 0)
        {
            EXPECT_EQ(map.erase(key), reference.erase(key) == 1);
        }
        else
        {
            auto [it, inserted] = map.insert(key, P(i));
            bool refInserted = reference.emplace(key, i).second;
            EXPECT_EQ(inserted, refInserted);
            EXPECT_EQ(it->key, key);
        }
    }
    EXPECT_EQ(size_t(map.size()), reference.size());
    for (auto& [key, value] : reference)
        EXPECT_EQ(map.lookup(key), P(value)) << key;
    size_t walked = 0;
    for (auto it = map.begin(); it != map.end(); ++it)
        ++walked;
    EXPECT_EQ(walked, reference.size());
}

TEST(IntToPointerHashMap, FirstTableHas64BucketsAndABudgetOfTwoThirds)
{
    IntToPointerHashMap map(kMemTest);
    map.insert(1, P(1));
    EXPECT_EQ(map.bucket_count(), 64u);
    EXPECT_EQ(map.free_budget(), 42 - 1);
    for (int i = 2; i <= 42; ++i)
        map.insert(i, P(i));
    EXPECT_EQ(map.bucket_count(), 64u);
    EXPECT_EQ(map.free_budget(), 0);
    map.insert(43, P(43));
    EXPECT_EQ(map.bucket_count(), 128u);
    EXPECT_EQ(map.free_budget(), 85 - 43);
}

TEST(IntToPointerHashMap, DeletedHomeBucketIsReused)
{
    IntToPointerHashMap map(kMemTest);
    map.insert(10, P(10));
    uint32_t home = map.home_index(10);
    ASSERT_TRUE(map.erase(10));
    EXPECT_EQ(map.bucket_at(home).hash, IntToPointerHashMap::kDeletedHash);
    int budget = map.free_budget();
    map.insert(10, P(11));
    EXPECT_EQ(map.bucket_at(home).key, 10);
    EXPECT_EQ(map.bucket_at(home).value, P(11));
    EXPECT_EQ(map.free_budget(), budget); // a deleted bucket costs no budget
    EXPECT_EQ(map.size(), 1);
}

TEST(IntToPointerHashMap, LookupPassesOverDeletedBuckets)
{
    IntToPointerHashMap map(kMemTest);
    map.insert(0, P(1));
    // Find a key sharing key 0's home bucket: it lands further along the probe path.
    int32_t other = 1;
    while (map.home_index(other) != map.home_index(0))
        ++other;
    map.insert(other, P(2));
    ASSERT_TRUE(map.erase(0));
    EXPECT_EQ(map.lookup(other), P(2));
    EXPECT_EQ(map.find(0), map.end());
}
TEST(IntToPointerHashMap, FreshKeysAfterErasuresKeepTheTableBounded)
{
    // Each round erases every entry and inserts as many fresh keys: the deleted markers
    // must be dropped by rebuilding the table at its size, not by doubling it forever.
    IntToPointerHashMap map(kMemTest);
    const int32_t kLive = 1000;
    int32_t next = 1;
    std::vector<int32_t> live;
    for (int round = 0; round < 200; ++round)
    {
        for (int32_t key : live)
            ASSERT_TRUE(map.erase(key));
        live.clear();
        for (int32_t i = 0; i < kLive; ++i)
        {
            live.push_back(next);
            ASSERT_TRUE(map.insert(next, P(next)).second);
            ++next;
        }
        ASSERT_EQ(map.size(), kLive);
    }
    // 1000 live entries fit under two thirds of 2048 buckets; a same-size rebuild leaves at
    // least a third of the table empty, so 4096 is the most the table may ever need.
    EXPECT_LE(map.bucket_count(), 4096u);
    for (int32_t key : live)
        EXPECT_EQ(map.lookup(key), P(key)) << key;
    EXPECT_EQ(map.lookup(live.front() - 1), nullptr);
    size_t walked = 0;
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        EXPECT_EQ(it->value, P(it->key));
        ++walked;
    }
    EXPECT_EQ(walked, size_t(kLive));
}

TEST(IntToPointerHashMap, BudgetRunOutRebuildsInPlaceOnlyWhenMarkersDominate)
{
    struct Case
    {
        int32_t erased; // of the 42 entries that use up the first table's budget
        uint32_t bucketsAfter;
        int32_t budgetAfter;
    };
    // 42 buckets taken in a 64-bucket table: 21 or more of them deleted markers rebuilds
    // at 64 buckets; fewer doubles as a full table does.
    const Case cases[] = {{0, 128, 85 - 43}, {20, 128, 85 - 23}, {21, 64, 42 - 22}, {42, 64, 42 - 1}};
    for (const Case& c : cases)
    {
        IntToPointerHashMap map(kMemTest);
        for (int32_t k = 1; k <= 42; ++k)
            map.insert(k, P(k));
        ASSERT_EQ(map.free_budget(), 0);
        for (int32_t k = 1; k <= c.erased; ++k)
            ASSERT_TRUE(map.erase(k));
        // A key whose home is empty after the rebuild (the markers of 1..42 are gone then).
        map.insert(1000, P(1000));
        EXPECT_EQ(map.bucket_count(), c.bucketsAfter) << c.erased;
        EXPECT_EQ(map.free_budget(), c.budgetAfter) << c.erased;
        for (int32_t k = 1; k <= 42; ++k)
            EXPECT_EQ(map.lookup(k), k <= c.erased ? nullptr : P(k)) << k;
        EXPECT_EQ(map.lookup(1000), P(1000));
        for (uint32_t i = 0; i < map.bucket_count(); ++i)
            EXPECT_NE(map.bucket_at(i).hash, IntToPointerHashMap::kDeletedHash) << c.erased;
    }
}

// Reserving sizes the table once: entries survive, filling up to two thirds of it never
// rehashes, and a smaller request leaves the table as it is.
TEST(IntToPointerHashMap, ReserveSizesTheTableOnce)
{
    IntToPointerHashMap map(kMemTest);
    for (int32_t k = 1; k <= 10; ++k)
        map.insert(k, P(k));
    map.reserve(1000);
    ASSERT_EQ(map.bucket_count(), 1024u);
    EXPECT_EQ(map.free_budget(), 682 - 10);
    for (int32_t k = 1; k <= 10; ++k)
        EXPECT_EQ(map.lookup(k), P(k));
    for (int32_t k = 11; k <= 682; ++k)
        map.insert(k, P(k));
    EXPECT_EQ(map.bucket_count(), 1024u) << "two thirds of the reserved table fit without a rehash";
    EXPECT_EQ(map.free_budget(), 0);
    map.reserve(64);
    EXPECT_EQ(map.bucket_count(), 1024u);
    map.insert(683, P(683));
    EXPECT_EQ(map.bucket_count(), 2048u) << "past the budget the table doubles as before";
    for (int32_t k = 1; k <= 683; ++k)
        ASSERT_EQ(map.lookup(k), P(k)) << k;
}

TEST(PointerHashMap, KeysHashByOneMultiplicationInTwentyFourByteBuckets)
{
    static_assert(sizeof(PointerHashMap<void*>::Bucket) == 24);
    struct Case
    {
        uintptr_t key;
        uint32_t hash; // low 32 bits of key x 1419247029
    };
    const Case cases[] = {
        {0x1, 1419247029u}, {0x2, 2838494058u}, {0x1000, 2145079296u}, {0x7F00DEADBEEF, 830681595u}, {0x100000000, 0u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(PointerKeyHash()(reinterpret_cast<const void*>(c.key)), c.hash) << c.key;
        EXPECT_EQ(PointerHashMap<void*>::StoredHash(reinterpret_cast<const void*>(c.key)), c.hash & ~3u) << c.key;
    }
    // Keys whose products share their low bits still find their own entries.
    PointerHashMap<void*> map(kMemTest);
    for (const Case& c : cases)
        EXPECT_TRUE(map.insert(reinterpret_cast<const void*>(c.key), P(intptr_t(c.key) + 1)).second);
    EXPECT_FALSE(map.insert(reinterpret_cast<const void*>(cases[0].key), P(99)).second) << "an existing key keeps its value";
    for (const Case& c : cases)
        EXPECT_EQ(map.find(reinterpret_cast<const void*>(c.key))->value, P(intptr_t(c.key) + 1)) << c.key;
    EXPECT_TRUE(map.erase(reinterpret_cast<const void*>(cases[1].key)));
    EXPECT_EQ(map.find(reinterpret_cast<const void*>(cases[1].key)), map.end());
    EXPECT_EQ(map.size(), 4);
}
}
