#pragma once
// An open file over an entry; every call goes to the entry's accessor handler.
#include <cstdint>

#include "files/vfs/FileSystemEntry.h"
#include "files/vfs/FileSystemHandler.h"

class FileAccessor
{
public:
    FileAccessor();
    virtual ~FileAccessor();
    FileAccessor(const FileAccessor&) = delete;
    FileAccessor& operator=(const FileAccessor&) = delete;

    bool Open(const FileSystemEntry& entry, FileAccessMode mode, uint32_t flags = 0);
    bool OpenPath(const char* path, FileAccessMode mode, uint32_t flags = 0);
    bool Close();

    bool Read(uint64_t count, void* buffer, uint64_t* bytesRead);
    bool Write(uint64_t count, const void* data, uint64_t* bytesWritten);
    // Inline, as File::Read: every cached block read returns through here from the system call.
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
    {
        return m_Entry.accessorHandler && m_Entry.accessorHandler->ReadAt(m_Entry, offset, count, buffer, bytesRead);
    }
    bool WriteAt(uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten);
    bool Seek(int64_t offset, FileOrigin origin);
    uint64_t Position();
    uint64_t Size();
    bool SetSize(uint64_t size);

    FileSystemEntry& Entry() { return m_Entry; }
    bool IsOpen() const { return m_IsOpen; }

private:
    friend class FileSystemEntry;
    FileSystemEntry m_Entry;
    bool m_IsOpen;
};
