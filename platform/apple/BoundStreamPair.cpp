/*
 * Passes bytes from a writer to a reader through a ring buffer, with one mutex guarding all state.
 * Write and CloseWriteEnd wake the reader, which sleeps only while the ring is empty and the
 * stream has not ended.
 */
#include "apple/BoundStreamPair.h"

#include <chrono>

// At least one byte, because the positions are taken modulo the ring's size.
BoundStreamPair::BoundStreamPair(size_t capacity) : m_Ring(capacity > 0 ? capacity : 1) {}

void BoundStreamPair::OpenWriteEnd()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Closing is final: a closed pair cannot be opened again.
    if (!m_Closed)
        m_Open = true;
}

int64_t BoundStreamPair::Write(const void* bytes, size_t count)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (!m_Open)
        return -1;
    const size_t room = m_Ring.size() - m_Count;
    const size_t taken = count < room ? count : room;
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    // In a ring of 8 with head 6 and count 1, four bytes go to positions 7, 0, 1 and 2.
    for (size_t i = 0; i < taken; ++i)
        m_Ring[(m_Head + m_Count + i) % m_Ring.size()] = source[i];
    m_Count += taken;
    if (taken > 0)
        m_Readable.notify_all();
    return int64_t(taken);
}

void BoundStreamPair::CloseWriteEnd()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Open = false;
    m_Closed = true;
    m_Readable.notify_all();
}

bool BoundStreamPair::IsWriteEndOpen() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Open;
}

size_t BoundStreamPair::GetBufferedCount() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Count;
}

int64_t BoundStreamPair::Read(void* buffer, size_t count, const std::atomic<bool>& abandon)
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    // The abandon flag is set without this lock: look at it again every few milliseconds.
    while (m_Count == 0 && !m_Closed)
    {
        // Looked at only while the ring is empty, so buffered bytes are still handed out after an
        // abandon.
        if (abandon.load(std::memory_order_acquire))
            return -1;
        m_Readable.wait_for(lock, std::chrono::milliseconds(20));
    }
    const size_t taken = count < m_Count ? count : m_Count;
    uint8_t* target = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < taken; ++i)
        target[i] = m_Ring[(m_Head + i) % m_Ring.size()];
    m_Head = (m_Head + taken) % m_Ring.size();
    m_Count -= taken;
    return int64_t(taken);
}
