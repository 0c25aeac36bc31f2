#pragma once
// Reads a file in blocks through the asynchronous read manager, with two cache slots so
// that alternating between neighbouring blocks does not re-read the file.
#include <cstdint>

#include "core/memory/MemLabel.h"
#include "files/async/AsyncReadManager.h"
#include "serialize/cache/CacheReaderBase.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // blockSize must be a non-zero multiple of 4. Without a manager the global one is used.
    FileCacherRead(MemLabelId label, const PathString& path, uint64_t blockSize, bool readAhead,
                   AsyncReadManager* manager = nullptr);
    ~FileCacherRead() override;

    void DirectRead(void* buffer, uint64_t position, uint64_t size) override;
    void LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end) override;
    void UnlockCacheBlock(int32_t blockIndex) override;
    uint64_t GetCacheSize() const override { return m_BlockSize; }
    PathString GetPathName() const override { return m_Path; }
    uint64_t GetFileLength() const override { return m_FileSize; }

    // Diagnostics: block reads issued (synchronous and read-ahead).
    uint32_t BlockReadCount() const { return m_BlockReads; }

private:
    struct Slot
    {
        uint8_t* buffer = nullptr;
        int32_t block = -1;
        int32_t locked = 0;
        uint64_t valid = 0;  // bytes the last completed read delivered
        uint32_t lastUse = 0;
    };
    // Folded into LockCacheBlock, for the same reason as the manager's locked read.
    inline bool RequestBlock(int slot, int32_t block, bool synchronous) __attribute__((always_inline));
    void WaitForSlot(int slot);

    MemLabelId m_Label;
    uint64_t m_BlockSize;
    uint64_t m_FileSize;
    PathString m_Path;
    bool m_ReadAhead;
    Slot m_Slots[2];
    AsyncReadRequest m_Commands[2];
    AsyncReadRequest m_DirectCommand;
    AsyncReadManager* m_Manager;
    // Where the manager keeps this path open, for the synchronous reads.
    AsyncReadFileHint m_FileHint;
    uint32_t m_BlockReads;
    uint32_t m_UseCounter;
};

// The whole contents of one side file, held in memory.
class ResourceImage
{
public:
    ResourceImage(const PathString& path, MemLabelId label = kMemResource);
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    const uint8_t* Data() const { return m_Data; }
    uint32_t Size() const { return m_Size; }

private:
    uint8_t* m_Data;
    uint32_t m_Size;
    MemLabelId m_Label;
};
