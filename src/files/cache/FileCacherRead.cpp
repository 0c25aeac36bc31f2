#include "files/cache/FileCacherRead.h"

#include <cstring>

#include "core/logging/Log.h"
#include "core/memory/MemoryManager.h"
#include "files/vfs/DirectoryUtility.h"
#include "files/vfs/File.h"

FileCacherRead::FileCacherRead(MemLabelId label, const PathString& path, uint64_t blockSize, bool readAhead,
                               AsyncReadManager* manager)
    : m_Label(label), m_BlockSize(blockSize), m_FileSize(0), m_Path(PathToAbsolute(path)), m_ReadAhead(readAhead),
      m_Manager(manager ? manager : GetAsyncReadManager()), m_BlockReads(0), m_UseCounter(0)
{
    if (m_BlockSize == 0 || m_BlockSize % 4 != 0)
    {
        ErrorStringMsg("Invalid cache block size %llu for '%s'; using 7168", (unsigned long long)blockSize, m_Path.c_str());
        m_BlockSize = 7168;
    }
    m_FileSize = ::GetFileLength(m_Path);
    for (Slot& slot : m_Slots)
        slot.buffer = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(m_Label, size_t(m_BlockSize), 16));
    // The path never changes, so the commands carry it from the start instead of taking a
    // copy for every block.
    for (AsyncReadRequest& command : m_Commands)
        command.path = m_Path;
    m_DirectCommand.path = m_Path;
    if (m_Manager == nullptr)
        ErrorStringMsg("No asynchronous read manager: '%s' cannot be read", m_Path.c_str());
}

FileCacherRead::~FileCacherRead()
{
    for (int i = 0; i < 2; ++i)
    {
        WaitForSlot(i);
        TOLVA_FREE(m_Label, m_Slots[i].buffer);
    }
}

void FileCacherRead::WaitForSlot(int slot)
{
    if (m_Manager && m_Commands[slot].status.load() == kAsyncReadInProgress)
        m_Manager->WaitForRequest(m_Commands[slot]);
    Slot& s = m_Slots[slot];
    // A finished read-ahead decides how much of the slot is valid.
    if (s.block >= 0)
        s.valid = m_Commands[slot].status.load() == kAsyncReadComplete ? m_Commands[slot].size : 0;
}

inline bool FileCacherRead::RequestBlock(int slot, int32_t block, bool synchronous)
{
    Slot& s = m_Slots[slot];
    const uint64_t offset = uint64_t(block) * m_BlockSize;
    if (block < 0 || offset >= m_FileSize || m_Manager == nullptr)
    {
        s.block = -1;
        s.valid = 0;
        return false;
    }
    AsyncReadRequest& command = m_Commands[slot];
    command.buffer = s.buffer;
    command.size = m_FileSize - offset < m_BlockSize ? m_FileSize - offset : m_BlockSize;
    command.offset = offset;
    command.cancel = 0;
    s.block = block;
    s.valid = 0;
    ++m_BlockReads;
    if (synchronous)
    {
        m_Manager->SyncRequest(command, m_FileHint);
        return command.status.load() == kAsyncReadComplete;
    }
    m_Manager->Request(command);
    return true;
}

void FileCacherRead::LockCacheBlock(int32_t blockIndex, uint8_t** start, uint8_t** end)
{
    int chosen = -1;
    for (int i = 0; i < 2; ++i)
    {
        if (m_Slots[i].block == blockIndex)
        {
            WaitForSlot(i);
            // A failed read-ahead is read again.
            if (m_Commands[i].status.load() == kAsyncReadComplete)
                chosen = i;
            break;
        }
    }
    if (chosen < 0)
    {
        // Of the idle slots, the one used longest ago is replaced, so that alternating
        // between two neighbouring blocks keeps both of them.
        for (int i = 1; i >= 0; --i)
        {
            if (m_Commands[i].status.load() != kAsyncReadInProgress && m_Slots[i].locked == 0 &&
                (chosen < 0 || m_Slots[i].lastUse < m_Slots[chosen].lastUse))
                chosen = i;
        }
        if (chosen < 0)
        {
            // Both busy: the unlocked one (its read-ahead in flight) is waited for; a block a
            // cursor still reads from is never replaced while another one is free.
            chosen = m_Slots[0].locked == 0 ? 0 : 1;
            WaitForSlot(chosen);
        }
        RequestBlock(chosen, blockIndex, true);
        WaitForSlot(chosen);
    }
    Slot& slot = m_Slots[chosen];
    // A count: a read nested in another (a placeholder's head read inside the read of the
    // object referring to it) may lock the block its outer cursor holds.
    ++slot.locked;
    slot.lastUse = ++m_UseCounter;
    *start = slot.buffer;
    *end = slot.buffer + slot.valid;

    if (m_ReadAhead)
    {
        const int other = 1 - chosen;
        if (m_Commands[other].status.load() != kAsyncReadInProgress && m_Slots[other].locked == 0 &&
            m_Slots[other].block != blockIndex + 1)
            RequestBlock(other, blockIndex + 1, false);
    }
}

void FileCacherRead::UnlockCacheBlock(int32_t blockIndex)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.block == blockIndex && slot.locked)
        {
            --slot.locked;
            return;
        }
    }
}

void FileCacherRead::DirectRead(void* buffer, uint64_t position, uint64_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        LogMessage("m_FileSize - position < size", 0, "", __LINE__, kLogFatalError);
    if (m_Manager == nullptr)
    {
        memset(buffer, 0, size_t(size));
        return;
    }
    m_DirectCommand.buffer = buffer;
    m_DirectCommand.size = size;
    m_DirectCommand.offset = position;
    m_DirectCommand.cancel = 0;
    m_Manager->SyncRequest(m_DirectCommand, m_FileHint);
    if (m_DirectCommand.status.load() != kAsyncReadComplete)
        memset(buffer, 0, size_t(size));  // never hand out a half-filled buffer as data
}

ResourceImage::ResourceImage(const PathString& path, MemLabelId label) : m_Data(nullptr), m_Size(0), m_Label(label)
{
    const uint64_t length = GetFileLength(path);
    if (length > 0xFFFFFFFFull)
    {
        ErrorStringMsg("Resource image '%s' is too large (%llu bytes)", path.c_str(), (unsigned long long)length);
        return;
    }
    m_Size = uint32_t(length);
    m_Data = static_cast<uint8_t*>(TOLVA_MALLOC_ALIGNED(m_Label, m_Size ? m_Size : 1, 16));
    File file;
    uint64_t read = 0;
    if (file.Open(path, kFileRead))
        read = file.Read(0, m_Size, m_Data);
    if (read != m_Size)
    {
        LogMessage("Resource image couldn't be loaded completely", 0, "", __LINE__, kLogError);
        memset(m_Data + read, 0, size_t(m_Size - read));
    }
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        TOLVA_FREE(m_Label, m_Data);
}
