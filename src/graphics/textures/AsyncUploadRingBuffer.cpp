/*
 * Hands out stretches of one block of memory in a circle, with m_Head as the end of the newest and
 * m_Tail as the start of the oldest. Reserve advances the head and Release the tail, so releases
 * must follow the order and sizes of the reservations.
 */
#include "graphics/textures/AsyncUploadRingBuffer.h"

#include <algorithm>

#include "core/memory/MemoryManager.h"

bool AsyncUploadRingBuffer::Allocate(uint64_t size)
{
    Free();
    if (size == 0 || size > uint64_t(SIZE_MAX / 2))
        return false;
    m_Data = static_cast<uint8_t*>(
        MemoryAllocate(size_t(size), 16, kMemGfxDevice, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (m_Data == nullptr)
        return false;
    m_Owned = true;
    m_Size = size;
    return true;
}

void AsyncUploadRingBuffer::Attach(uint8_t* data, uint64_t size)
{
    Free();
    m_Data = data;
    m_Size = size;
}

void AsyncUploadRingBuffer::Free()
{
    if (m_Owned && m_Data != nullptr)
        TOLVA_FREE(kMemGfxDevice, m_Data);
    m_Data = nullptr;
    m_Owned = false;
    m_Size = m_Tail = m_Head = m_WrapPoint = 0;
    m_Wrapped = false;
}

int64_t AsyncUploadRingBuffer::Reserve(uint64_t n)
{
    if (m_Data == nullptr || n == 0)
        return -1;
    uint64_t at = m_Head;
    uint64_t space = 0;
    if (m_Wrapped)
    {
        // The byte kept back stops a further reservation from bringing the head level with the
        // tail: with the tail at 40 and the head at 20, 19 bytes are left.
        space = m_Head < m_Tail ? m_Tail - m_Head - 1 : 0;
    }
    else
    {
        const bool empty = m_Head == m_Tail;
        if (m_Size - m_Head < n && (n <= m_Tail || (empty && n <= m_Size)))
        {
            // Wrap to the start: the bytes from the wrap point on are unused this round.
            m_WrapPoint = m_Head;
            m_Head = 0;
            m_Wrapped = true;
            at = 0;
            space = empty ? m_Size : m_Tail;
        }
        else
        {
            space = m_Size - m_Head;
        }
    }
    if (space < n)
        return -1;
    m_Head = at + n;
    return int64_t(at);
}

void AsyncUploadRingBuffer::Release(uint64_t n)
{
    // Everything before the wrap point is released, so the tail follows the head to the start.
    if (m_Wrapped && m_Tail == m_WrapPoint)
    {
        m_Tail = 0;
        m_Wrapped = false;
    }
    const uint64_t limit = m_Wrapped ? m_WrapPoint - m_Tail : m_Head - m_Tail;
    m_Tail += std::min(n, limit);
}
