#pragma once
// Several arrays in one block: sub-allocations are recorded first (offsets only), then
// one block is taken and every destination pointer set into it. A destination may lie
// inside an earlier entry's elements (given as an offset into that parent entry).
#include <cstddef>
#include <cstdint>

#include "core/memory/MemLabel.h"

class BatchAllocator
{
public:
    static constexpr int kMaxEntries = 64;

    BatchAllocator() = default;

    // Records count elements of elementSize bytes. parentIndex -1: destination is the
    // address of the pointer to set; otherwise destination is the offset of that pointer
    // inside the elements of entry parentIndex. False (and nothing recorded) past 64
    // entries, for a bad parent or alignment, or when the total would overflow.
    template<typename T>
    bool Allocate(T*& destination, size_t count, size_t alignment = alignof(T))
    {
        return AllocateEntry(&destination, -1, sizeof(T), count, alignment);
    }
    template<typename T>
    bool AllocateField(T*& fieldInParent, int parentIndex, const void* parentBase, size_t count, size_t alignment = alignof(T))
    {
        size_t offset = size_t(reinterpret_cast<const char*>(&fieldInParent) - static_cast<const char*>(parentBase));
        return AllocateEntry(reinterpret_cast<void*>(offset), parentIndex, sizeof(T), count, alignment);
    }
    bool AllocateEntry(void* destination, int parentIndex, size_t elementSize, size_t count, size_t alignment);

    // Takes one block for everything recorded and sets the destinations. Returns the block
    // (free it with the same label), or null when it could not be allocated.
    void* Commit(MemLabelId label);

    size_t GetTotalSize() const { return m_TotalSize; }
    size_t GetAlignment() const { return m_Alignment; }
    size_t GetEntryCount() const { return m_NumEntries; }
    size_t GetEntryOffset(size_t index) const { return index < m_NumEntries ? m_Entries[index].offset : 0; }

private:
    struct Entry
    {
        uintptr_t destination;
        int32_t parentIndex;
        size_t offset;
        size_t bytesToCopy;
    };
    size_t m_TotalSize = 0;
    size_t m_NumEntries = 0;
    size_t m_Alignment = 4;
    Entry m_Entries[kMaxEntries];
};
