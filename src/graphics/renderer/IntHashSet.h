#pragma once
// A small open-addressing hash table keyed by int32, each entry carrying one int32 value:
// sets and counts of instance IDs (the renderers per game object, and other instance-ID
// sets). A table that has never grown points at one shared, read-only empty table, so an
// empty table costs no allocation. Lookups never allocate.
//
// An entry's tag is its key's hash with the two low bits cleared; 0xFFFFFFFF marks an empty
// slot and 0xFFFFFFFE an erased one, which no live tag can equal. Erasing is done by the
// caller, through Erase on the entry Find gave (the tag becomes kErasedTag). Erased slots are
// reused by later inserts or dropped at the next growth; they never return to the budget.
// Not thread-safe.
#include <cstdint>

#include "core/memory/MemLabel.h"

class IntHashSet
{
public:
    static constexpr uint32_t kEmptyTag = 0xFFFFFFFFu;
    static constexpr uint32_t kErasedTag = 0xFFFFFFFEu;
    // The mask of a table's first growth: 64 slots.
    static constexpr uint32_t kFirstMask = 252;

    struct Entry
    {
        uint32_t tag;
        int32_t key;
        int32_t value;
    };
    struct InsertResult
    {
        Entry* entry;
        bool inserted;
    };

    explicit IntHashSet(MemLabelId label = kMemHashMap);
    ~IntHashSet();
    IntHashSet(const IntHashSet&) = delete;
    IntHashSet& operator=(const IntHashSet&) = delete;

    // The live entry of the key, or End().
    Entry* Find(int32_t key) const;
    // Adds the key with the value; an existing key keeps its value (inserted is false).
    InsertResult Insert(int32_t key, int32_t value);
    // The caller's erase: marks a found entry erased.
    void Erase(Entry* entry);

    Entry* End() const { return m_Entries + GetSlotCount(); }
    uint32_t GetSlotCount() const { return IsSharedEmpty() ? 0 : m_Mask / 4 + 1; }
    int32_t GetUsed() const { return m_Used; }
    int32_t GetBudget() const { return m_Budget; }
    bool IsSharedEmpty() const;

    // Bob Jenkins' 32-bit integer hash (six steps).
    static uint32_t Hash(int32_t key);

private:
    void Grow();
    // Where a tag lands in a table of this mask: the probe sequence's first empty slot.
    static Entry* PlaceTag(Entry* entries, uint32_t mask, uint32_t tag);

    Entry* m_Entries;
    uint32_t m_Mask;
    int32_t m_Used;
    int32_t m_Budget;
    MemLabelId m_Label;
};
