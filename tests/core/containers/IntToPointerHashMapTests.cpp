#include <gtest/gtest.h>

#include <map>
#include <random>

#include "core/containers/IntToPointerHashMap.h"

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
}
