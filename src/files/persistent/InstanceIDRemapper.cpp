/*
 * Gives objects in files their instance IDs and finds the way back. A new identifier takes the
 * next even ID; the pair goes into the pages indexed by ID and, for the way in, either into its
 * file's array or into the hashed table, not both. While a range is reserved for one file, that
 * file's IDs are computed and stored nowhere, so they stop resolving once the range is released.
 * IDs only count upwards and are not reused after a removal. Nothing here takes a lock; the caller
 * has to hold one.
 */
#include "files/persistent/InstanceIDRemapper.h"

#include <algorithm>
#include <new>

#include "core/logging/Log.h"

namespace
{
// The largest even value of a signed 32-bit integer, so the last ID handed out still fits its
// type.
constexpr int64_t kHighestUsableInstanceID = 0x7FFFFFFE;
// A file's array may cover up to this many identifiers plus four per ID it holds.
constexpr int64_t kDenseSlack = 4096;
constexpr int64_t kDenseSlotsPerID = 4;
// File indices beyond this keep their identifiers in the table only.
constexpr int32_t kDenseFileLimit = 1 << 16;

// The table uses only the low bits of a hash, so the shifts fold the high bits down into them;
// without that, keys that differ only high up would share slots.
inline size_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return size_t(h);
}
} // namespace

struct InstanceIDRemapper::ByIdentifier
{
    // A file's local identifiers are mostly consecutive and a load asks for them in about
    // that order: sixteen consecutive ones share a run of slots (four cache lines) placed by
    // the mix of the rest, so neighbours in the file are neighbours in the table.
    static size_t Hash(const Entry& e)
    {
        const uint64_t local = uint64_t(e.localIdentifier);
        // Local identifier 37 has run number 2 and place 5: the mix of the 2 and the file index
        // picks the run, and the shift by four leaves room for the 5.
        return (Mix((local >> 4) * 0x9E3779B97F4A7C15ull + uint32_t(e.fileIndex)) << 4) | size_t(local & 15);
    }
    static bool Same(const Entry& a, const Entry& b) { return a.fileIndex == b.fileIndex && a.localIdentifier == b.localIdentifier; }
};


template<class Key>
const InstanceIDRemapper::Entry* InstanceIDRemapper::EntryTable<Key>::Find(const Entry& probe) const
{
    if (m_Count == 0)
        return nullptr;
    // The probe ends at a free slot, and there is one because Insert keeps at least half of them
    // free. A gap inside a chain would end it too early, which is why Erase closes gaps.
    for (size_t i = Key::Hash(probe) & m_Mask;; i = (i + 1) & m_Mask)
    {
        const Entry& e = m_Slots[i];
        if (e.instanceID == 0)
            return nullptr;
        if (Key::Same(e, probe))
            return &e;
    }
}

template<class Key>
void InstanceIDRemapper::EntryTable<Key>::Insert(const Entry& entry)
{
    // With 64 slots the 33rd entry needs 66 and doubles the table first. Growing moves the
    // entries, so a pointer from Find must not be kept across an insert.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    size_t i = Key::Hash(entry) & m_Mask;
    while (m_Slots[i].instanceID != 0)
        i = (i + 1) & m_Mask;
    m_Slots[i] = entry;
    ++m_Count;
}

template<class Key>
void InstanceIDRemapper::EntryTable<Key>::Erase(const Entry* entry)
{
    size_t hole = size_t(entry - m_Slots.data());
    for (size_t j = (hole + 1) & m_Mask; m_Slots[j].instanceID != 0; j = (j + 1) & m_Mask)
    {
        // An entry may fill the hole when its home slot does not lie between the hole and it.
        const size_t home = Key::Hash(m_Slots[j]) & m_Mask;
        // The mask keeps the distances right across the end of the table. With 64 slots, hole 62
        // and an entry at 1 whose home is 60, 5 >= 3 moves it. With home 0, 1 < 3 leaves it, as a
        // probe from 0 would never reach slot 62 first.
        if (((j - home) & m_Mask) >= ((j - hole) & m_Mask))
        {
            m_Slots[hole] = m_Slots[j];
            hole = j;
        }
    }
    m_Slots[hole] = Entry();
    --m_Count;
}

template<class Key>
void InstanceIDRemapper::EntryTable<Key>::Grow()
{
    Rehash(m_Slots.empty() ? 64 : m_Slots.size() * 2);
}

template<class Key>
void InstanceIDRemapper::EntryTable<Key>::Reserve(size_t count)
{
    if (count == 0)
        return;
    // Sizes stay powers of two, as the mask needs: 100 entries take 256 slots, because 128 is less
    // than twice 100.
    size_t slots = m_Slots.empty() ? 64 : m_Slots.size();
    while (count * 2 > slots)
        slots *= 2;
    if (slots != m_Slots.size())
        Rehash(slots);
}

template<class Key>
void InstanceIDRemapper::EntryTable<Key>::Rehash(size_t slotCount)
{
    std::vector<Entry> old;
    old.swap(m_Slots);
    m_Slots.assign(slotCount, Entry());
    m_Mask = m_Slots.size() - 1;
    // Insert counts the entries again, so the count restarts at zero; the new size has room for
    // all of them, so Insert does not grow in turn.
    m_Count = 0;
    for (const Entry& e : old)
        if (e.instanceID != 0)
            Insert(e);
}

const InstanceIDRemapper::Entry* InstanceIDRemapper::PagedEntries::Find(int32_t instanceID) const
{
    if (instanceID <= 0)
        return nullptr;
    // ID 10000 has index 5000, which is page 1, place 904. The odd ID 10001 falls on the same
    // place, so the stored ID is compared before the entry is returned.
    const size_t index = size_t(instanceID) >> 1;
    const size_t page = index >> kPageShift;
    if (page >= m_Pages.size() || !m_Pages[page])
        return nullptr;
    const Entry& e = m_Pages[page]->entries[index & (kPageEntries - 1)];
    return e.instanceID == instanceID ? &e : nullptr;
}

bool InstanceIDRemapper::PagedEntries::Insert(const Entry& entry)
{
    const size_t index = size_t(entry.instanceID) >> 1;
    const size_t page = index >> kPageShift;
    if (page >= m_Pages.size())
        m_Pages.resize(page + 1);
    if (!m_Pages[page])
        m_Pages[page].reset(new (std::nothrow) Page());
    if (!m_Pages[page])
        return false;
    m_Pages[page]->entries[index & (kPageEntries - 1)] = entry;
    // Relies on the place having been free: an ID entered twice would be counted twice and keep
    // its page after the erase.
    ++m_Pages[page]->count;
    return true;
}

// Only for an ID that is mapped, as neither the page nor the entry is checked. Freeing the page
// ends the life of pointers that Find returned into it.
void InstanceIDRemapper::PagedEntries::Erase(int32_t instanceID)
{
    const size_t index = size_t(instanceID) >> 1;
    const size_t page = index >> kPageShift;
    m_Pages[page]->entries[index & (kPageEntries - 1)] = Entry();
    if (--m_Pages[page]->count == 0)
        m_Pages[page].reset();
}

// The unsigned casts turn a negative file index or local identifier into a huge one, which fails
// the size tests. The slot returned may still hold 0.
int32_t* InstanceIDRemapper::FindDenseSlot(const SerializedObjectIdentifier& identifier)
{
    if (size_t(identifier.fileIndex) >= m_DenseByFile.size())
        return nullptr;
    std::vector<int32_t>& ids = m_DenseByFile[size_t(identifier.fileIndex)].ids;
    return uint64_t(identifier.localIdentifier) < ids.size() ? &ids[size_t(identifier.localIdentifier)] : nullptr;
}

// Asks FindDenseSlot first, so slots made by ReserveForFile are used even beyond the bound that
// the present count allows. Null sends the identifier to the table.
int32_t* InstanceIDRemapper::MakeDenseSlot(const SerializedObjectIdentifier& identifier)
{
    if (int32_t* slot = FindDenseSlot(identifier))
        return slot;
    if (identifier.fileIndex < 0 || identifier.fileIndex >= kDenseFileLimit || identifier.localIdentifier < 0)
        return nullptr;
    if (size_t(identifier.fileIndex) >= m_DenseByFile.size())
        m_DenseByFile.resize(size_t(identifier.fileIndex) + 1);
    DenseIDs& dense = m_DenseByFile[size_t(identifier.fileIndex)];
    // With no ID held the array may reach local identifier 4095, with 100 held 4495.
    if (identifier.localIdentifier >= kDenseSlack + kDenseSlotsPerID * int64_t(dense.count))
        return nullptr;
    // Grow geometrically (within the bound) so that a file's identifiers arriving one by one
    // do not copy the array each time.
    const size_t wanted = size_t(identifier.localIdentifier) + 1;
    const size_t bound = size_t(kDenseSlack + kDenseSlotsPerID * int64_t(dense.count));
    dense.ids.resize(std::max(wanted, std::min(bound, dense.ids.size() * 2)), 0);
    return &dense.ids[size_t(identifier.localIdentifier)];
}

void InstanceIDRemapper::ReserveForFile(int32_t fileIndex, int64_t highestLocalIdentifier, size_t count)
{
    if (fileIndex >= 0 && fileIndex < kDenseFileLimit && highestLocalIdentifier >= 0)
    {
        if (size_t(fileIndex) >= m_DenseByFile.size())
            m_DenseByFile.resize(size_t(fileIndex) + 1);
        DenseIDs& dense = m_DenseByFile[size_t(fileIndex)];
        // 2000 objects with 5000 as the highest local identifier pass, as 5000 is below 4096 +
        // 8000, and get 5001 slots; with 20000 as the highest, room is made in the table instead.
        if (highestLocalIdentifier < kDenseSlack + kDenseSlotsPerID * int64_t(dense.count + count))
        {
            if (size_t(highestLocalIdentifier) >= dense.ids.size())
                dense.ids.resize(size_t(highestLocalIdentifier) + 1, 0);
            return;
        }
    }
    m_IdentifierToID.Reserve(m_IdentifierToID.Size() + count);
}

int32_t InstanceIDRemapper::IdentifierToInstanceID(const SerializedObjectIdentifier& identifier)
{
    if (identifier.fileIndex == -1)
        return 0;
    if (m_RangeFileIndex != -1 && identifier.fileIndex == m_RangeFileIndex)
    {
        // Inside the reserved range the ID is arithmetic; an identifier outside the range
        // would collide with IDs handed out after it, so it gets none.
        if (IsOutsideRange(identifier))
        {
            ErrorStringMsg("Local identifier %lld lies outside the instance IDs reserved for file %d.",
                           (long long)identifier.localIdentifier, identifier.fileIndex);
            return 0;
        }
        // With 12 as the first ID of the range, local identifier 2 has ID 16.
        return int32_t(int64_t(m_RangeFirst) + 2 * identifier.localIdentifier);
    }
    // A 0 in the array does not prove that there is no ID: an identifier entered in the table
    // while the array was shorter stays there after the array has grown over it.
    if (const int32_t* slot = FindDenseSlot(identifier))
        if (*slot != 0)
            return *slot;
    Entry entry;
    entry.fileIndex = identifier.fileIndex;
    entry.localIdentifier = identifier.localIdentifier;
    if (const Entry* known = m_IdentifierToID.Find(entry))
        return known->instanceID;
    if (int64_t(m_HighestInstanceID) + 2 > kHighestUsableInstanceID)
    {
        ErrorStringMsg("No instance ID is left for objects of serialized files.");
        return 0;
    }
    entry.instanceID = m_HighestInstanceID + 2;
    // The step that can report failure comes first: neither the highest ID nor the way in has
    // changed when it does.
    if (!m_IDToIdentifier.Insert(entry))
    {
        ErrorStringMsg("No memory is left to map instance ID %d.", entry.instanceID);
        return 0;
    }
    m_HighestInstanceID = entry.instanceID;
    if (int32_t* slot = MakeDenseSlot(identifier))
    {
        *slot = entry.instanceID;
        ++m_DenseByFile[size_t(identifier.fileIndex)].count;
        ++m_DenseCount;
    }
    else
        m_IdentifierToID.Insert(entry);
    return m_HighestInstanceID;
}

bool InstanceIDRemapper::InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const
{
    if (m_RangeFileIndex != -1 && instanceID >= m_RangeFirst && instanceID <= m_RangeLast)
    {
        identifier = SerializedObjectIdentifier(m_RangeFileIndex, (int64_t(instanceID) - m_RangeFirst) / 2);
        return true;
    }
    if (const Entry* known = m_IDToIdentifier.Find(instanceID))
    {
        identifier = SerializedObjectIdentifier(known->fileIndex, known->localIdentifier);
        return true;
    }
    identifier = SerializedObjectIdentifier(-1, 0);
    return false;
}

void InstanceIDRemapper::Reserve(size_t count)
{
    m_IdentifierToID.Reserve(count);
}

void InstanceIDRemapper::RemoveInstanceID(int32_t instanceID)
{
    // IDs of a reserved range are not in the pages, so removing one does nothing.
    const Entry* byID = m_IDToIdentifier.Find(instanceID);
    if (byID == nullptr)
        return;
    const SerializedObjectIdentifier identifier(byID->fileIndex, byID->localIdentifier);
    int32_t* slot = FindDenseSlot(identifier);
    if (slot != nullptr && *slot == instanceID)
    {
        *slot = 0;
        --m_DenseByFile[size_t(identifier.fileIndex)].count;
        --m_DenseCount;
    }
    else
        m_IdentifierToID.Erase(m_IdentifierToID.Find(*byID));
    // Comes last, because byID points into the page that this may free.
    m_IDToIdentifier.Erase(instanceID);
}

bool InstanceIDRemapper::PreallocateRange(int32_t fileIndex, int64_t highest)
{
    if (m_RangeFileIndex != -1 || fileIndex < 0 || highest < 0)
    {
        ErrorStringMsg("Cannot reserve instance IDs for file %d (highest local identifier %lld).", fileIndex, (long long)highest);
        return false;
    }
    if (!RangeFits(highest))
    {
        ErrorStringMsg("Cannot reserve instance IDs for file %d: its highest local identifier %lld needs more IDs than are left.",
                       fileIndex, (long long)highest);
        return false;
    }
    // With 10 as the highest ID so far and 3 as the highest local identifier, the range is 12 to
    // 18 and the next ID after it is 20.
    const int64_t first = int64_t(m_HighestInstanceID) + 2;
    const int64_t last = first + 2 * highest;
    m_RangeFirst = int32_t(first);
    m_RangeLast = int32_t(last);
    m_HighestInstanceID = int32_t(last);
    m_RangeFileIndex = fileIndex;
    return true;
}

bool InstanceIDRemapper::RangeFits(int64_t highest) const
{
    // The first test keeps 2 * highest from overflowing.
    return highest >= 0 && highest <= kHighestUsableInstanceID &&
           int64_t(m_HighestInstanceID) + 2 + 2 * highest <= kHighestUsableInstanceID;
}

// A range of 12 to 18 covers local identifiers 0 to 3.
bool InstanceIDRemapper::IsOutsideRange(const SerializedObjectIdentifier& identifier) const
{
    return m_RangeFileIndex != -1 && identifier.fileIndex == m_RangeFileIndex &&
           (identifier.localIdentifier < 0 ||
            identifier.localIdentifier > (int64_t(m_RangeLast) - int64_t(m_RangeFirst)) / 2);
}

void InstanceIDRemapper::ReleaseRange()
{
    // The highest ID stays at the end of the range, so IDs from it are not handed out again.
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}
