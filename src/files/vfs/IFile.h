#pragma once
// Files that exist only as objects (a file inside an archive, a file in memory), and the
// adapter that makes such an object readable through a FileAccessor.
#include <cstdint>

#include "core/memory/MemLabel.h"
#include "core/utility/NonCopyable.h"
#include "files/vfs/FileSystemHandler.h"

class IFile : NonCopyable
{
public:
    IFile() = default;
    virtual ~IFile() = default;

    virtual bool IsOpen() = 0;
    virtual bool Close() = 0;
    virtual bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool Read(uint64_t count, void* buffer, uint64_t* bytesRead) = 0;
    virtual bool WriteAt(uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) = 0;
    virtual bool Write(uint64_t count, const void* data, uint64_t* bytesWritten) = 0;
    // From the end the target is size + offset (see FileOrigin).
    virtual bool Seek(int64_t offset, FileOrigin origin) = 0;
    virtual uint64_t Position() = 0;
    virtual bool SetSize(uint64_t size) = 0;
    virtual uint64_t Size() = 0;
    virtual bool Reserved12() { return true; }
};

class IFileAdapter : public FileAccessorHandler
{
public:
    IFileAdapter(IFile* file, MemLabelId label, bool owns);

    bool Open(FileSystemEntry& entry, FileAccessMode mode, uint32_t flags) override;
    bool ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead) override;
    bool WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    bool Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten) override;
    // Closes (and, when owned, destroys) the file, then destroys the adapter itself.
    bool Close(FileSystemEntry& entry) override;
    bool Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin) override;
    uint64_t Position(FileSystemEntry& entry) override;
    bool SetSize(FileSystemEntry& entry, uint64_t size) override;
    uint64_t Size(FileSystemEntry& entry) override;

private:
    IFile* FileOf(FileSystemEntry& entry) const;
    IFile* m_File;
    MemLabelId m_Label;
    bool m_Owns;
};

// An entry with an empty path and no handler whose accessor handler is a new adapter over
// the file. Open it with a FileAccessor.
FileSystemEntry CreateEntryForFile(MemLabelId label, IFile* file, bool owns);
// The same over a caller's bytes (borrowed, or adopted and freed with the label).
FileSystemEntry CreateEntryForMemory(MemLabelId label, FileAccessMode mode, void* bytes, uint64_t length, bool adopt);
