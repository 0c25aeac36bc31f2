/*
 * Probes a power-of-two array of tagged entries with steps that widen by one slot each time.
 * Insert spends a budget of empty slots and calls Grow once it reaches 0; Grow then places the
 * live entries again from their stored tags, without hashing the keys. The budget stays below the
 * slot count, so an empty slot remains to end a failed search. Growth replaces the array, so entry
 * pointers and End() must not be kept across an Insert.
 */
#include "graphics/renderer/IntHashSet.h"

#include "core/memory/MemoryManager.h"

namespace
{
// The shared table of every table that never grew: one empty slot, never written (an insert
// on it grows first, since its budget is 0).
IntHashSet::Entry gSharedEmpty[1] = {{IntHashSet::kEmptyTag, 0, 0}};

// Live tags are at most 0xFFFFFFFC, below both markers, so one comparison with kErasedTag tells
// live entries apart. The masks have the two low bits clear as well, so a tag selects the same
// slot as its full hash.
inline uint32_t TagOf(uint32_t hash) { return hash & ~3u; }
}

uint32_t IntHashSet::Hash(int32_t key)
{
    uint32_t a = uint32_t(key);
    a = (a + 0x7ED55D16u) + (a << 12);
    a = (a ^ 0xC761C23Cu) ^ (a >> 19);
    a = (a + 0x165667B1u) + (a << 5);
    a = (a + 0xD3A2646Cu) ^ (a << 9);
    a = (a + 0xFD7046C5u) + (a << 3);
    a = (a ^ 0xB55A4F09u) ^ (a >> 16);
    return a;
}

IntHashSet::IntHashSet(MemLabelId label) : m_Entries(gSharedEmpty), m_Mask(0), m_Used(0), m_Budget(0), m_Label(label) {}

IntHashSet::~IntHashSet()
{
    if (!IsSharedEmpty())
        TOLVA_FREE(m_Label, m_Entries);
}

bool IntHashSet::IsSharedEmpty() const { return m_Entries == gSharedEmpty; }

// The probe sequence works on byte offsets of 4 per slot (the mask is (slots - 1) * 4):
// start at the hash's slot, then step by 1, 2, 3, ... slots.
IntHashSet::Entry* IntHashSet::Find(int32_t key) const
{
    if (IsSharedEmpty())
        return End();
    const uint32_t hash = Hash(key);
    const uint32_t tag = TagOf(hash);
    uint32_t offset = hash & m_Mask;
    for (uint32_t step = 4;; step += 4)
    {
        Entry& entry = m_Entries[offset / 4];
        // Different keys can share a tag, so the key decides. An erased slot fails both this test
        // and the next, and the probe goes on past it.
        if (entry.tag == tag && entry.key == key)
            return &entry;
        if (entry.tag == kEmptyTag)
            return End();
        offset = (offset + step) & m_Mask;
    }
}

IntHashSet::InsertResult IntHashSet::Insert(int32_t key, int32_t value)
{
    // This runs before the search, so inserting a key that is already present can also grow the
    // table.
    if (m_Budget == 0)
        Grow();
    const uint32_t hash = Hash(key);
    const uint32_t tag = TagOf(hash);
    uint32_t offset = hash & m_Mask;
    Entry* erased = nullptr;
    for (uint32_t step = 4;; step += 4)
    {
        Entry& entry = m_Entries[offset / 4];
        if (entry.tag == tag && entry.key == key)
            return InsertResult{&entry, false};
        // The first erased slot is only remembered: the key may still sit further along, and
        // filling the slot at once would store it twice.
        if (entry.tag == kErasedTag && erased == nullptr)
            erased = &entry;
        if (entry.tag == kEmptyTag)
        {
            Entry* target = erased;
            if (target == nullptr)
            {
                target = &entry;
                // Reusing an erased slot costs nothing, since it was paid for when it stopped
                // being empty.
                --m_Budget;
            }
            *target = Entry{tag, key, value};
            ++m_Used;
            return InsertResult{target, true};
        }
        offset = (offset + step) & m_Mask;
    }
}

void IntHashSet::Erase(Entry* entry)
{
    // End() lies past the array of a grown table, so it must be ruled out before the tag is read.
    if (entry == nullptr || entry == End() || entry->tag >= kErasedTag)
        return;
    entry->tag = kErasedTag;
    --m_Used;
}

// No keys are compared: the entries being moved are already distinct, and a new table has no
// erased slots.
IntHashSet::Entry* IntHashSet::PlaceTag(Entry* entries, uint32_t mask, uint32_t tag)
{
    uint32_t offset = tag & mask;
    for (uint32_t step = 4;; step += 4)
    {
        Entry& entry = entries[offset / 4];
        if (entry.tag == kEmptyTag)
            return &entry;
        offset = (offset + step) & mask;
    }
}

void IntHashSet::Grow()
{
    // The masks run 252, 508, 1020, which is 64, 128 and 256 slots.
    const uint32_t newMask = IsSharedEmpty() ? kFirstMask : m_Mask * 2 + 4;
    const uint32_t slots = newMask / 4 + 1;
    Entry* entries = static_cast<Entry*>(TOLVA_MALLOC(m_Label, sizeof(Entry) * size_t(slots)));
    for (uint32_t i = 0; i < slots; ++i)
        entries[i].tag = kEmptyTag;
    if (!IsSharedEmpty())
    {
        // Live entries move along the new probe sequence of their stored tag; erased ones
        // are dropped.
        for (uint32_t i = 0, oldSlots = m_Mask / 4 + 1; i < oldSlots; ++i)
            if (m_Entries[i].tag < kErasedTag)
                *PlaceTag(entries, newMask, m_Entries[i].tag) = m_Entries[i];
        TOLVA_FREE(m_Label, m_Entries);
    }
    m_Entries = entries;
    m_Mask = newMask;
    // The load limit is two thirds: 64 slots give a budget of 42, and growing to 128 with 42 live
    // entries leaves 85 - 42 = 43.
    m_Budget = int32_t(2 * slots / 3) - m_Used;
}
