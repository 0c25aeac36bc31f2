/*
 * Checks the hash set's growth, key handling, slot reuse and hash values through its public
 * counters. Inserting into an empty slot spends budget and erasing does not give it back, so the
 * tests read the used count, the budget and the slot count side by side. The tests share no state:
 * the first three build a table of their own, and the last calls only the static hash.
 */
#include <gtest/gtest.h>

#include "graphics/renderer/IntHashSet.h"

TEST(IntHashSet, GrowsFromTheSharedEmptyTableTo64And128Slots)
{
    IntHashSet table;
    EXPECT_TRUE(table.IsSharedEmpty()) << "a new table allocates nothing";
    EXPECT_EQ(table.GetSlotCount(), 0u);
    EXPECT_EQ(table.Find(7), table.End());

    // The first table has 64 slots and a budget of 64 * 2 / 3 = 42, so these 42 inserts spend it
    // exactly and the table must not grow before the next one.
    for (int32_t key = 0; key < 42; ++key)
    {
        EXPECT_TRUE(table.Insert(key * 1000, key).inserted);
        EXPECT_EQ(table.GetSlotCount(), 64u) << "after insert " << key + 1;
    }
    EXPECT_FALSE(table.IsSharedEmpty());
    EXPECT_EQ(table.GetBudget(), 0);
    EXPECT_TRUE(table.Insert(42000, 42).inserted);
    EXPECT_EQ(table.GetSlotCount(), 128u) << "the 43rd insert doubles the table";
    EXPECT_EQ(table.GetUsed(), 43);
    // 256 / 3 is 85 in whole numbers; less the 43 entries carried over, 42 remain.
    EXPECT_EQ(table.GetBudget(), 128 * 2 / 3 - 43);
    for (int32_t key = 0; key <= 42; ++key)
    {
        IntHashSet::Entry* entry = table.Find(key * 1000);
        ASSERT_NE(entry, table.End());
        EXPECT_EQ(entry->value, key) << "entries keep their values across growth";
    }
}

TEST(IntHashSet, KeysAreInsertedOnceAndZeroAndMinusOneAreOrdinary)
{
    IntHashSet table;
    for (int32_t key : {0, -1, 5})
    {
        const IntHashSet::InsertResult first = table.Insert(key, 10);
        const IntHashSet::InsertResult again = table.Insert(key, 20);
        EXPECT_TRUE(first.inserted);
        EXPECT_FALSE(again.inserted) << key;
        EXPECT_EQ(again.entry, first.entry);
        EXPECT_EQ(table.Find(key)->value, 10) << "the first value stays";
        EXPECT_EQ(table.Find(key)->tag & 3u, 0u) << "live tags never equal the empty or erased marks";
    }
    EXPECT_EQ(table.GetUsed(), 3);
    EXPECT_EQ(table.Find(1), table.End());
}

TEST(IntHashSet, AnErasedSlotIsReusedWithoutChangingTheBudget)
{
    IntHashSet table;
    // Two keys whose probe sequences start at the same slot: the second probes through the first.
    const uint32_t mask = IntHashSet::kFirstMask;
    int32_t first = 1, second = 2;
    // Only the masked bits choose the first slot, so the two full hashes may still differ.
    while ((IntHashSet::Hash(second) & mask) != (IntHashSet::Hash(first) & mask))
        ++second;
    table.Insert(first, 1);
    const int32_t budget = table.GetBudget();
    table.Erase(table.Find(first));
    EXPECT_EQ(table.GetUsed(), 0);
    EXPECT_EQ(table.Find(first), table.End());
    EXPECT_EQ(table.GetBudget(), budget) << "erasing does not return budget";

    const IntHashSet::InsertResult reused = table.Insert(second, 2);
    EXPECT_TRUE(reused.inserted);
    EXPECT_EQ(table.GetBudget(), budget) << "the erased slot is taken";
    EXPECT_EQ(table.GetUsed(), 1);
    EXPECT_EQ(reused.entry->key, second);

    // Many erase and insert rounds never leave the table without an empty slot.
    for (int32_t round = 0; round < 1000; ++round)
    {
        // 1000 rounds against 64 slots would fill the table with erased marks if they were neither
        // reused nor cleared.
        table.Insert(round + 100, round);
        table.Erase(table.Find(round + 100));
    }
    EXPECT_EQ(table.Find(second)->value, 2);
    EXPECT_EQ(table.GetUsed(), 1);
}

TEST(IntHashSet, TheHashIsTheSixStepIntegerHash)
{
    // Values worked out by hand from the six steps, outside this code.
    const struct
    {
        int32_t key;
        uint32_t hash;
    } cases[] = {{0, 0x6B4ED927u}, {1, 0xB48681B6u}, {-1, 0xFE64C182u}, {12345, 0xB6523C53u}};
    for (const auto& c : cases)
        EXPECT_EQ(IntHashSet::Hash(c.key), c.hash) << c.key;
}
