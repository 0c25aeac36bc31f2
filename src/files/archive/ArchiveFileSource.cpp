#include "files/archive/ArchiveFileSource.h"

#include "core/memory/MemoryManager.h"
#include "files/vfs/FileAccessor.h"

namespace
{
class EntryArchiveSource : public ArchiveByteSource
{
public:
    explicit EntryArchiveSource(const FileSystemEntry& entry) : m_Entry(entry) {}
    ~EntryArchiveSource() override { Close(); }

    bool Open() override
    {
        if (m_Accessor.Open(m_Entry, kFileRead))
            return true;
        // A failed open leaves the accessor marked open; close it so it starts clean.
        m_Accessor.Close();
        return false;
    }
    void Close() override { m_Accessor.Close(); }
    bool ReadAt(uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead) override
    {
        // A file read may stop short of the count; go on until the end of the file.
        uint64_t total = 0;
        while (total < count)
        {
            uint64_t got = 0;
            if (!m_Accessor.ReadAt(offset + total, count - total, static_cast<char*>(buffer) + total, &got))
            {
                // The local file system reports the end of the file as a failed read.
                *bytesRead = total;
                return total > 0 || offset + total >= m_Accessor.Size();
            }
            if (got == 0)
                break;
            total += got;
        }
        *bytesRead = total;
        return true;
    }
    uint64_t Size() override { return m_Accessor.Size(); }

private:
    FileSystemEntry m_Entry;
    FileAccessor m_Accessor;
};
} // namespace

ArchiveByteSource* CreateArchiveFileSource(const FileSystemEntry& entry)
{
    return TOLVA_NEW(EntryArchiveSource, kMemFile)(entry);
}

ArchiveByteSource* CreateArchiveFileSource(const char* path)
{
    FileSystemEntry entry(path);
    return CreateArchiveFileSource(entry);
}
