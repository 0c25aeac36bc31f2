/*
 * Copies a byte stream into the blocks a cacher hands out, keeping one block locked at a time.
 * InitWrite must come first; writes then advance m_Current until the block is full, and the next
 * write moves on to the following block. CompleteWriting ends the run by unlocking the block and
 * reporting the final position.
 */
#include "serialize/cache/CachedWriter.h"

#include <algorithm>

CachedWriter::CachedWriter() : m_Current(nullptr), m_BlockStart(nullptr), m_BlockEnd(nullptr), m_Block(-1), m_Cacher(nullptr) {}

void CachedWriter::InitWrite(CacheWriterBase& cacher)
{
    m_Cacher = &cacher;
    m_Block = 0;
    cacher.LockCacheBlock(0, &m_BlockStart, &m_BlockEnd);
    m_Current = m_BlockStart;
}

uint64_t CachedWriter::GetPosition() const
{
    if (m_Cacher == nullptr || m_Block < 0)
        return 0;
    // With 256-byte blocks, 10 bytes into block 2 is position 2 * 256 + 10 = 522.
    return uint64_t(m_Current - m_BlockStart) + uint64_t(m_Block) * m_Cacher->GetCacheSize();
}

void CachedWriter::UpdateWriteCache(uint64_t position)
{
    const int32_t block = int32_t(position / m_Cacher->GetCacheSize());
    if (block != m_Block)
    {
        // Unlocked before the next lock because locking may move the cacher's memory; all three
        // pointers are then set anew.
        m_Cacher->UnlockCacheBlock(m_Block);
        m_Block = block;
        m_Cacher->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    }
    m_Current = m_BlockStart + (position - uint64_t(m_Block) * m_Cacher->GetCacheSize());
}

void CachedWriter::Write(const void* source, uint64_t size)
{
    if (m_Cacher == nullptr)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    uint64_t position = GetPosition();
    uint64_t done = 0;
    while (done < size)
    {
        // The switch waits for bytes to store, so a write that exactly fills a block locks no
        // further one.
        if (m_Current >= m_BlockEnd)
            UpdateWriteCache(position);
        const uint64_t n = std::min(uint64_t(m_BlockEnd - m_Current), size - done);
        if (n == 0)
            break;  // the cacher gave no room
        memcpy(m_Current, in + done, size_t(n));
        m_Current += n;
        done += n;
        position += n;
    }
}

void CachedWriter::WriteSpan(const void* source, uint64_t size)
{
    if (m_Current + size <= m_BlockEnd)
    {
        memcpy(m_Current, source, size_t(size));
        m_Current += size;
        return;
    }
    const uint64_t chunk = m_Cacher ? m_Cacher->GetCacheSize() : size;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (uint64_t done = 0; done < size;)
    {
        const uint64_t n = std::min(chunk, size - done);
        Write(in + done, n);
        done += n;
    }
}

void CachedWriter::Align()
{
    const uint8_t zero = 0;
    // Counting from the block start equals counting from the stream start as long as the block
    // size is a multiple of 4.
    while ((m_Current - m_BlockStart) % 4 != 0)
        Write(zero);
}

bool CachedWriter::CompleteWriting()
{
    if (m_Cacher == nullptr)
        return false;
    const uint64_t position = GetPosition();
    m_Cacher->UnlockCacheBlock(m_Block);
    m_Block = -1;
    return m_Cacher->CompleteWriting(position);
}
