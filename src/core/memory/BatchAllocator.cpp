/*
 * Lays out several arrays in one block in two phases: AllocateEntry only grows a running total and
 * records offsets, and Commit allocates that total and writes the pointers. Destination pointers
 * must stay at their recorded addresses until Commit.
 */
#include "core/memory/BatchAllocator.h"

#include "core/logging/Log.h"
#include "core/memory/BaseAllocator.h"
#include "core/memory/MemoryManager.h"

bool BatchAllocator::AllocateEntry(void* destination, int parentIndex, size_t elementSize, size_t count, size_t alignment)
{
    if (m_NumEntries >= size_t(kMaxEntries))
    {
        ErrorStringMsg("BatchAllocator: more than %d sub-allocations requested; the entry is refused", kMaxEntries);
        return false;
    }
    if (!IsPowerOfTwo(alignment) || parentIndex < -1 || parentIndex >= int(m_NumEntries))
    {
        ErrorStringMsg("BatchAllocator: invalid sub-allocation (alignment %zu, parent %d)", alignment, parentIndex);
        return false;
    }
    // After 3 bytes, an entry of two 4-byte elements aligned to 4 gets offset 4 and moves the
    // total to 12.
    size_t offset = AlignSize(m_TotalSize, alignment);
    // A smaller offset means the rounding wrapped; dividing by count tests the product without
    // overflowing it.
    if (offset < m_TotalSize || (count != 0 && elementSize > (SIZE_MAX - offset) / count))
    {
        ErrorStringMsg("BatchAllocator: sub-allocation size overflow (%zu x %zu)", elementSize, count);
        return false;
    }
    m_Entries[m_NumEntries++] = Entry{reinterpret_cast<uintptr_t>(destination), parentIndex, offset, 0};
    m_TotalSize = offset + elementSize * count;
    if (alignment > m_Alignment)
        m_Alignment = alignment;
    return true;
}

void* BatchAllocator::Commit(MemLabelId label)
{
    char* block = static_cast<char*>(MemoryAllocate(m_TotalSize, m_Alignment, label, kAllocateOptionNone, __FILE__, __LINE__));
    if (block == nullptr)
        return nullptr;
    for (size_t i = 0; i < m_NumEntries; ++i)
    {
        const Entry& entry = m_Entries[i];
        // Child pointers live inside the block itself, so clearing the block after Commit would
        // erase them.
        void** slot = entry.parentIndex == -1
                          ? reinterpret_cast<void**>(entry.destination)
                          : reinterpret_cast<void**>(block + m_Entries[entry.parentIndex].offset + entry.destination);
        *slot = block + entry.offset;
    }
    return block;
}
