/*
 * Lets an in-memory file object be used through a file system entry. The Create functions put a
 * new adapter in the entry, Open hands the entry the file pointer, and the other calls forward to
 * that file. Close ends the adapter's life, so it must be the last call and happen once.
 */
#include "files/vfs/IFile.h"

#include "core/memory/MemoryManager.h"
#include "files/memory/MemoryFileSystem.h"

// The label must be the one the adapter was allocated with, and an owned file must share it, since
// Close frees both under it.
IFileAdapter::IFileAdapter(IFile* file, MemLabelId label, bool owns) : m_File(file), m_Label(label), m_Owns(owns) {}

IFile* IFileAdapter::FileOf(FileSystemEntry& entry) const
{
    // The cast relies on Open having stored an IFile pointer in this field.
    return static_cast<IFile*>(entry.file);
}

bool IFileAdapter::Open(FileSystemEntry& entry, FileAccessMode, uint32_t)
{
    entry.file = m_File;
    return true;
}

bool IFileAdapter::ReadAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    IFile* f = FileOf(entry);
    // With no file in the entry the call fails and leaves bytesRead unwritten; the calls below
    // follow the same pattern.
    return f && f->ReadAt(offset, count, buffer, bytesRead);
}

bool IFileAdapter::Read(FileSystemEntry& entry, uint64_t count, void* buffer, uint64_t* bytesRead)
{
    IFile* f = FileOf(entry);
    return f && f->Read(count, buffer, bytesRead);
}

bool IFileAdapter::WriteAt(FileSystemEntry& entry, uint64_t offset, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    IFile* f = FileOf(entry);
    return f && f->WriteAt(offset, count, data, bytesWritten);
}

bool IFileAdapter::Write(FileSystemEntry& entry, uint64_t count, const void* data, uint64_t* bytesWritten)
{
    IFile* f = FileOf(entry);
    return f && f->Write(count, data, bytesWritten);
}

bool IFileAdapter::Seek(FileSystemEntry& entry, int64_t offset, FileOrigin origin)
{
    IFile* f = FileOf(entry);
    return f && f->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileSystemEntry& entry)
{
    IFile* f = FileOf(entry);
    return f ? f->Position() : 0;
}

bool IFileAdapter::SetSize(FileSystemEntry& entry, uint64_t size)
{
    IFile* f = FileOf(entry);
    return f && f->SetSize(size);
}

uint64_t IFileAdapter::Size(FileSystemEntry& entry)
{
    // Before Open the entry has no file yet; the adapter still knows it.
    IFile* f = entry.file ? FileOf(entry) : m_File;
    return f ? f->Size() : 0;
}

bool IFileAdapter::Close(FileSystemEntry& entry)
{
    // A file that is not owned is neither closed nor deleted, and the result stays true.
    bool result = true;
    if (m_Owns && m_File)
    {
        result = m_File->Close();
        IFile* file = m_File;
        TOLVA_DELETE(file, m_Label);
        m_File = nullptr;
    }
    // Cleared before the adapter goes, so the entry keeps no pointer to freed objects.
    entry.file = nullptr;
    entry.accessorHandler = nullptr;
    IFileAdapter* self = this;
    // Copied to a local because the member dies with the adapter; after the delete only locals may
    // be used.
    const MemLabelId label = m_Label;
    TOLVA_DELETE(self, label);
    return result;
}

FileSystemEntry CreateEntryForFile(MemLabelId label, IFile* file, bool owns)
{
    FileSystemEntry entry;
    entry.accessorHandler = TOLVA_NEW(IFileAdapter, label)(file, label, owns);
    return entry;
}

FileSystemEntry CreateEntryForMemory(MemLabelId label, FileAccessMode mode, void* bytes, uint64_t length, bool adopt)
{
    SingleBlockMemoryFileData* data = TOLVA_NEW(SingleBlockMemoryFileData, label)(label, bytes, length, adopt);
    MemoryFile* file = TOLVA_NEW(MemoryFile, label)(label, data, mode);
    data->Release();  // the file holds its own reference
    // Ownership goes to the adapter, so closing the entry also destroys the memory file.
    return CreateEntryForFile(label, file, true);
}
