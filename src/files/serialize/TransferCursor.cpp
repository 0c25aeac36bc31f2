/*
 * Moves bytes between memory and the stream back ends, with a bounds-checked reader and an
 * appending writer. After InitRead, each change of the read position first passes CheckBounds,
 * whose failure is sticky: reads then give zeros and the position stays put until the next
 * InitRead. The writer keeps a pointer to the caller's array, so InitWrite must come first and the
 * array must outlive the writing.
 */
#include "files/serialize/TransferCursor.h"

#include "core/logging/Log.h"

void MemoryTransferReadCursor::InitRead(const void* data, uint64_t length, uint64_t position, uint64_t size)
{
    m_Data = static_cast<const uint8_t*>(data);
    m_Length = length;
    m_WindowStart = position;
    m_WindowEnd = position + size;
    m_OutOfBounds = false;
    m_Position = position;
}

bool MemoryTransferReadCursor::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return false;
    const uint64_t end = position + size;
    // The first test catches a sum that wrapped past 64 bits.
    if (end < position || m_Length < end || m_WindowEnd < end || position < m_WindowStart)
    {
        LogMessage("The file 'MemoryStream' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]", 0, "", __LINE__, 0x8011);
        m_OutOfBounds = true;
        return false;
    }
    return true;
}

void MemoryTransferReadCursor::Read(void* buffer, size_t size)
{
    if (!CheckBounds(m_Position, size))
    {
        memset(buffer, 0, size);
        return;
    }
    if (size != 0)
        memcpy(buffer, m_Data + m_Position, size);
    m_Position += size;
}

void MemoryTransferReadCursor::SetPosition(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    m_Position = position;
}

void MemoryTransferReadCursor::Skip(int64_t count)
{
    // A negative count works through unsigned wraparound: at position 8, a count of -4 gives 4.
    if (!CheckBounds(m_Position + uint64_t(count), 0))
        return;
    m_Position += uint64_t(count);
}

void MemoryTransferReadCursor::Align()
{
    // Rounds the position itself up, not the distance from the window start: 5 gives 8, and 8
    // stays.
    const uint64_t aligned = (m_Position + 3) & ~uint64_t(3);
    if (aligned != m_Position)
        Skip(int64_t(aligned - m_Position));
}

uint64_t MemoryTransferReadCursor::End()
{
    CheckBounds(m_Position, 0);
    return m_Position;
}

void MemoryTransferWriteCursor::InitWrite(std::vector<uint8_t>& destination)
{
    m_Destination = &destination;
    m_Destination->clear();
    m_Position = 0;
}

void MemoryTransferWriteCursor::Write(const void* source, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(source);
    m_Destination->insert(m_Destination->end(), p, p + size);
    m_Position += size;
}

void MemoryTransferWriteCursor::Align()
{
    static const uint8_t kZeros[4] = {0, 0, 0, 0};
    // Position 5 gives a pad of 3; at position 8 the outer mask turns 4 into 0.
    const uint64_t pad = (4 - (m_Position & 3)) & 3;
    Write(kZeros, size_t(pad));
}

bool MemoryTransferWriteCursor::CompleteWriting()
{
    m_Destination->resize(size_t(m_Position));
    return true;
}
