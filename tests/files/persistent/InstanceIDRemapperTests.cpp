/*
 * Checks how serialized identifiers (file index, local identifier) map to instance IDs and back,
 * and how path names are remapped and indexed. Ordinary IDs are even, start at 2 and rise in the
 * order in which identifiers are first asked for; a reserved range computes its IDs from the local
 * identifier instead. Asking for an unknown identifier assigns it an ID, so the order of the calls
 * decides the expected numbers. The path tests go through the PersistentManager and need its
 * fixture.
 */
#include <gtest/gtest.h>

#include <map>

#include "files/persistent/InstanceIDRemapper.h"
#include "files/persistent/PersistentManager.h"
#include "files/persistent/PersistentTestSupport.h"
#include "support/LogCapture.h"

TEST(InstanceIDRemapper, HandsOutPositiveEvenIDs)
{
    InstanceIDRemapper remapper;
    EXPECT_EQ(2, remapper.IdentifierToInstanceID({0, 1}));
    EXPECT_EQ(4, remapper.IdentifierToInstanceID({0, 2}));
    EXPECT_EQ(2, remapper.IdentifierToInstanceID({0, 1}));
    // A negative file index gets 0 and uses up no ID: the next new identifier below still receives
    // 6.
    EXPECT_EQ(0, remapper.IdentifierToInstanceID({-1, 5}));
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(4, identifier));
    EXPECT_EQ(SerializedObjectIdentifier(0, 2), identifier);
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(6, identifier));
    // A failed lookup overwrites the output, which held (0, 2) from the lookup before.
    EXPECT_EQ(SerializedObjectIdentifier(-1, 0), identifier);
    // A removed ID is never handed out again.
    remapper.RemoveInstanceID(4);
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(4, identifier));
    EXPECT_EQ(6, remapper.IdentifierToInstanceID({0, 2}));
}

// Thousands of identifiers mapped and forgotten in a scattered order: every lookup in both
// directions agrees with a plain ordered reference after each step (the tables grow and
// close the gaps that forgetting leaves).
TEST(InstanceIDRemapper, ManyMappingsAndRemovalsStayConsistent)
{
    InstanceIDRemapper remapper;
    std::map<int32_t, SerializedObjectIdentifier> reference;
    // The fixed seed makes a build repeat the same steps on every run; the unsigned arithmetic
    // wraps by definition.
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int step = 0; step < 20000; ++step)
    {
        // Four files times 3000 local identifiers (-5 to 2994) give 12000 possible pairs, so 20000
        // steps also hit pairs that are already mapped.
        const SerializedObjectIdentifier identifier(int32_t(next() % 4), int64_t(next() % 3000) - 5);
        if (next() % 3 != 0 || reference.empty())
        {
            const int32_t id = remapper.IdentifierToInstanceID(identifier);
            ASSERT_GT(id, 0);
            reference[id] = identifier;
        }
        else
        {
            // Picks a number from 0 to the highest ID and takes the first mapped ID at or above
            // it, wrapping to the lowest. With 2 and 6 mapped and a highest ID of 8, a pick of 3
            // removes 6 and a pick of 7 removes 2. The map is not empty here, so begin() is valid.
            auto victim = reference.lower_bound(int32_t(next() % uint32_t(remapper.GetHighestInstanceID() + 1)));
            if (victim == reference.end())
                victim = reference.begin();
            remapper.RemoveInstanceID(victim->first);
            reference.erase(victim);
        }
    }
    ASSERT_EQ(reference.size(), remapper.GetMappedCount());
    // Visits removed IDs too, since those must fail the lookup.
    for (int32_t id = 2; id <= remapper.GetHighestInstanceID(); id += 2)
    {
        SerializedObjectIdentifier found;
        const auto it = reference.find(id);
        ASSERT_EQ(it != reference.end(), remapper.InstanceIDToIdentifier(id, found)) << id;
        if (it == reference.end())
            continue;
        EXPECT_EQ(it->second, found);
        EXPECT_EQ(id, remapper.IdentifierToInstanceID(it->second));
    }
}

TEST(InstanceIDRemapper, PreallocatedRanges)
{
    InstanceIDRemapper remapper;
    for (int i = 0; i < 4; ++i)
        remapper.IdentifierToInstanceID({1, i});  // highest assigned: 8
    // Reserves local identifiers 0 to 6 of file 3. The range starts after the highest ID, 8, and
    // each local takes two: first 10, last 10 + 2 * 6 = 22, and local 5 gives 10 + 2 * 5 = 20.
    ASSERT_TRUE(remapper.PreallocateRange(3, 6));
    EXPECT_EQ(10, remapper.GetRangeFirst());
    EXPECT_EQ(22, remapper.GetRangeLast());
    EXPECT_EQ(20, remapper.IdentifierToInstanceID({3, 5}));
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(remapper.InstanceIDToIdentifier(20, identifier));
    EXPECT_EQ(SerializedObjectIdentifier(3, 5), identifier);
    EXPECT_EQ(0u, remapper.GetMappedCount() - 4);  // nothing recorded for range IDs

    // Bounds: identifiers outside the range get no ID rather than one that collides.
    {
        LogCapture log;
        // By the range's formula local 7 would give 24, the ID that {5, 0} receives further down,
        // and local -1 would give 8, which {1, 3} already has.
        EXPECT_EQ(0, remapper.IdentifierToInstanceID({3, 7}));
        EXPECT_EQ(0, remapper.IdentifierToInstanceID({3, -1}));
        EXPECT_TRUE(log.Contains("Local identifier 7 lies outside the instance IDs reserved for file 3."));
    }
    // A second range while one is active, or one too large, is refused.
    {
        LogCapture log;
        EXPECT_FALSE(remapper.PreallocateRange(4, 1));
        // A fresh remapper has no active range, so here the size alone causes the refusal.
        EXPECT_FALSE(InstanceIDRemapper().PreallocateRange(4, int64_t(1) << 31));
        EXPECT_EQ(2u, log.Count("Cannot reserve instance IDs for file 4"));
    }
    remapper.ReleaseRange();
    EXPECT_FALSE(remapper.InstanceIDToIdentifier(20, identifier));
    // The sequence goes on after the range's last ID, 22; the released IDs are not reused.
    EXPECT_EQ(24, remapper.IdentifierToInstanceID({5, 0}));
}

TEST(InstanceIDRemapper, NoIDIsHandedOutTwiceAcrossRanges)
{
    InstanceIDRemapper remapper;
    std::set<int32_t> seen;
    for (int round = 0; round < 3; ++round)
    {
        // Each round takes ten IDs from a range and then five ordinary ones. The ordinary
        // identifiers use file indexes 10 to 12, apart from the ranged files 0 to 2, so every
        // request is for a new identifier and a failed insert means a repeated ID.
        ASSERT_TRUE(remapper.PreallocateRange(round, 9));
        for (int64_t l = 0; l <= 9; ++l)
            EXPECT_TRUE(seen.insert(remapper.IdentifierToInstanceID({round, l})).second);
        remapper.ReleaseRange();
        for (int64_t l = 0; l < 5; ++l)
            EXPECT_TRUE(seen.insert(remapper.IdentifierToInstanceID({round + 10, l})).second);
    }
}

// Adds nothing to the base fixture; the name groups the path tests in a suite of their own.
class PathRemapTest : public PersistentManagerTest
{
};

TEST_F(PathRemapTest, RemapsIgnoreCaseAndKeepTheFirstTarget)
{
    PathNamePersistentManager& pm = GetPersistentManager();
    pm.SetPathRemap("library/tolva default resources", "/data/first");
    pm.SetPathRemap("library/tolva default resources", "/data/second");
    EXPECT_EQ(std::string("/data/first"), pm.RemapPath("Library/Tolva Default Resources").c_str());
    // After this call the first target no longer applies, although the path is spelled in another
    // case. Without it /data/third would be ignored just as /data/second was.
    pm.SetPathRemap("LIBRARY/tolva default resources", "");
    EXPECT_NE(std::string("/data/first"), pm.RemapPath("library/tolva default resources").c_str());
    pm.SetPathRemap("library/tolva default resources", "/data/third");
    EXPECT_EQ(std::string("/data/third"), pm.RemapPath("library/tolva default resources").c_str());
    // Unmapped paths become absolute.
    EXPECT_EQ(P("level0"), pm.RemapPath("level0").c_str());
}

TEST_F(PathRemapTest, PathNamesIgnoreCase)
{
    PathNamePersistentManager& pm = GetPersistentManager();
    const int32_t index = pm.InsertPathName("sharedassets0.assets", true);
    EXPECT_EQ(index, pm.InsertPathName("SharedAssets0.Assets", true));
    EXPECT_EQ(std::string("sharedassets0.assets"), pm.IndexToPathName(index).c_str());
    // With false as the second argument an unknown name is not added, and the result is -1.
    EXPECT_EQ(-1, pm.InsertPathName("level0", false));
    // References read from a file: (0, 0) is null, unknown file IDs are 0.
    EXPECT_EQ(0, pm.PPtrLocalIdentifierToInstanceID(0, 0));
    EXPECT_EQ(0, pm.PPtrLocalIdentifierToInstanceID(0, 5));  // no active file
}

// Making room ahead changes nothing that can be looked up: IDs handed out before keep their
// identifiers, new ones continue the sequence, and a smaller request than the table holds
// is a no-op.
TEST(InstanceIDRemapper, ReservingRoomKeepsEveryMapping)
{
    InstanceIDRemapper remapper;
    for (int64_t local = 1; local <= 100; ++local)
        EXPECT_EQ(int32_t(2 * local), remapper.IdentifierToInstanceID({3, local}));
    // ID 10 belongs to local 5, as 2 * 5 = 10.
    remapper.RemoveInstanceID(10);
    remapper.Reserve(5000);
    remapper.Reserve(10);
    SerializedObjectIdentifier identifier;
    for (int64_t local = 1; local <= 100; ++local)
    {
        const bool removed = local == 5;
        EXPECT_EQ(!removed, remapper.InstanceIDToIdentifier(int32_t(2 * local), identifier)) << local;
        // The removed identifier must not be asked for in this loop, because that would assign it
        // a new ID.
        if (!removed)
        {
            EXPECT_EQ(SerializedObjectIdentifier(3, local), identifier);
            EXPECT_EQ(int32_t(2 * local), remapper.IdentifierToInstanceID({3, local}));
        }
    }
    // The highest ID so far is 200, so the forgotten identifier gets 202 and not its old 10.
    EXPECT_EQ(202, remapper.IdentifierToInstanceID({3, 5}));
    for (int64_t local = 101; local <= 3000; ++local)
        EXPECT_EQ(int32_t(202 + 2 * (local - 100)), remapper.IdentifierToInstanceID({4, local}));
    // 99 mappings left after the removal, one made again and 2900 new ones.
    EXPECT_EQ(3000u, remapper.GetMappedCount());
}
