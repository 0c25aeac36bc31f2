/*
 * Hands out slot numbers from one array whose free entries form a linked list threaded through
 * their low 24 bits. Allocation pops the head, raises the slot's generation and writes the slot's
 * own index back; release puts a link there again and keeps the generation. The array grows by one
 * slot when the head reaches its end.
 */
#include "core/handles/GenerationalIndexAllocator.h"

#include "core/logging/Log.h"

GenerationalIndexAllocator::GenerationalIndexAllocator(MemLabelId label)
    : m_Slots(label), m_FirstFree(1)
{
    m_Slots.push_back(kIndexMask); // slot 0 is reserved and never handed out
}

GenerationalIndexAllocator::~GenerationalIndexAllocator()
{
    m_Slots.clear_dealloc();
    m_FirstFree = 0xFFFFFFFFu;
}

uint32_t GenerationalIndexAllocator::AllocateHandle()
{
    const uint32_t i = m_FirstFree;
    if (i >= kIndexMask)
    {
        ErrorStringMsg("GenerationalIndexAllocator: all %u slots are in use", kIndexMask - 1);
        return 0;
    }
    if (i == m_Slots.size())
        m_Slots.push_back((i + 1) & kIndexMask);
    // Taken after the push, which may move the array.
    uint32_t& slot = m_Slots[i];
    m_FirstFree = slot & kIndexMask;
    // The first use of slot 1 gives 0x01000001, the next 0x02000001; 255 wraps to 0.
    const uint32_t generation = ((slot >> kGenerationShift) + 1) & 0xFF;
    slot = i | (generation << kGenerationShift);
    return slot;
}

uint32_t GenerationalIndexAllocator::AllocateIndex()
{
    return AllocateHandle() & kIndexMask;
}

bool GenerationalIndexAllocator::IsIndexAllocated(uint32_t index) const
{
    // A free slot links to another index or to the end, not to itself.
    return index != 0 && index < m_Slots.size() && (m_Slots[index] & kIndexMask) == index;
}

bool GenerationalIndexAllocator::IsValidHandle(uint32_t handle) const
{
    const uint32_t index = handle & kIndexMask;
    // One comparison covers both the in-use test and the generation.
    return index != 0 && index < m_Slots.size() && m_Slots[index] == handle;
}

void GenerationalIndexAllocator::PushFree(uint32_t index)
{
    uint32_t& slot = m_Slots[index];
    slot = (slot & ~kIndexMask) | (m_FirstFree & kIndexMask);
    m_FirstFree = index;
}

bool GenerationalIndexAllocator::ReleaseHandle(uint32_t handle)
{
    if (!IsValidHandle(handle))
    {
        ErrorStringMsg("GenerationalIndexAllocator: release of handle 0x%08x that is not allocated", handle);
        return false;
    }
    PushFree(handle & kIndexMask);
    return true;
}

bool GenerationalIndexAllocator::ReleaseIndex(uint32_t index)
{
    if (!IsIndexAllocated(index))
    {
        ErrorStringMsg("GenerationalIndexAllocator: release of index %u that is not allocated", index);
        return false;
    }
    PushFree(index);
    return true;
}

void GenerationalIndexAllocator::ReleaseAll()
{
    // Ascending pushes leave the highest released index at the head, so it is handed out first.
    for (uint32_t i = 1; i < m_Slots.size(); ++i)
    {
        if ((m_Slots[i] & kIndexMask) == i)
            PushFree(i);
    }
}
