/*
 * Checks the reference counting behind AssetReference, where holders retain and release instance
 * IDs in one global storage table. Constructing, copying, assigning and destroying holders changes
 * the count of an ID, and its entry goes away when the count reaches zero. The fixture creates the
 * table before each test and removes it afterwards, while the last test handles the table's
 * lifetime itself.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/assetrefs/AssetReference.h"
#include "support/LogCapture.h"

namespace
{
class AssetReferenceTest : public testing::Test
{
protected:
    void SetUp() override { InitializeAssetReferenceStorage(); }
    void TearDown() override { CleanupAssetReferenceStorage(); }
    // Dereferences the global pointer, so it is valid only between SetUp and TearDown.
    AssetReferenceStorage& Storage() { return *GetAssetReferenceStorage(); }
};
} // namespace

TEST_F(AssetReferenceTest, CountsFollowHoldersAndEntriesDisappearAtZero)
{
    EXPECT_EQ(Storage().GetLiveEntryCount(), 0u);
    {
        AssetReference a(42);
        AssetReference b(42);
        AssetReference c(-7);
        // ID 0 means no asset and gets no entry, so the four holders give just two live entries,
        // 42 and -7. Negative IDs count like positive ones.
        AssetReference none;
        EXPECT_EQ(none.GetInstanceID(), 0);
        EXPECT_EQ(Storage().GetCount(42), 2);
        EXPECT_EQ(Storage().GetCount(-7), 1);
        EXPECT_EQ(Storage().GetLiveEntryCount(), 2u);
        {
            AssetReference copy(a);
            EXPECT_EQ(Storage().GetCount(42), 3);
            // Assignment lets go of the old ID and takes the new one: 42 drops from 3 to 2 and -7
            // rises from 1 to 2.
            copy = c;
            EXPECT_EQ(Storage().GetCount(42), 2);
            EXPECT_EQ(Storage().GetCount(-7), 2);
        }
        EXPECT_EQ(Storage().GetCount(-7), 1);
        b.Set(0);
        EXPECT_EQ(Storage().GetCount(42), 1);
        EXPECT_EQ(b.GetInstanceID(), 0);
    }
    EXPECT_EQ(Storage().GetCount(42), 0);
    EXPECT_EQ(Storage().GetCount(-7), 0);
    EXPECT_EQ(Storage().GetLiveEntryCount(), 0u);
}

TEST_F(AssetReferenceTest, ReleaseWithoutEntryIsReportedAndChangesNothing)
{
    LogCapture log;
    AssetReference held(5);
    Storage().Release(99);
    EXPECT_TRUE(log.Contains("AssetReferenceStorage: release of instance ID 99, which holds no reference"));
    EXPECT_EQ(Storage().GetCount(5), 1);
    EXPECT_EQ(Storage().GetLiveEntryCount(), 1u);

    // A second release of an entry that already went to zero is the same case.
    Storage().Retain(8);
    Storage().Release(8);
    // Drops the lines logged so far, so the count of 1 below belongs to the second release alone.
    log.Clear();
    Storage().Release(8);
    EXPECT_EQ(log.Count("release of instance ID 8"), 1u);
    EXPECT_EQ(Storage().GetLiveEntryCount(), 1u);
}

TEST_F(AssetReferenceTest, ManyIDsGrowTheTableAndDeletedSlotsAreReused)
{
    std::vector<AssetReference> refs;
    // Reserved up front, so no reallocation moves holders about while the table grows.
    refs.reserve(2000);
    // Only even IDs from 2 to 4000 are used, which leaves the odd ID 3 as one that must be absent.
    for (int32_t i = 1; i <= 2000; ++i)
        refs.emplace_back(i * 2);
    EXPECT_EQ(Storage().GetLiveEntryCount(), 2000u);
    // 2000 * 4 / 3 is 2666 in integer arithmetic, so at most about three quarters of the buckets
    // are in use.
    EXPECT_GE(Storage().GetBucketCount(), 2000u * 4 / 3);
    for (int32_t i = 1; i <= 2000; ++i)
        ASSERT_EQ(Storage().GetCount(i * 2), 1) << i;
    EXPECT_EQ(Storage().GetCount(3), 0);

    // Churn: retain and release many different IDs; the table must not fill with deleted
    // slots (lookups of absent IDs still end).
    const size_t buckets = Storage().GetBucketCount();
    // Each of the 20000 IDs lives for one round only, so there are never more than 2001 entries
    // and the table has no reason to grow.
    for (int32_t round = 0; round < 20000; ++round)
    {
        Storage().Retain(100000 + round);
        Storage().Release(100000 + round);
    }
    EXPECT_EQ(Storage().GetBucketCount(), buckets);
    EXPECT_EQ(Storage().GetLiveEntryCount(), 2000u);
    EXPECT_EQ(Storage().GetCount(123456789), 0);
    refs.clear();
    EXPECT_EQ(Storage().GetLiveEntryCount(), 0u);
}

TEST(AssetReferenceStorageLife, NullOutsideInitialisationAndHoldersDoNotCrash)
{
    // Needs the earlier tests to have removed their table, which TearDown does.
    EXPECT_EQ(GetAssetReferenceStorage(), nullptr);
    {
        AssetReference r(3); // no table: nothing is counted
        EXPECT_EQ(r.GetInstanceID(), 3);
    }
    InitializeAssetReferenceStorage();
    AssetReferenceStorage* first = GetAssetReferenceStorage();
    ASSERT_NE(first, nullptr);
    // A second initialization keeps the existing table, and initializations are not counted: the
    // single cleanup below removes it.
    InitializeAssetReferenceStorage();
    EXPECT_EQ(GetAssetReferenceStorage(), first);
    CleanupAssetReferenceStorage();
    EXPECT_EQ(GetAssetReferenceStorage(), nullptr);
}
