/*
 * Lays out nested records in one growing byte array, using a stack of regions whose top receives
 * the values. The header's Transfer templates measure a record, push a region of that size at the
 * array's end, write the fields and pop it. A pointer field stores its offset first and leaves
 * m_Push set, so that its target opens the next region. A value that does not fit sets m_Error,
 * which stays set.
 */
#include "files/blob/BlobWriter.h"

#include <climits>

#include "core/logging/Log.h"

bool BlobTargetHasWideOffsets(int32_t targetPlatform)
{
    return targetPlatform == -2 || targetPlatform == 19 || targetPlatform == 24 || targetPlatform == 25;
}

BlobWriter::BlobWriter(dynamic_array<uint8_t>& destination, uint32_t flags, int32_t targetPlatform)
    : TransferBase(flags)
    , m_Data(destination)
    , m_TargetPlatform(targetPlatform)
    , m_Push(true)
    , m_WideOffsets(BlobTargetHasWideOffsets(targetPlatform))
    , m_Swap((flags & kTransferSwapBytes) != 0)
    , m_Regions(kMemSerialization)
{
    m_Regions.reserve(128);
}

void BlobWriter::PushRegion(uint64_t size, const void* source, uint64_t alignment)
{
    if (alignment == 0)
        alignment = 1;
    // With 20 bytes in the array and alignment 16 the region starts at 32, and bytes 20 to 31 are
    // the gap.
    const uint64_t start = BlobAlignUp(m_Data.size(), alignment);
    // Regions keep positions, not addresses, because resize may move the bytes.
    m_Regions.push_back(Region{start, 0, source, size});
    const size_t oldSize = m_Data.size();
    m_Data.resize(size_t(start + size));
    // The alignment gap and the region's bytes start as zeros.
    std::memset(m_Data.data() + oldSize, 0, m_Data.size() - oldSize);
    m_Push = false;
}

void BlobWriter::PopRegion()
{
    if (!m_Regions.empty())
        m_Regions.pop_back();
}

void BlobWriter::AlignTop(uint64_t alignment)
{
    if (m_Regions.empty())
        return;
    Region& top = m_Regions.back();
    // The position in the array is aligned, not the offset alone: start 8, offset 6 and alignment
    // 16 give offset 8.
    top.offset = BlobAlignUp(top.start + top.offset, alignment) - top.start;
}

void BlobWriter::WriteBytes(const void* bytes, uint64_t size)
{
    if (m_Regions.empty())
    {
        if (!m_Error)
            ErrorStringMsg("BlobWriter: a value was written outside any region");
        m_Error = true;
        return;
    }
    Region& top = m_Regions.back();
    // A routine whose measuring pass disagrees with its writing pass would otherwise write
    // into the next region or past the array.
    if (top.offset + size > top.size)
    {
        if (!m_Error)
            ErrorStringMsg("BlobWriter: value of %llu bytes at offset %llu does not fit its region of %llu bytes",
                           (unsigned long long)size, (unsigned long long)top.offset, (unsigned long long)top.size);
        m_Error = true;
        // The offset now lies past the region's end, so later writes to this region fail as well.
        top.offset += size;
        return;
    }
    std::memcpy(m_Data.data() + top.start + top.offset, bytes, size_t(size));
    top.offset += size;
}

void BlobWriter::WriteOffsetPtr(bool hasTarget, uint64_t alignment)
{
    m_Push = hasTarget;
    if (m_Regions.empty())
    {
        // Called for its error report; it returns before using the null pointer.
        WriteBytes(nullptr, 0);
        return;
    }
    const Region& top = m_Regions.back();
    const uint64_t p = top.start + top.offset;
    // Must equal the start PushRegion computes next, so the array may not grow in between. A field
    // at 8 in a 24-byte array, alignment 16, stores 32 - 8 = 24.
    const uint64_t t = BlobAlignUp(m_Data.size(), alignment == 0 ? 1 : alignment);
    if (m_WideOffsets)
    {
        int64_t offset = hasTarget ? int64_t(t - p) : 0;
        if (m_Swap)
            SwapEndianBytes(offset);
        WriteBytes(&offset, 8);
    }
    else
    {
        if (hasTarget && t - p > uint64_t(INT32_MAX))
        {
            if (!m_Error)
                ErrorStringMsg("BlobWriter: offset %llu does not fit a 4-byte offset", (unsigned long long)(t - p));
            m_Error = true;
        }
        int32_t offset = hasTarget ? int32_t(t - p) : 0;
        if (m_Swap)
            SwapEndianBytes(offset);
        WriteBytes(&offset, 4);
    }
}
