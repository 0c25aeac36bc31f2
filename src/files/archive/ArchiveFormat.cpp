/*
 * Parses the archive records from an ArchiveByteSource through one cursor, ArchiveFieldReader,
 * whose integer reads are all built on ReadBytes. ReadBlocksInfo and ReadOldDirectory drive that
 * reader field by field and return 1 at the first field that fails. The order of those reads is
 * the format itself, so a field added, dropped or moved shifts each one after it.
 */
#include "files/archive/ArchiveFormat.h"

#include <algorithm>

// The 27 is what surrounds the strings: three NULs, the 32-bit version, the 64-bit size and three
// 32-bit fields (3 + 4 + 8 + 12). With "TolvaFS", "5.x.x" and "2017.3.1f1" the length is 7 + 5 +
// 10 + 27 = 49; with flag 0x100 it is 36 + 5 + 10 = 51.
uint64_t ArchiveHeader::HeaderLength() const
{
    if (flags & kArchiveOldWebPluginCompatibility)
        return 36 + playerVersion.size() + engineVersion.size();
    return signature.size() + playerVersion.size() + engineVersion.size() + 27;
}

bool IsSafeArchiveNodePath(const char* path, size_t length)
{
    if (path == nullptr || length == 0 || path[0] == '/')
        return false;
    size_t start = 0;
    // Runs one step past the last character so that the final segment is tested too; "a/b/" ends
    // in an empty segment and is refused.
    for (size_t i = 0; i <= length; ++i)
    {
        if (i < length && path[i] == '\0')
            return false;
        // A backslash ends a segment as well, so a\..\b is refused just like a/../b.
        if (i == length || path[i] == '/' || path[i] == '\\')
        {
            size_t n = i - start;
            if (n == 0)
                return false;
            if (n == 1 && path[start] == '.')
                return false;
            if (n == 2 && path[start] == '.' && path[start + 1] == '.')
                return false;
            start = i + 1;
        }
    }
    return true;
}

uint32_t OldFormatNodeFlags(const char* path)
{
    // The folder part is cut off first, since a dot in it is no extension: "data.v1/level0" has
    // none and gets 0x4.
    const char* slash = std::strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    const char* dot = std::strrchr(name, '.');
    if (dot == nullptr)
        return kArchiveNodeSerializedFile;
    if (std::strcmp(dot + 1, "assets") == 0 || std::strcmp(dot + 1, "sharedAssets") == 0)
        return kArchiveNodeSerializedFile;
    return 0;
}

bool MemoryArchiveSource::ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    uint64_t n = 0;
    if (offset < m_Size)
    {
        // The subtraction cannot wrap, because offset is below m_Size here; offset + count could.
        n = std::min(count, m_Size - offset);
        std::memcpy(buffer, m_Bytes + offset, size_t(n));
    }
    if (bytesRead)
        *bytesRead = n;
    return true;
}

ArchiveFieldReader::ArchiveFieldReader(ArchiveByteSource& source, uint64_t position)
    : m_Source(source), m_Position(position), m_End(source.Size()), m_BufferStart(0), m_BufferLength(0)
{
}

// The buffer is left as it is: reads compare the cursor with the buffered range, so a seek inside
// that range costs no new read. The end itself is a valid position.
bool ArchiveFieldReader::Seek(uint64_t position)
{
    if (position > m_End)
        return false;
    m_Position = position;
    return true;
}

bool ArchiveFieldReader::Fill()
{
    uint64_t got = 0;
    uint64_t want = std::min<uint64_t>(sizeof(m_Buffer), Remaining());
    if (want == 0 || !m_Source.ReadAt(m_Position, want, m_Buffer, &got) || got == 0)
    {
        m_BufferLength = 0;
        return false;
    }
    m_BufferStart = m_Position;
    m_BufferLength = uint32_t(got);
    return true;
}

bool ArchiveFieldReader::ReadBytes(void* out, uint64_t count)
{
    // Checked before anything is copied, so a request that is too long fails with the cursor
    // unmoved.
    if (count > Remaining())
        return false;
    uint8_t* dst = static_cast<uint8_t*>(out);
    while (count > 0)
    {
        if (m_Position < m_BufferStart || m_Position >= m_BufferStart + m_BufferLength)
        {
            // Large reads go straight to the source.
            if (count >= sizeof(m_Buffer))
            {
                uint64_t got = 0;
                if (!m_Source.ReadAt(m_Position, count, dst, &got) || got != count)
                    return false;
                m_Position += count;
                return true;
            }
            if (!Fill())
                return false;
        }
        uint64_t offset = m_Position - m_BufferStart;
        uint64_t n = std::min<uint64_t>(count, m_BufferLength - offset);
        std::memcpy(dst, m_Buffer + offset, size_t(n));
        dst += n;
        count -= n;
        m_Position += n;
    }
    return true;
}

bool ArchiveFieldReader::Skip(uint64_t count)
{
    if (count > Remaining())
        return false;
    m_Position += count;
    return true;
}

bool ArchiveFieldReader::ReadU16(uint16_t& out)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    out = uint16_t((b[0] << 8) | b[1]);
    return true;
}

bool ArchiveFieldReader::ReadU32(uint32_t& out)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    // Built from single bytes, so the result does not depend on the host's byte order: 00 00 01 02
    // gives 258.
    out = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
    return true;
}

bool ArchiveFieldReader::ReadU64(uint64_t& out)
{
    uint32_t hi, lo;
    if (!ReadU32(hi) || !ReadU32(lo))
        return false;
    out = (uint64_t(hi) << 32) | lo;
    return true;
}

// Appends the buffered run up to the NUL, refilling as often as needed, so a string may be longer
// than the buffer. The NUL is consumed but not stored. On false, out holds the bytes found so far
// and the cursor stands behind them.
bool ArchiveFieldReader::ReadString(core::string& out)
{
    out.clear();
    for (;;)
    {
        if (m_Position < m_BufferStart || m_Position >= m_BufferStart + m_BufferLength)
        {
            if (!Fill())
                return false;
        }
        const uint8_t* begin = m_Buffer + (m_Position - m_BufferStart);
        const uint8_t* end = m_Buffer + m_BufferLength;
        const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(begin, 0, size_t(end - begin)));
        const uint8_t* stop = nul ? nul : end;
        out.append(reinterpret_cast<const char*>(begin), size_t(stop - begin));
        m_Position += uint64_t(stop - begin);
        if (nul)
        {
            m_Position += 1;
            return true;
        }
    }
}

// Fills the caller's lists in place, so after a 1 they can hold the records read so far;
// ReadHeader clears them then. directoryRead turns true only once the last node has been read.
int ReadBlocksInfo(ArchiveFieldReader& reader, bool withDirectory, uint8_t (&hash)[kArchiveHashSize],
                   dynamic_array<StorageBlock>& blocks, dynamic_array<ArchiveNode>& nodes, bool& directoryRead)
{
    directoryRead = false;
    uint32_t blockCount;
    if (!reader.ReadBytes(hash, kArchiveHashSize) || !reader.ReadU32(blockCount))
        return 1;
    // Ten bytes a block: a count beyond what is left cannot be real.
    if (uint64_t(blockCount) * 10 > reader.Remaining())
        return 1;
    blocks.clear();
    blocks.reserve(blockCount);
    for (uint32_t i = 0; i < blockCount; ++i)
    {
        StorageBlock b;
        if (!reader.ReadU32(b.uncompressedSize) || !reader.ReadU32(b.compressedSize) || !reader.ReadU16(b.flags))
            return 1;
        blocks.push_back(b);
    }
    if (!withDirectory)
        return 0;
    uint32_t nodeCount;
    if (!reader.ReadU32(nodeCount))
        return 1;
    // At least 21 bytes a node (three fields and an empty path's NUL).
    if (uint64_t(nodeCount) * 21 > reader.Remaining())
        return 1;
    nodes.clear();
    nodes.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        if (!reader.ReadU64(node.offset) || !reader.ReadU64(node.size) || !reader.ReadU32(node.flags) ||
            !reader.ReadString(node.path))
            return 1;
        nodes.push_back(std::move(node));
    }
    directoryRead = true;
    return 0;
}

int ReadOldDirectory(ArchiveFieldReader& reader, dynamic_array<ArchiveNode>& nodes)
{
    uint32_t nodeCount;
    if (!reader.ReadU32(nodeCount))
        return 1;
    // At least 9 bytes a node (a NUL and two 32-bit fields).
    if (uint64_t(nodeCount) * 9 > reader.Remaining())
        return 1;
    // Collected aside and swapped in at the end, so a directory that breaks off leaves the
    // caller's list as it was.
    dynamic_array<ArchiveNode> read(kMemFile);
    read.reserve(nodeCount);
    for (uint32_t i = 0; i < nodeCount; ++i)
    {
        ArchiveNode node;
        uint32_t offset, size;
        if (!reader.ReadString(node.path) || !reader.ReadU32(offset) || !reader.ReadU32(size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = OldFormatNodeFlags(node.path.c_str());
        read.push_back(std::move(node));
    }
    nodes.swap(read);
    return 0;
}
