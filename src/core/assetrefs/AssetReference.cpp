/*
 * Counts how many holders name each asset, in a hash table with linear probing, and provides the
 * handle that takes and gives back those counts. A handle's constructors, assignment and
 * destructor go through the one runtime static, and a handle used while that static is null
 * changes only its own ID. Released entries stay behind as deleted marks until a rehash drops
 * them.
 */
#include "core/assetrefs/AssetReference.h"

#include "core/init/RuntimeStatic.h"
#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"

namespace
{
// Made by the runtime initialisation, destroyed by the runtime clean-up.
RuntimeStatic<AssetReferenceStorage> gAssetReferenceStorage(kMemAssetReference, "AssetReferenceStorage", nullptr,
                                                           kRuntimeStaticCreateOnInitialize, 0, 16);
// Must be a power of two, because slots are chosen with the mask bucketCount - 1. Rehash is asked
// only for the same size or double, which keeps it one.
constexpr size_t kInitialBuckets = 64;
AssetReferenceStorageHook gCreatedHook = nullptr;
AssetReferenceStorageHook gDestroyingHook = nullptr;
}

void SetAssetReferenceStorageHooks(AssetReferenceStorageHook created, AssetReferenceStorageHook destroying)
{
    gCreatedHook = created;
    gDestroyingHook = destroying;
}

AssetReferenceStorage::AssetReferenceStorage() : m_Entries(nullptr), m_BucketCount(0), m_Live(0), m_Deleted(0)
{
    // With no old entries this is a plain allocation. It comes before the hook, so the hook
    // receives a usable table.
    Rehash(kInitialBuckets);
    if (gCreatedHook != nullptr)
        gCreatedHook(*this);
}

AssetReferenceStorage::~AssetReferenceStorage()
{
    // Runs before the entries are freed, so the hook can still walk them.
    if (gDestroyingHook != nullptr)
        gDestroyingHook(*this);
    TOLVA_FREE(kMemAssetReference, m_Entries);
}

int32_t AssetReferenceStorage::TagOf(int32_t instanceID)
{
    // Integer mixing; the tag is non-negative so it never reads as empty or deleted.
    uint32_t h = uint32_t(instanceID);
    h = (h ^ 61u) ^ (h >> 16);
    h += h << 3;
    h ^= h >> 4;
    h *= 0x27d4eb2du;
    h ^= h >> 15;
    // Each mixing step is reversible, so dropping the top bit makes IDs share a tag in pairs. That
    // is why Find compares the ID as well as the tag.
    return int32_t(h & 0x7FFFFFFFu);
}

ptrdiff_t AssetReferenceStorage::Find(int32_t instanceID) const
{
    const int32_t tag = TagOf(instanceID);
    const size_t mask = m_BucketCount - 1;
    size_t slot = size_t(tag) & mask;
    for (size_t probes = 0; probes < m_BucketCount; ++probes)
    {
        const Entry& e = m_Entries[slot];
        // An empty slot ends the search, as an entry is placed at the first free slot on its path.
        // A deleted slot must be stepped over, because the ID may lie beyond it.
        if (e.tag == kEmptyTag)
            return -1;
        if (e.tag == tag && e.instanceID == instanceID)
            return ptrdiff_t(slot);
        // Wraps at the end: with 64 buckets, slot 63 is followed by 0.
        slot = (slot + 1) & mask;
    }
    return -1;
}

// Moves the live entries into a new array by their stored tags and leaves deleted marks behind.
// Slot indexes and entry references taken earlier are invalid afterwards. The new size must exceed
// the number of live entries, or the placing loop finds no empty slot.
void AssetReferenceStorage::Rehash(size_t bucketCount)
{
    Entry* old = m_Entries;
    const size_t oldCount = m_BucketCount;
    m_Entries = static_cast<Entry*>(TOLVA_MALLOC(kMemAssetReference, sizeof(Entry) * bucketCount));
    m_BucketCount = bucketCount;
    for (size_t i = 0; i < bucketCount; ++i)
        m_Entries[i] = Entry{kEmptyTag, 0, 0};
    m_Deleted = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        if (old[i].tag < 0)
            continue;
        size_t slot = size_t(old[i].tag) & (bucketCount - 1);
        while (m_Entries[slot].tag != kEmptyTag)
            slot = (slot + 1) & (bucketCount - 1);
        m_Entries[slot] = old[i];
    }
    TOLVA_FREE(kMemAssetReference, old);
}

// With 64 buckets, a new ID triggers a rehash once 48 slots are live or deleted, since 49 * 4
// exceeds 192. The size doubles to 128 if at least 32 of them are live; otherwise the same size is
// rebuilt just to clear deleted marks.
void AssetReferenceStorage::Retain(int32_t instanceID)
{
    if (instanceID == 0)
        return;
    const ptrdiff_t found = Find(instanceID);
    if (found >= 0)
    {
        ++m_Entries[found].count;
        return;
    }
    // Keep at least a quarter of the slots empty so probes always end.
    if ((m_Live + m_Deleted + 1) * 4 > m_BucketCount * 3)
        Rehash((m_Live + 1) * 4 > m_BucketCount * 2 ? m_BucketCount * 2 : m_BucketCount);
    // The slot is worked out only now, since a rehash changes the mask and the layout.
    const int32_t tag = TagOf(instanceID);
    size_t slot = size_t(tag) & (m_BucketCount - 1);
    // Takes the first empty or deleted slot. Find has already shown the ID is absent, so reusing a
    // deleted slot cannot create a duplicate.
    while (m_Entries[slot].tag >= 0)
        slot = (slot + 1) & (m_BucketCount - 1);
    if (m_Entries[slot].tag == kDeletedTag)
        --m_Deleted;
    m_Entries[slot] = Entry{tag, instanceID, 1};
    ++m_Live;
}

void AssetReferenceStorage::Release(int32_t instanceID)
{
    const ptrdiff_t found = Find(instanceID);
    if (found < 0)
    {
        // Nothing to decrement: a holder released more often than it retained.
        ErrorStringMsg("AssetReferenceStorage: release of instance ID %d, which holds no reference", instanceID);
        return;
    }
    Entry& e = m_Entries[found];
    if (--e.count <= 0)
    {
        // Marking the slot empty instead would cut the probe path of entries placed after it.
        e.tag = kDeletedTag;
        e.count = 0;
        --m_Live;
        ++m_Deleted;
    }
}

int32_t AssetReferenceStorage::GetCount(int32_t instanceID) const
{
    const ptrdiff_t found = Find(instanceID);
    return found >= 0 ? m_Entries[found].count : 0;
}

void InitializeAssetReferenceStorage()
{
    gAssetReferenceStorage.Create();
}

void CleanupAssetReferenceStorage()
{
    gAssetReferenceStorage.Destroy();
}

AssetReferenceStorage* GetAssetReferenceStorage()
{
    return gAssetReferenceStorage.Get();
}

AssetReference::AssetReference(int32_t instanceID) : m_InstanceID(0)
{
    Set(instanceID);
}

AssetReference::AssetReference(const AssetReference& other) : m_InstanceID(0)
{
    Set(other.m_InstanceID);
}

AssetReference& AssetReference::operator=(const AssetReference& other)
{
    if (this != &other)
        Set(other.m_InstanceID);
    return *this;
}

AssetReference::~AssetReference()
{
    if (m_InstanceID != 0 && !gAssetReferenceStorage.IsNull())
        gAssetReferenceStorage->Release(m_InstanceID);
}

void AssetReference::Set(int32_t instanceID)
{
    // Also covers setting 0 on an empty handle; the count stays as it is.
    if (instanceID == m_InstanceID)
        return;
    // Retain first: the old and new IDs may share a table growth.
    if (instanceID != 0 && !gAssetReferenceStorage.IsNull())
        gAssetReferenceStorage->Retain(instanceID);
    if (m_InstanceID != 0 && !gAssetReferenceStorage.IsNull())
        gAssetReferenceStorage->Release(m_InstanceID);
    m_InstanceID = instanceID;
}
