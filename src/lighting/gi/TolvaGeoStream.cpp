/*
 * Buffers a file through a single page that serves both reads and writes. A dirty page must be
 * written out before it is refilled or moved, so Read and Write call Flush first. Requests that do
 * not suit the page go through TransferDirect, which advances the same position. Failures clear
 * the ok flag, and no code here sets it again.
 */
#include "lighting/gi/TolvaGeoStream.h"

#include <algorithm>
#include <cstring>

#include "files/vfs/FileAccessor.h"

namespace
{
// elementSize × count, false when it does not fit in 64 bits.
bool RequestSize(size_t elementSize, size_t count, uint64_t& bytes)
{
    // The product is checked so that a wrapped size cannot pass for a small request.
    return !__builtin_mul_overflow(uint64_t(elementSize), uint64_t(count), &bytes);
}
} // namespace

TolvaGeoStream::TolvaGeoStream(FileAccessor& file) : m_File(file), m_Length(file.Size()) {}

// The callbacks take their file offset from m_Position, so it must advance together with done. A
// step may move less than its piece; the loop then asks for the rest.
template<class Step>
bool TolvaGeoStream::TransferDirect(uint64_t n, Step step)
{
    for (uint64_t done = 0; done < n;)
    {
        const uint64_t piece = std::min(n - done, kMaxPiece);
        uint64_t moved = 0;
        if (!step(done, piece, &moved) || moved == 0)
        {
            m_Ok = false;
            return false;
        }
        m_Position += moved;
        done += moved;
    }
    m_Length = std::max(m_Length, m_Position);
    return true;
}

TolvaGeoStream::~TolvaGeoStream()
{
    if (m_Dirty)
        Flush();
}


size_t TolvaGeoStream::Read(void* destination, size_t elementSize, size_t count)
{
    uint64_t n = 0;
    if (!RequestSize(elementSize, count, n))
    {
        m_Ok = false;
        return 0;
    }
    if (n == 0)
        return 0;
    // Pending writes must reach the file first, since loading a page below overwrites the buffer.
    if (m_Dirty && !Flush())
        return 0;
    const auto inside = [&] { return m_Position >= m_BufferStart && m_Position + n <= m_BufferStart + m_BufferedLength; };
    if (!inside())
    {
        // Clearing the low bits rounds down to a page start: position 5000 gives 4096, and a
        // 100-byte read ends at 5100, within the page's end at 8192.
        const uint64_t page = m_Position & ~(kPageSize - 1);
        if (m_Position + n <= page + kPageSize)
        {
            uint64_t got = 0;
            if (!m_File.ReadAt(page, kPageSize, m_Page, &got))
            {
                // A failed read leaves the page contents unknown, so nothing in it may count as
                // buffered.
                m_BufferedLength = 0;
                m_Ok = false;
                return 0;
            }
            m_BufferStart = page;
            m_BufferedLength = got;
        }
    }
    // Asked again because a page at the end of the file can load fewer bytes than requested.
    if (inside())
    {
        std::memcpy(destination, m_Page + (m_Position - m_BufferStart), size_t(n));
        m_Position += n;
        return count;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    if (!TransferDirect(n, [&](uint64_t done, uint64_t piece, uint64_t* got) { return m_File.ReadAt(m_Position, piece, out + done, got); }))
        return 0;
    m_End = true;
    return count;
}

bool TolvaGeoStream::Flush()
{
    if (!m_Dirty)
        return true;
    uint64_t written = 0;
    if (!m_File.WriteAt(m_BufferStart, m_BufferedLength, m_Page, &written) || written != m_BufferedLength)
    {
        m_Ok = false;
        return false;
    }
    m_Dirty = false;
    return true;
}

size_t TolvaGeoStream::Write(const void* source, size_t elementSize, size_t count)
{
    uint64_t n = 0;
    if (!RequestSize(elementSize, count, n))
    {
        m_Ok = false;
        return 0;
    }
    if (n == 0)
        return 0;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    // The position may not lie beyond the buffered bytes, or the flush would write a gap that was
    // never filled.
    const bool fits = m_Position >= m_BufferStart && m_Position <= m_BufferStart + m_BufferedLength &&
                      m_Position + n <= m_BufferStart + kPageSize;
    if (!fits)
    {
        if (!Flush())
            return 0;
        m_BufferStart = m_Position;
        m_BufferedLength = 0;
        if (n > kPageSize)
        {
            if (!TransferDirect(n, [&](uint64_t done, uint64_t piece, uint64_t* written) {
                    return m_File.WriteAt(m_Position, piece, in + done, written);
                }))
                return 0;
            m_BufferStart = m_Position;
            return count;
        }
    }
    const uint64_t offset = m_Position - m_BufferStart;
    std::memcpy(m_Page + offset, in, size_t(n));
    // Overwriting inside the buffered bytes keeps their length: 10 bytes at offset 20 of 100 leave
    // 100.
    m_BufferedLength = std::max(m_BufferedLength, offset + n);
    m_Position += n;
    m_Length = std::max(m_Length, m_Position);
    m_Dirty = true;
    return count;
}
