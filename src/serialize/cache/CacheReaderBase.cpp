/*
 * Supplies the shared parts of the block storage adapters: a fallback for those without a memory
 * address, and a read that spans blocks. The read relies on the derived class for the block size
 * and for locking, and holds one block at a time.
 */
#include "serialize/cache/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "core/logging/Log.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheReaderBase which does not support it", 0, "", __LINE__, kLogError);
    return nullptr;
}

void* CacheWriterBase::GetAddressOfMemory()
{
    LogMessage("GetAddressOfMemory called on CacheWriterBase which does not support it", 0, "", __LINE__, kLogError);
    return nullptr;
}

void CacheReaderBase::ReadThroughBlocks(void* buffer, uint64_t position, uint64_t size)
{
    // With position 0 as well, end - 1 below would wrap around.
    if (size == 0)
        return;
    const uint64_t blockSize = GetCacheSize();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    const uint64_t end = position + size;
    // With 100-byte blocks, 100 bytes from position 250 touch blocks 2 and 3; ending exactly at
    // 300 would stop at block 2.
    for (uint64_t block = position / blockSize; block <= (end - 1) / blockSize; ++block)
    {
        uint8_t* start = nullptr;
        uint8_t* blockEnd = nullptr;
        LockCacheBlock(int32_t(block), &start, &blockEnd);
        const uint64_t blockPosition = block * blockSize;
        const uint64_t from = std::max(position, blockPosition);
        const uint64_t to = std::min(end, blockPosition + blockSize);
        const uint64_t valid = (start && blockEnd > start) ? uint64_t(blockEnd - start) : 0;
        const uint64_t inBlock = from - blockPosition;
        // A block with 40 valid bytes, read from offset 50, gives 0 here, and its whole part is
        // zero-filled.
        const uint64_t available = valid > inBlock ? std::min(valid - inBlock, to - from) : 0;
        if (available)
            memcpy(out + (from - position), start + inBlock, size_t(available));
        if (available < to - from)
            memset(out + (from - position) + available, 0, size_t(to - from - available));
        UnlockCacheBlock(int32_t(block));
    }
}
