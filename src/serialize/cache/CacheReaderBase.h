#pragma once
// Storage adapters ("cachers") under the block cursors: each hands out fixed-size blocks.
#include <cstdint>

#include "core/paths/PathNameUtility.h"

class CacheReaderBase
{
public:
    CacheReaderBase() = default;
    virtual ~CacheReaderBase() = default;
    CacheReaderBase(const CacheReaderBase&) = delete;
    CacheReaderBase& operator=(const CacheReaderBase&) = delete;

    // Copies size bytes at an absolute position, bypassing the cursor.
    virtual void DirectRead(void* buffer, uint64_t position, uint64_t size) = 0;
    // Makes a block available; start and end bound its valid bytes.
    virtual void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t blockIndex) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual PathString GetPathName() const = 0;
    virtual uint64_t GetFileLength() const = 0;
    virtual void* GetAddressOfMemory();

    // The general block walk: locks each block that [position, position + size) touches,
    // copies its part and unlocks it. Bytes a block does not hold read as zeros.
    void ReadThroughBlocks(void* buffer, uint64_t position, uint64_t size);
};

class CacheWriterBase
{
public:
    CacheWriterBase() = default;
    virtual ~CacheWriterBase() = default;
    CacheWriterBase(const CacheWriterBase&) = delete;
    CacheWriterBase& operator=(const CacheWriterBase&) = delete;

    // Called once when writing ends, with the total number of bytes written.
    virtual bool CompleteWriting(uint64_t size) = 0;
    virtual bool Reserved() { return false; }
    // Creates the block when needed.
    virtual void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) = 0;
    virtual void UnlockCacheBlock(int32_t blockIndex) = 0;
    virtual uint64_t GetCacheSize() const = 0;
    virtual PathString GetPathName() const = 0;
    virtual void* GetAddressOfMemory();
};
