/*
 * Checks the sizes stored in a stream before they are used: a count that cannot fit ends the
 * reading, and typeless data is read as a checked size followed by its bytes.
 */
#include "serialize/transfer/TransferStreamReader.h"

#include "core/logging/Log.h"

bool TransferStreamReader::CheckCount(int32_t count, uint64_t minElementSize)
{
    // Reads already yield zeros here, so a zero count passes and the error is not logged again.
    if (m_Cache.IsOutOfBounds())
        return count == 0;
    const uint64_t position = m_Cache.GetPosition();
    const uint64_t end = m_Cache.GetWindowEnd();
    const uint64_t left = end > position ? end - position : 0;
    if (minElementSize == 0)
        minElementSize = 1;
    // The sign is tested before the cast, which would turn -1 into a huge value. With 60 bytes
    // left and 4 per element, 15 passes and 16 fails.
    if (count >= 0 && uint64_t(count) * minElementSize <= left)
        return true;
    ErrorStringMsg("Serialized data is corrupted: a count of %d does not fit into the %llu bytes left.", count, (unsigned long long)left);
    // Stop reading: the cursor's bounds check makes every later read yield zeros.
    m_Cache.Skip(int64_t(left) + 1);
    return false;
}

void TransferStreamReader::TransferTypelessSize(int32_t& size, const char*, uint32_t)
{
    m_Cache.Read(size);
    if (!CheckCount(size, 1))
        size = 0;
}

void TransferStreamReader::TransferTypelessBytes(int32_t size, void* buffer)
{
    if (size <= 0)
        return;
    if (buffer != nullptr)
        m_Cache.ReadSpan(buffer, size_t(size));
    else
        m_Cache.Skip(size);
    Align();
}
