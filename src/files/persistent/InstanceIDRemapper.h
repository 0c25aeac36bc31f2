#pragma once
// The map between objects of files, named by (file index, local identifier), and the
// positive even instance IDs that the running system knows them by. Runtime-created
// objects take negative IDs, so the two never meet. Used under the persistent manager's
// loading lock only.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SerializedObjectIdentifier
{
    int32_t fileIndex = -1;
    int64_t localIdentifier = 0;

    SerializedObjectIdentifier() = default;
    SerializedObjectIdentifier(int32_t file, int64_t local) : fileIndex(file), localIdentifier(local) {}

    bool operator<(const SerializedObjectIdentifier& o) const
    {
        return fileIndex != o.fileIndex ? fileIndex < o.fileIndex : localIdentifier < o.localIdentifier;
    }
    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return fileIndex == o.fileIndex && localIdentifier == o.localIdentifier;
    }
};


class InstanceIDRemapper
{
public:
    InstanceIDRemapper() = default;

    // Assigns an ID to an identifier the first time it is asked for. Returns 0 for file
    // index -1, and 0 when the ID space is exhausted or the identifier cannot be given one
    // (a negative local identifier inside a preallocated file).
    int32_t IdentifierToInstanceID(const SerializedObjectIdentifier& identifier);
    bool InstanceIDToIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const;
    void RemoveInstanceID(int32_t instanceID);
    // Room for this many mapped identifiers without growing on the way.
    void Reserve(size_t count);
    // Room for count more identifiers of one file whose highest local identifier is given.
    void ReserveForFile(int32_t fileIndex, int64_t highestLocalIdentifier, size_t count);

    // Reserves the contiguous IDs first, first + 2, ... first + 2 * highest for the objects
    // of one file. False (nothing reserved) when the range does not fit into the positive
    // 32-bit IDs, when a range is already active, or for a negative highest identifier.
    bool PreallocateRange(int32_t fileIndex, int64_t highestLocalIdentifier);
    // Whether a range for this highest local identifier would fit (nothing is reserved).
    bool RangeFits(int64_t highestLocalIdentifier) const;
    // True when a range is reserved for the identifier's file and the identifier lies outside
    // it (the range covers every identifier the file holds).
    bool IsOutsideRange(const SerializedObjectIdentifier& identifier) const;
    void ReleaseRange();

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    bool HasPreallocatedRange() const { return m_RangeFileIndex != -1; }
    int32_t GetRangeFirst() const { return m_RangeFirst; }
    int32_t GetRangeLast() const { return m_RangeLast; }
    size_t GetMappedCount() const { return m_IdentifierToID.Size() + m_DenseCount; }

private:
    // Every load looks identifiers up once per object and once per reference. A file
    // numbers its objects mostly from 1 upwards, so a file's small local identifiers index an
    // array of IDs directly (no hashing, neighbours next to each other); the rest go through
    // an open-addressed table of whole entries (one memory access per lookup in the usual
    // case). An identifier is in its file's array when that holds an ID for it, otherwise in
    // the table. IDs are handed out in ascending order, and a load asks for them in about
    // that order, so the way back is an array indexed by ID in pages, where the lookups of
    // one load fall next to each other. Nothing walks any of them in order.
    struct Entry
    {
        int32_t instanceID = 0; // 0: a free slot (mapped IDs are positive)
        int32_t fileIndex = 0;
        int64_t localIdentifier = 0;
    };
    struct ByIdentifier;
    // Linear probing with at most half the slots used; erasing shifts the entries after
    // the hole back, so no deleted markers build up.
    template<class Key>
    class EntryTable
    {
    public:
        const Entry* Find(const Entry& probe) const;
        // The entry must not be in the table yet.
        void Insert(const Entry& entry);
        void Erase(const Entry* entry);
        size_t Size() const { return m_Count; }
        void Reserve(size_t count);

    private:
        void Grow();
        void Rehash(size_t slotCount);
        std::vector<Entry> m_Slots;
        size_t m_Mask = 0;
        size_t m_Count = 0;
    };

    // Entries by instance ID / 2, in pages of kPageEntries; a page goes when its last entry does.
    class PagedEntries
    {
    public:
        const Entry* Find(int32_t instanceID) const;
        bool Insert(const Entry& entry);
        void Erase(int32_t instanceID);

    private:
        static constexpr int kPageShift = 12;
        static constexpr size_t kPageEntries = size_t(1) << kPageShift;
        struct Page
        {
            Entry entries[kPageEntries];
            size_t count = 0;
        };
        std::vector<std::unique_ptr<Page>> m_Pages;
    };

    // The array of a file covers local identifiers 0 .. size - 1 (0: no ID). It grows to
    // take an identifier only while it stays within a few times the IDs it holds.
    struct DenseIDs
    {
        std::vector<int32_t> ids;
        size_t count = 0;
    };
    int32_t* FindDenseSlot(const SerializedObjectIdentifier& identifier);
    int32_t* MakeDenseSlot(const SerializedObjectIdentifier& identifier);

    std::vector<DenseIDs> m_DenseByFile;
    size_t m_DenseCount = 0;
    EntryTable<ByIdentifier> m_IdentifierToID;
    PagedEntries m_IDToIdentifier;
    int32_t m_HighestInstanceID = 0;
    int32_t m_RangeFirst = 0;
    int32_t m_RangeLast = 0;
    int32_t m_RangeFileIndex = -1;
};
