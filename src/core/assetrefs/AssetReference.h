#pragma once
// Asset references: code that is not an engine object (the animation playables) names an
// asset by its instance ID and holds one count in a process-wide table, so the number of
// holders of an asset can be asked for.
#include <cstddef>
#include <cstdint>

// The process-wide count table: an open-addressing integer hash table whose entries are
// {hash tag, instance ID, count}; tag -1 marks an empty slot and -2 a deleted one.
// Main thread (the playables' thread) only.
class AssetReferenceStorage
{
public:
    struct Entry
    {
        int32_t tag;
        int32_t instanceID;
        int32_t count;
    };
    static constexpr int32_t kEmptyTag = -1;
    static constexpr int32_t kDeletedTag = -2;

    AssetReferenceStorage();
    ~AssetReferenceStorage();
    AssetReferenceStorage(const AssetReferenceStorage&) = delete;
    AssetReferenceStorage& operator=(const AssetReferenceStorage&) = delete;

    // Adds an entry with count 1 or raises the count of the existing one. ID 0 is ignored.
    void Retain(int32_t instanceID);
    // Decrements the count of the ID's entry; at 0 the slot becomes deleted. A release of an
    // ID without an entry is reported and ignored.
    void Release(int32_t instanceID);

    // The count held for an ID (0 without an entry).
    int32_t GetCount(int32_t instanceID) const;
    size_t GetLiveEntryCount() const { return m_Live; }
    size_t GetBucketCount() const { return m_BucketCount; }

    // Calls `visit(instanceID)` for every entry that holds a count, in table order.
    template<class Visitor>
    void ForEachInstanceID(Visitor&& visit) const
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            if (m_Entries[i].tag != kEmptyTag && m_Entries[i].tag != kDeletedTag)
                visit(m_Entries[i].instanceID);
    }

private:
    static int32_t TagOf(int32_t instanceID);
    // The slot holding the ID, or -1.
    ptrdiff_t Find(int32_t instanceID) const;
    void Rehash(size_t bucketCount);

    Entry* m_Entries;
    size_t m_BucketCount;
    size_t m_Live;
    size_t m_Deleted;
};

// The runtime static: created at the runtime initialisation (label AssetReference,
// alignment 16) and destroyed at the runtime clean-up. GetAssetReferenceStorage is null
// outside that time.
void InitializeAssetReferenceStorage();
void CleanupAssetReferenceStorage();
AssetReferenceStorage* GetAssetReferenceStorage();

// Told of each storage right after it is made and right before it is destroyed, so that a
// higher layer (the unused-asset collection's marking) is attached exactly while it exists.
typedef void (*AssetReferenceStorageHook)(AssetReferenceStorage& storage);
void SetAssetReferenceStorageHooks(AssetReferenceStorageHook created, AssetReferenceStorageHook destroying);

class AssetReference
{
public:
    AssetReference() : m_InstanceID(0) {}
    // Takes a count on the ID (0 refers to nothing and takes none).
    explicit AssetReference(int32_t instanceID);
    AssetReference(const AssetReference& other);
    AssetReference& operator=(const AssetReference& other);
    ~AssetReference();

    int32_t GetInstanceID() const { return m_InstanceID; }
    // Releases the current asset and takes a count on the new one.
    void Set(int32_t instanceID);

private:
    int32_t m_InstanceID;
};
