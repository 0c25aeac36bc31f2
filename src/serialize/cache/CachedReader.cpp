/*
 * Reads serialized bytes through a cursor that keeps one storage block locked at a time. InitRead
 * sets the window and locks the first block, reads move the cursor and swap blocks as needed, and
 * End unlocks the last one. Small values are copied straight from the block, while the slower
 * paths check the file length and the window first. A failed check is sticky: it marks the reader
 * out of bounds, and later reads yield zeros until the next InitRead.
 */
#include "serialize/cache/CachedReader.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"

// Block -1 means that nothing is locked; InitRead has to run before any read.
CachedReader::CachedReader()
    : m_ResourceImages{nullptr, nullptr, nullptr}, m_Current(nullptr), m_BlockStart(nullptr), m_BlockEnd(nullptr),
      m_FastEnd(nullptr), m_Cacher(nullptr), m_Block(-1), m_BlockSize(0), m_WindowStart(0), m_WindowEnd(0), m_OutOfBounds(false)
{
}

inline void CachedReader::LockBlock(int32_t block)
{
    m_Block = block;
    m_BlockStart = m_BlockEnd = nullptr;
    m_Cacher->LockCacheBlock(block, &m_BlockStart, &m_BlockEnd);
    // A failed lock becomes an empty block, with both ends equal, so length calculations give 0.
    if (m_BlockStart == nullptr || m_BlockEnd < m_BlockStart)
        m_BlockEnd = m_BlockStart;
    // Every block is clipped to the window, so the inline fast paths cannot read past the
    // object being read into whatever follows it.
    const uint64_t blockPosition = uint64_t(block) * m_BlockSize;
    // With 100-byte blocks and a window ending at 250, block 2 is cut to its first 50 bytes.
    if (m_BlockStart && m_WindowEnd >= blockPosition && m_WindowEnd - blockPosition < uint64_t(m_BlockEnd - m_BlockStart))
        m_BlockEnd = m_BlockStart + (m_WindowEnd - blockPosition);
    SetFastEnd();
}

void CachedReader::SetFastEnd()
{
    // In a 100-byte block the fast end is offset 93, so the last fast read starts at 92 and an
    // 8-byte value ends exactly at 100. A block shorter than 8 bytes gets no fast range at all.
    m_FastEnd = uint64_t(m_BlockEnd - m_BlockStart) >= kMaxFastValue ? m_BlockEnd - (kMaxFastValue - 1) : m_BlockStart;
}

void CachedReader::UnlockBlock()
{
    if (m_Block >= 0 && m_Cacher)
        m_Cacher->UnlockCacheBlock(m_Block);
    // Forgetting the index makes a second unlock harmless and lets GetPosition report 0.
    m_Block = -1;
}

void CachedReader::InitRead(CacheReaderBase& cacher, uint64_t position, uint64_t size)
{
    // Does not release a block held from an earlier read, so End must come before the reader is
    // reused.
    m_Cacher = &cacher;
    m_BlockSize = cacher.GetCacheSize();
    // Positions are divided by the block size, so it must not be zero.
    if (m_BlockSize == 0)
        m_BlockSize = 1;
    m_WindowStart = position;
    m_WindowEnd = position + size;
    m_OutOfBounds = false;
    LockBlock(int32_t(position / m_BlockSize));
    const uint64_t blockPosition = uint64_t(m_Block) * m_BlockSize;
    m_Current = m_BlockStart + (position - blockPosition);
    if (m_Current > m_BlockEnd)
    {
        m_BlockEnd = m_Current;  // an empty first block: every read takes the checked path
        m_FastEnd = m_BlockStart;
    }
}

uint64_t CachedReader::GetPosition() const
{
    if (m_Block < 0)
        return 0;
    return uint64_t(m_Current - m_BlockStart) + uint64_t(m_Block) * m_BlockSize;
}

bool CachedReader::CheckBounds(uint64_t position, uint64_t size)
{
    if (m_OutOfBounds)
        return false;
    const uint64_t end = position + size;
    // The first test catches a sum that wrapped around. Size 0 exactly at the window end passes,
    // so the cursor may rest there.
    if (end < position || m_Cacher->GetFileLength() < end || m_WindowEnd < end || position < m_WindowStart)
    {
        // A corrupt file yields zeros from here on instead of stray memory.
        PathString message("The file '");
        message += m_Cacher->GetPathName();
        message += "' is corrupted! Remove it and launch tolva again!\n[Position out of bounds!]";
        LogMessage(message.c_str(), 0, "", __LINE__, kLogFatalError);
        m_OutOfBounds = true;
        // Pulling both ends back to the cursor leaves no bytes for the paths that compare only
        // pointers.
        if (m_BlockEnd > m_Current)
            m_BlockEnd = m_Current;
        if (m_FastEnd > m_Current)
            m_FastEnd = m_Current;
        return false;
    }
    return true;
}

void CachedReader::SetPosition(uint64_t position)
{
    if (!CheckBounds(position, 0))
        return;
    MoveTo(position);
}

void CachedReader::MoveTo(uint64_t position)
{
    const int32_t block = int32_t(position / m_BlockSize);
    if (block != m_Block)
    {
        // The old block must go first, because locking overwrites the index that unlocking needs.
        UnlockBlock();
        LockBlock(block);
    }
    m_Current = m_BlockStart + (position - uint64_t(m_Block) * m_BlockSize);
}

void CachedReader::Read(void* buffer, uint64_t size)
{
    if (size == 0)
        return;
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(buffer, 0, size_t(size));
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        // Inside the range just checked, so the position needs no check of its own.
        MoveTo(position);
        // The cursor can stand beyond a short block's end; that counts as nothing available rather
        // than a huge unsigned difference.
        const uint64_t available = m_Current < m_BlockEnd ? uint64_t(m_BlockEnd - m_Current) : 0;
        const uint64_t n = std::min(available, size - done);
        if (n == 0)
        {
            // The storage did not deliver the block; never hand out stale bytes.
            memset(out + done, 0, size_t(size - done));
            break;
        }
        memcpy(out + done, m_Current, size_t(n));
        m_Current += n;
        done += n;
        position += n;
    }
}

namespace
{
// A value's bytes, copied with a constant size for the sizes the inline read passes.
inline void CopyValue(void* out, const uint8_t* source, uint64_t size)
{
    // Constant sizes let the compiler turn each copy into a plain load and store.
    switch (size)
    {
    case 1: memcpy(out, source, 1); break;
    case 2: memcpy(out, source, 2); break;
    case 4: memcpy(out, source, 4); break;
    case 8: memcpy(out, source, 8); break;
    default: memcpy(out, source, size_t(size)); break;
    }
}
}

uint8_t* CachedReader::ReadAcrossBlocks(uint8_t* current, void* buffer, uint64_t size)
{
    if (!m_OutOfBounds && m_Block >= 0)
    {
        // The last bytes of a block, short of the fast end.
        if (current + size <= m_BlockEnd)
        {
            CopyValue(buffer, current, size);
            return current + size;
        }
        // A value that starts where a whole block ends: Read's steps for that position, which
        // come down to one bounds check and locking the next block.
        if (current == m_BlockStart + m_BlockSize)
        {
            const uint64_t position = (uint64_t(m_Block) + 1) * m_BlockSize;
            if (!CheckBounds(position, size))
            {
                memset(buffer, 0, size_t(size));
                // The cursor stays where it was, and the failed check has already lowered the fast
                // end to it.
                return current;
            }
            UnlockBlock();
            LockBlock(int32_t(position / m_BlockSize));
            if (uint64_t(m_BlockEnd - m_BlockStart) >= size)
            {
                CopyValue(buffer, m_BlockStart, size);
                return m_BlockStart + size;
            }
            current = m_BlockStart;  // a short block: Read zero-fills what it lacks
        }
    }
    // Read works from the member, so the caller's register copy is stored first and the moved
    // cursor handed back.
    m_Current = current;
    Read(buffer, size);
    return m_Current;
}

void CachedReader::ReadSpan(void* buffer, uint64_t size)
{
    if (!m_OutOfBounds && m_Current + size <= m_BlockEnd)
    {
        memcpy(buffer, m_Current, size_t(size));
        m_Current += size;
        return;
    }
    uint64_t position = GetPosition();
    if (!CheckBounds(position, size))
    {
        memset(buffer, 0, size_t(size));
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    // With 100-byte blocks, 400 bytes from position 250 split into 50 up to the boundary, 300 read
    // directly and 50 through the last block.
    if (position % m_BlockSize != 0)
    {
        const uint64_t n = std::min(size, m_BlockSize - position % m_BlockSize);
        Read(out, n);
        done += n;
        position += n;
    }
    // Whole blocks inside the file go straight into the destination.
    const uint64_t fileLength = m_Cacher->GetFileLength();
    const uint64_t wholeInSpan = (size - done) / m_BlockSize;
    // Only blocks lying fully inside the file qualify; a partial last block is left to the loop
    // below.
    const uint64_t wholeInFile = position < fileLength ? (fileLength - position) / m_BlockSize : 0;
    const uint64_t whole = std::min(wholeInSpan, wholeInFile) * m_BlockSize;
    if (whole > 0)
    {
        m_Cacher->DirectRead(out + done, position, whole);
        done += whole;
        position += whole;
    }
    if (done == size)
    {
        // The direct read bypassed the cursor, so it has to be moved past the copied bytes.
        SetPosition(position);
        return;
    }
    SetPosition(position);
    while (done < size)
    {
        const uint64_t n = std::min(m_BlockSize, size - done);
        Read(out + done, n);
        done += n;
    }
}

void CachedReader::Skip(int64_t count)
{
    if (m_OutOfBounds)
        return;
    const uint64_t target = uint64_t(int64_t(GetPosition()) + count);
    const uint64_t blockPosition = uint64_t(m_Block) * m_BlockSize;
    // A target equal to the block's end stays here too, which puts off locking the next block
    // until something is read.
    if (m_Block >= 0 && target >= blockPosition && target <= blockPosition + uint64_t(m_BlockEnd - m_BlockStart))
        m_Current = m_BlockStart + (target - blockPosition);
    else
        SetPosition(target);
}

void CachedReader::Align()
{
    if (m_OutOfBounds)
        return;
    const uint64_t offset = uint64_t(m_Current - m_BlockStart);
    // Rounds up to a multiple of four: offset 6 moves by 2, offset 8 by 0. Counting from the block
    // start matches the file position when the block size is itself a multiple of four.
    m_Current += (4 - offset % 4) % 4;
}

uint64_t CachedReader::End()
{
    // Taken before unlocking, after which the position would read as 0.
    const uint64_t position = GetPosition();
    // Skip and Align can move the cursor without a check, so the final position is checked here.
    CheckBounds(position, 0);
    UnlockBlock();
    return position;
}
