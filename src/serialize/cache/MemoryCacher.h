/*
 * Offers one lock, unlock and block-size interface over different memory layouts, so a cursor need
 * not know where its bytes live. The cachers over a byte array only borrow it, while
 * BlockMemoryCacheWriter owns and frees its blocks. Where locks are counted, a lock adds one and
 * an unlock takes one away, so the count returns to zero when the calls are paired.
 */
#pragma once
// Cachers over memory: blocks of equal size, one growable byte array, or a list of
// separately allocated 256-byte blocks.
#include <cstdint>
#include <vector>

#include "core/memory/MemLabel.h"
#include "serialize/cache/CacheReaderBase.h"

// The growable byte array the memory cachers read and write.
typedef std::vector<uint8_t> CacheByteArray;

// A multiple of 4, which CachedWriter::Align relies on when it pads relative to a block start.
inline constexpr uint64_t kMemoryCacheBlockSize = 256;

// Borrows the pointer table and the blocks, so both must outlive it. Blocks() and GetFileLength()
// of a completed BlockMemoryCacheWriter, with kMemoryCacheBlockSize, fit its constructor.
class MemoryCacherReadBlocks : public CacheReaderBase
{
public:
    MemoryCacherReadBlocks(uint8_t** blocks, uint64_t length, uint64_t blockSize);

    void DirectRead(void* buffer, uint64_t position, uint64_t size) override { ReadThroughBlocks(buffer, position, size); }
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override {}
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    PathString GetPathName() const override { return PathString("none"); }
    uint64_t GetFileLength() const override { return m_Length; }
    // This is the first block only: the blocks need not be adjacent, so no more than m_BlockSize
    // bytes can be reached from it.
    void* GetAddressOfMemory() override { return m_Blocks ? m_Blocks[0] : nullptr; }

private:
    uint8_t** m_Blocks;
    uint64_t m_Length;
    uint64_t m_BlockSize;
};

class MemoryCacheReader : public CacheReaderBase
{
public:
    // Keeps a pointer to the array, which must therefore outlive the reader and must not be
    // resized while a block is locked.
    explicit MemoryCacheReader(const CacheByteArray& data) : m_Data(&data), m_LockCount(0) {}

    void DirectRead(void* buffer, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    PathString GetPathName() const override { return PathString("MemoryStream"); }
    uint64_t GetFileLength() const override { return m_Data->size(); }
    void* GetAddressOfMemory() override { return const_cast<uint8_t*>(m_Data->data()); }
    int32_t LockCount() const { return m_LockCount; }

private:
    const CacheByteArray* m_Data;
    int32_t m_LockCount;
};

class MemoryCacheWriter : public CacheWriterBase
{
public:
    explicit MemoryCacheWriter(CacheByteArray& data) : m_Data(&data), m_LockCount(0) {}

    // The array's size becomes exactly `size`, and its capacity too.
    bool CompleteWriting(uint64_t size) override;
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    PathString GetPathName() const override { return PathString("MemoryStream"); }
    // Holds until a later lock grows the array or CompleteWriting shrinks it.
    void* GetAddressOfMemory() override { return m_Data->data(); }

private:
    CacheByteArray* m_Data;
    int32_t m_LockCount;
};

// Grows without copying earlier bytes, since each block is its own allocation; in return the
// stream has no single contiguous address.
class BlockMemoryCacheWriter : public CacheWriterBase
{
public:
    explicit BlockMemoryCacheWriter(MemLabelId label);
    ~BlockMemoryCacheWriter() override;

    bool CompleteWriting(uint64_t size) override;
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int32_t) override { --m_LockCount; }
    uint64_t GetCacheSize() const override { return kMemoryCacheBlockSize; }
    PathString GetPathName() const override { return PathString("MemoryStream"); }
    // Zero until CompleteWriting records the size, however much has been written.
    virtual uint64_t GetFileLength() const { return m_Size; }

    // For reading back: the block pointers (null when there are none).
    uint8_t** Blocks() { return m_Blocks.empty() ? nullptr : m_Blocks.data(); }
    size_t BlockCount() const { return m_Blocks.size(); }

private:
    void ResizeBlocks(size_t count);
    uint64_t m_Size;
    int32_t m_LockCount;
    // Blocks are allocated and freed under this same label.
    MemLabelId m_Label;
    std::vector<uint8_t*> m_Blocks;
};
