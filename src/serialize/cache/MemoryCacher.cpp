/*
 * Gives block cursors their pointers into memory: readers hand out a range trimmed to the data,
 * writers first grow their store until the requested block exists. A block past the end of the
 * data reads as a null range. Written blocks have full length, so the true size is settled only in
 * CompleteWriting, which cuts the store down to it.
 */
#include "serialize/cache/MemoryCacher.h"

#include <algorithm>
#include <cstring>

#include "core/memory/MemoryManager.h"

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, uint64_t length, uint64_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize ? blockSize : kMemoryCacheBlockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    // With 600 bytes in blocks of 256, block 2 starts at 512 and holds 88 bytes; block 3 would
    // start at 768 and gives null.
    const uint64_t offset = uint64_t(blockIndex) * m_BlockSize;
    if (m_Blocks == nullptr || blockIndex < 0 || offset >= m_Length)
    {
        *start = *end = nullptr;
        return;
    }
    *start = m_Blocks[blockIndex];
    *end = *start + std::min(m_BlockSize, m_Length - offset);
}

void MemoryCacheReader::DirectRead(void* buffer, uint64_t position, uint64_t size)
{
    const uint64_t length = m_Data->size();
    const uint64_t available = position < length ? std::min(size, length - position) : 0;
    if (available)
        memcpy(buffer, m_Data->data() + position, size_t(available));
    // Reading 20 bytes at position 90 of a 100-byte array copies 10 and zeroes 10, so the caller's
    // buffer is fully set.
    if (available < size)
        memset(static_cast<uint8_t*>(buffer) + available, 0, size_t(size - available));
}

void MemoryCacheReader::LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    // Counted before the range check, so a lock that yields null still pairs with its unlock.
    ++m_LockCount;
    const uint64_t offset = uint64_t(blockIndex) * kMemoryCacheBlockSize;
    if (blockIndex < 0 || offset >= m_Data->size())
    {
        *start = *end = nullptr;
        return;
    }
    *start = const_cast<uint8_t*>(m_Data->data()) + offset;
    *end = *start + std::min(kMemoryCacheBlockSize, m_Data->size() - offset);
}

void MemoryCacheWriter::LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    const size_t needed = size_t(blockIndex + 1) * kMemoryCacheBlockSize;
    if (m_Data->size() < needed)
    {
        // Doubling limits how often the bytes are copied. Growth may move the array, so pointers
        // from earlier locks are invalid afterwards.
        if (m_Data->capacity() < needed)
            m_Data->reserve(std::max(needed, m_Data->capacity() * 2));
        m_Data->resize(needed);
    }
    *start = m_Data->data() + size_t(blockIndex) * kMemoryCacheBlockSize;
    *end = *start + kMemoryCacheBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_Data->resize(size_t(size));
    m_Data->shrink_to_fit();
    return true;
}

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemLabelId label) : m_Size(0), m_LockCount(0), m_Label(label)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter()
{
    for (uint8_t* block : m_Blocks)
        TOLVA_FREE(m_Label, block);
}

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    // Surplus blocks are freed while the list still holds their pointers. Blocks that stay keep
    // their address, even when the list itself is reallocated.
    for (size_t i = count; i < m_Blocks.size(); ++i)
        TOLVA_FREE(m_Label, m_Blocks[i]);
    if (count < m_Blocks.size())
    {
        m_Blocks.resize(count);
        return;
    }
    if (count > m_Blocks.capacity())
        m_Blocks.reserve(std::max(count, m_Blocks.capacity() * 2));
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(m_Label, kMemoryCacheBlockSize, 16)));
}

void BlockMemoryCacheWriter::LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    ++m_LockCount;
    if (size_t(blockIndex) + 1 > m_Blocks.size())
        ResizeBlocks(size_t(blockIndex) + 1);
    *start = m_Blocks[size_t(blockIndex)];
    *end = *start + kMemoryCacheBlockSize;
}

bool BlockMemoryCacheWriter::CompleteWriting(uint64_t size)
{
    m_Size = size;
    // 600 bytes keep 3 blocks; 512 bytes also keep 3, the last without data, and size 0 keeps one.
    ResizeBlocks(size_t(size / kMemoryCacheBlockSize + 1));
    return true;
}
